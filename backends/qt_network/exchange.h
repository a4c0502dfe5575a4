// One GET on the HTTP thread, with its redirects and limits, and the way its answer travels
// back to whoever asked for it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "backends/qt_network/qt_http.h"
#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::qt_network {

// The answer of one exchange on its way from the HTTP thread to the thread that asked, and
// the clock that times it. The asking side may stop wanting it at any moment; from then on
// the HTTP thread neither reads the clock (which may be gone by then) nor tells anyone.
class Outcome {
public:
  // `arrived` runs once, on whichever thread finishes the outcome, while nobody can take the
  // clock away; it must only wake the asker, never call back into this object.
  Outcome(const ElapsedClock& clock, std::function<void()> arrived);
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;

  // The clock now, or nothing once nobody wants the answer.
  std::optional<std::chrono::nanoseconds> now();
  // The answer or why there is none; only the first counts.
  void finish(Result<HttpAnswer> result);
  // Finishes with `error` unless already finished, and reads the clock no more.
  void cancel(Error error);
  // The answer, once finished, moved out.
  std::optional<Result<HttpAnswer>> take();
  // Nobody wants the answer: no clock and no word from here on, once this returns.
  void abandon();

private:
  std::mutex m_mutex;
  const ElapsedClock* m_clock;
  std::function<void()> m_arrived;
  std::optional<Result<HttpAnswer>> m_result;
};

// An exchange handed to the HTTP thread.
class Exchanging {
public:
  virtual ~Exchanging() = default;
  // Ends the exchange where it stands, from any thread; its outcome is not finished for it.
  virtual void abandon() = 0;
};

// Hands a GET for `url` to the HTTP thread: its request goes out from there, and there its
// outcome is finished with the final answer (redirects followed) or the failure. The
// outcome's clock is read there just before the first request goes out and just after the
// final answer is complete. The address must be a web address (see isWebAddress).
std::shared_ptr<Exchanging> exchangeOnHttpThread(std::string_view url, const HttpLimits& limits,
                                                 std::shared_ptr<Outcome> outcome);

} // namespace xiaoshi::qt_network
