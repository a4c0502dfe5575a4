// The HTTP request component on Qt Network: one access manager per request object.
#pragma once

#include <chrono>
#include <cstddef>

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
// whole request 10 s, up to 5 redirects over http and https only, a body
// over 64 KiB is a failure, and so is a final status that is not 2xx.
// Certificates are checked and the system's proxy settings apply.
// send() waits in a local event loop, so the window goes on answering.
// Needs a QCoreApplication; requests are made and sent on its thread.
class QtHttpFactory final : public HttpFactory {
public:
  QtHttpFactory() = default;
  explicit QtHttpFactory(const HttpLimits& limits) : m_limits(limits) {}

  Result<std::unique_ptr<HttpRequest>> create() override;

private:
  HttpLimits m_limits;
};

} // namespace xiaoshi::qt_network
