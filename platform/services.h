// Everything the window's handlers ask of the runtime, gathered once.
#pragma once

#include "platform/elapsed_clock.h"
#include "platform/elements.h"
#include "platform/http.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/process.h"
#include "platform/system_clock.h"
#include "platform/text_codec.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace xiaoshi {

struct Services {
  Elements& elements;
  Window& window;
  MessageBox& messageBox;
  SystemClock& systemClock;
  Http& http;
  TextCodec& codec;
  ElapsedClock& elapsed;
  Tray& tray;
  Pointer& pointer;
  Process& process;
};

} // namespace xiaoshi
