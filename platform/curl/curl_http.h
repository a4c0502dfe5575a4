// The HTTP request component on libcurl: one easy handle per request object.
#pragma once

#include "platform/http.h"

namespace xiaoshi {

// A plain synchronous GET with no header of our own: connect time-out 5 s,
// whole request 10 s, up to 5 redirects over http and https only, a body
// over 64 KiB is a failure, and so is a final status that is not 2xx.
class CurlHttpFactory final : public HttpFactory {
public:
  CurlHttpFactory();
  ~CurlHttpFactory() override;
  CurlHttpFactory(const CurlHttpFactory&) = delete;
  CurlHttpFactory& operator=(const CurlHttpFactory&) = delete;

  Result<std::unique_ptr<HttpRequest>> create() override;
};

} // namespace xiaoshi
