// The HTTP request component on libcurl: one easy handle per request object.
#pragma once

#include <chrono>
#include <cstddef>

#include "platform/http.h"

namespace xiaoshi {

// What a transfer may take. The program uses the defaults; tests shorten them.
struct CurlHttpLimits {
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds totalTimeout{10000};
  long maxRedirects = 5;
  std::size_t maxBodyBytes = 64 * 1024;
};

// A plain synchronous GET with no header of our own: connect time-out 5 s,
// whole request 10 s, up to 5 redirects over http and https only, a body
// over 64 KiB is a failure, and so is a final status that is not 2xx.
class CurlHttpFactory final : public HttpFactory {
public:
  CurlHttpFactory();
  explicit CurlHttpFactory(const CurlHttpLimits& limits);
  ~CurlHttpFactory() override;
  CurlHttpFactory(const CurlHttpFactory&) = delete;
  CurlHttpFactory& operator=(const CurlHttpFactory&) = delete;

  Result<std::unique_ptr<HttpRequest>> create() override;

private:
  CurlHttpLimits m_limits;
  bool m_initialised = false;
};

} // namespace xiaoshi
