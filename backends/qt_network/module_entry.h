// What the HTTP module opened at run time offers the program: one function by a fixed name.
#pragma once

#include <functional>

#include "platform/elapsed_clock.h"
#include "platform/http.h"

// The name the loader looks the function up by; a new name for every change of its form.
#define XIAOSHI_QT_HTTP_ENTRY "xiaoshi_qt_http_v2"

namespace xiaoshi::qt_network {

// The module's backend: the seam's HTTP, and the start-up's requests made on a helper thread
// before the window asks for them.
class ModuleHttp : public Http {
public:
  // From now on this backend's sessions take the early answers: each get is given the next
  // one fetched while it is for the same address, waiting for it if need be.
  virtual void expectEarly() = 0;
  // On the calling thread, which is not the window's, after expectEarly(): runs `fetches`
  // with an Http whose gets wait on this thread, and keeps their answers for the sessions.
  virtual void fetchEarly(const std::function<void(Http&)>& fetches) = 0;
  // From any thread: the early answers are let go; the fetches make no more requests and
  // no longer read the clock.
  virtual void endEarly() = 0;
};

// A new QtHttp with the default limits, owned by the caller; the clock must outlive it.
using MakeHttp = ModuleHttp* (*)(const ElapsedClock& clock);

} // namespace xiaoshi::qt_network
