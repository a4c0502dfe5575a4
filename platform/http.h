// The one HTTP call the program makes: a GET that gives back the whole answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace xiaoshi {

// When a request went out and when its answer was in, on the program's elapsed
// clock: whatever the server did for it happened somewhere in between.
struct RequestTimes {
  std::chrono::nanoseconds sent{};
  std::chrono::nanoseconds answered{};
};

// What the server answered. Whether the status makes the body an answer is the
// caller's to decide; a backend fails only when no whole answer came.
struct HttpAnswer {
  // The final status, after any redirects the backend followed.
  int status = 0;
  // Every byte of the body.
  std::vector<std::uint8_t> body;
  RequestTimes times;
};

// GETs that may share their connections, as the date and the time of one
// fetch do. Nothing the session opens outlives it, or the last of its gets
// still waiting when it goes.
class HttpSession {
public:
  virtual ~HttpSession() = default;

  // A GET with no body and no header of our own; returns once the answer has
  // arrived completely, whatever its status, or fails. The host keeps its window
  // answering meanwhile: events, ticks and paints are delivered during the wait.
  // The session may go away during the wait; the call still ends.
  virtual Result<HttpAnswer> get(std::string_view url) = 0;
};

// A GET on its way that nobody waits for. Dropping it abandons the request: its
// callback does not run after that.
class HttpRequest {
public:
  virtual ~HttpRequest() = default;
};

// What a started GET calls with its answer, or with why there is none.
using HttpDone = std::function<void(Result<HttpAnswer>)>;

// A backend is given the program's ElapsedClock when it is made, and reads it
// just before a request goes out and just after its answer is back.
class Http {
public:
  virtual ~Http() = default;

  // A new session; fails when no request can be made at all.
  virtual Result<std::unique_ptr<HttpSession>> session() = 0;

  // A GET with no body and no header of our own, as a session's, that does not
  // wait: `done` runs once, later, on the window's thread from its event loop
  // (never inside this call), when the answer has arrived completely, whatever
  // its status, or has failed. Fails only when no request can be made at all.
  virtual Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) = 0;
};

} // namespace xiaoshi
