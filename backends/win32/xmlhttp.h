// The HTTP request component: the system's "Microsoft.XMLHTTP" over COM.
#pragma once

#include <cstddef>

#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::win32 {

// What a request may take. The program uses the defaults; tests shorten them.
struct XmlHttpLimits {
  // Handed to WinINet as the process's defaults (Wine does not apply them).
  unsigned long connectTimeoutMs = 5000;
  // The whole request: the window stops waiting then, whatever the component does.
  unsigned long totalTimeoutMs = 10000;
  std::size_t maxBodyBytes = 64 * 1024;
};

// A session's get opens the component with "Get" and the address, sends it and reads its
// ResponseBody, synchronously on a thread of its own, in an apartment of its own,
// while the calling thread waits for it and dispatches its messages, so the window
// goes on painting and answering. A started request runs the same way and never waits:
// its answer comes to the starting thread as a message to a window of its own, and the
// callback runs from that thread's message loop (drop the request on that thread too).
// The request's times are read on its own thread, just before it goes out and once its
// whole answer is in. The final answer comes back with its status, whatever it is; a
// body over maxBodyBytes or an answer that takes longer than the whole-request time-out
// is a failure. The system's web cache keeps no entry of the address before or after.
// COM must be initialised on the calling thread.
class XmlHttp final : public Http {
public:
  // The clock must outlive every session.
  explicit XmlHttp(const ElapsedClock& clock) : XmlHttp(clock, XmlHttpLimits{}) {}
  XmlHttp(const ElapsedClock& clock, const XmlHttpLimits& limits);

  // Fails when the system has no XMLHTTP component.
  Result<std::unique_ptr<HttpSession>> session() override;
  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override;

private:
  const ElapsedClock& m_clock;
  XmlHttpLimits m_limits;
};

} // namespace xiaoshi::win32
