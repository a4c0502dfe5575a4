// What the core asks of the window's elements: a label's caption and description, a timer's
// state and its next tick, and a wait that keeps the window answering.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/element_id.h"
#include "platform/result.h"

namespace xiaoshi {

class Elements {
public:
  virtual ~Elements() = default;

  // The label shows the caption from now on.
  virtual Status setCaption(ElementId label, std::string_view caption) = 0;
  // The label's description from now on: the tip shown over it (a tool tip whose spec has no
  // text of its own, platform/tool_tip.h) and what a screen reader reads as its description.
  // Empty: none.
  virtual Status setDescription(ElementId label, std::string_view description) = 0;
  // While a timer is on, its tick runs once per interval, also while the window is hidden.
  virtual Status setTimerEnabled(ElementId timer, bool enabled) = 0;
  // The timer's next tick comes `delay` from now instead of at the end of its interval, and
  // the timer is on; from that tick it keeps its interval again until it is aimed anew. A host
  // ticks as soon after the instant as it can, to the millisecond: the display line turns on
  // it.
  virtual Status aimTimer(ElementId timer, std::chrono::nanoseconds delay) = 0;
  // Waits for up to `longest`, the host delivering events, ticks and answers meanwhile as it
  // does while a request is out; true when `wake` ended the wait first.
  virtual Result<bool> wait(std::chrono::nanoseconds longest) = 0;
  // Ends the innermost wait once the event that calls it is done; nothing when none runs.
  virtual void wake() = 0;
};

} // namespace xiaoshi
