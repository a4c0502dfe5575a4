// The HTTP request component: Open, send, ResponseBody.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace xiaoshi {

class HttpRequest {
public:
  virtual ~HttpRequest() = default;

  // Prepares a request. Only synchronous requests (async == false) are offered.
  virtual Status open(std::string_view method, std::string_view url, bool async) = 0;
  // Sends it with no body and no header of our own; returns once the answer
  // has arrived completely, or fails. The host keeps its window answering
  // meanwhile: events, ticks and paints are delivered during the wait.
  virtual Status send() = 0;
  // Every byte of the last answer's body.
  virtual Result<std::vector<std::uint8_t>> responseBody() const = 0;
};

class HttpFactory {
public:
  virtual ~HttpFactory() = default;
  virtual Result<std::unique_ptr<HttpRequest>> create() = 0;
};

} // namespace xiaoshi
