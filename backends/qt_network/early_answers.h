// The start-up's answers, fetched on a helper thread while the window is built, for the
// window's own gets to take in the order they were fetched.
#pragma once

#include <QEventLoop>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/qt_network/exchange.h"
#include "backends/qt_network/qt_http.h"
#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::qt_network {

class EarlyAnswers {
public:
  // The clock must outlive the fetches, or end() must come first.
  EarlyAnswers(const ElapsedClock& clock, const HttpLimits& limits);
  EarlyAnswers(const EarlyAnswers&) = delete;
  EarlyAnswers& operator=(const EarlyAnswers&) = delete;

  // On the calling thread, which is not the window's: runs `fetches` with an Http whose gets
  // wait on this thread, one request after the other, each made on the HTTP thread, and keeps
  // every answer (its times those of its own request). Once.
  void fetch(const std::function<void(Http&)>& fetches);

  // On the window's thread, for a get of `url`: the next answer fetched, when it is for this
  // address, waited for in a local event loop. Nothing when the answers are over or the next
  // was for another address: from then on no get is given an early answer, and the fetches
  // make no more requests.
  std::optional<Result<HttpAnswer>> take(std::string_view url);

  // From any thread: lets the answers go. The fetches make no more requests and their clock is
  // not read again; take() gives nothing.
  void end();

private:
  class FetchingHttp;
  class FetchingSession;

  struct Fetched {
    std::string url;
    std::optional<Result<HttpAnswer>> answer;
  };

  // A get of the fetches: made, waited for on this thread, and kept.
  Result<HttpAnswer> fetchOne(std::string_view url);
  // Wakes take() if it waits; under the lock.
  void wake();
  // Under the lock.
  void endLocked();

  const ElapsedClock& m_clock;
  const HttpLimits m_limits;
  std::mutex m_mutex;
  std::vector<Fetched> m_fetched;
  std::size_t m_taken = 0;
  bool m_fetching = true;
  bool m_ended = false;
  // The fetches' request on its way.
  std::shared_ptr<Outcome> m_current;
  std::shared_ptr<Exchanging> m_currentExchange;
  // take()'s wait, and whether it was woken since it began.
  QEventLoop* m_waiting = nullptr;
  bool m_woken = false;
};

} // namespace xiaoshi::qt_network
