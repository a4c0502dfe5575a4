// HTTP on Qt Network: one access manager for the process; a GET waits in a local event loop.
#pragma once

#include <chrono>
#include <cstddef>

#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::qt_network {

// What a request may take. The program uses the defaults; tests shorten them.
struct HttpLimits {
  // From the start (or a followed redirect) until the request has gone out:
  // name lookup, connection and TLS handshake.
  std::chrono::milliseconds connectTimeout{5000};
  // The whole request, redirects included.
  std::chrono::milliseconds totalTimeout{10000};
  int maxRedirects = 5;
  std::size_t maxBodyBytes = 64 * 1024;
};

// A plain GET with Qt's own headers and none of ours: connect time-out 5 s,
// whole request 10 s, up to 5 redirects over http and https only, and a body
// over 64 KiB or cut short is a failure. The final answer comes back with its
// status, whatever it is.
// Certificates are checked and the system's proxy settings apply, with the
// hosts no_proxy names reached directly. A get waits in a local event loop,
// so the window goes on answering. All sessions share the process's one access
// manager; the connections close when the last session and get let go of it,
// so none outlives the call that opened it. Needs a QCoreApplication;
// requests are made on its thread.
class QtHttp final : public Http {
public:
  // The clock must outlive every session.
  explicit QtHttp(const ElapsedClock& clock) : m_clock(clock) {}
  QtHttp(const ElapsedClock& clock, const HttpLimits& limits) : m_clock(clock), m_limits(limits) {}

  Result<std::unique_ptr<HttpSession>> session() override;
  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override;

private:
  const ElapsedClock& m_clock;
  HttpLimits m_limits;
};

} // namespace xiaoshi::qt_network
