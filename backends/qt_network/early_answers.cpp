// The start-up's answers: fetched on a helper thread, taken by the window's gets in order.
#include "backends/qt_network/early_answers.h"
#include "backends/qt_network/http_thread.h"

#include <QMetaObject>

#include <condition_variable>
#include <utility>

namespace xiaoshi::qt_network {

// The fetches' sessions: each holds a use of the connections, as the window's sessions do,
// so the date and the time of one fetch may share a connection and none outlives its fetch.
class EarlyAnswers::FetchingSession final : public HttpSession {
public:
  explicit FetchingSession(EarlyAnswers& answers) : m_answers(answers) {
    onHttpThread(&holdConnections);
  }
  ~FetchingSession() override { onHttpThread(&releaseConnections); }
  FetchingSession(const FetchingSession&) = delete;
  FetchingSession& operator=(const FetchingSession&) = delete;

  Result<HttpAnswer> get(std::string_view url) override { return m_answers.fetchOne(url); }

private:
  EarlyAnswers& m_answers;
};

class EarlyAnswers::FetchingHttp final : public Http {
public:
  explicit FetchingHttp(EarlyAnswers& answers) : m_answers(answers) {}

  Result<std::unique_ptr<HttpSession>> session() override {
    return std::unique_ptr<HttpSession>(std::make_unique<FetchingSession>(m_answers));
  }
  Result<std::unique_ptr<HttpRequest>> start(std::string_view, HttpDone) override {
    return makeError(ErrorKind::Unavailable, "the start-up's requests are waited for");
  }

private:
  EarlyAnswers& m_answers;
};

EarlyAnswers::EarlyAnswers(const ElapsedClock& clock, const HttpLimits& limits)
    : m_clock(clock), m_limits(limits) {}

void EarlyAnswers::fetch(const std::function<void(Http&)>& fetches) {
  FetchingHttp http(*this);
  fetches(http);
  const std::lock_guard lock(m_mutex);
  m_fetching = false;
  wake();
}

Result<HttpAnswer> EarlyAnswers::fetchOne(std::string_view url) {
  std::mutex arrivedMutex;
  std::condition_variable arrivedSignal;
  bool arrived = false;
  // Until it has arrived, this stack stays: whoever ends the answers cancels the outcome,
  // which then arrives with the error.
  auto outcome = std::make_shared<Outcome>(m_clock, [&] {
    {
      const std::lock_guard lock(arrivedMutex);
      arrived = true;
    }
    arrivedSignal.notify_one();
  });
  {
    const std::lock_guard lock(m_mutex);
    if (m_ended)
      return makeError(ErrorKind::Failed, "the start-up's early requests were let go");
    m_fetched.push_back({std::string(url), std::nullopt});
    m_current = outcome;
    m_currentExchange = exchangeOnHttpThread(url, m_limits, outcome);
    wake();
  }
  {
    std::unique_lock lock(arrivedMutex);
    arrivedSignal.wait(lock, [&] { return arrived; });
  }
  Result<HttpAnswer> answer = *outcome->take();
  const std::lock_guard lock(m_mutex);
  m_current.reset();
  m_currentExchange.reset();
  if (!m_ended)
    m_fetched.back().answer = answer;
  wake();
  return answer;
}

std::optional<Result<HttpAnswer>> EarlyAnswers::take(std::string_view url) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (m_ended)
      return std::nullopt;
    if (m_taken < m_fetched.size()) {
      Fetched& next = m_fetched[m_taken];
      if (next.url != url) {
        // The window asks otherwise than the start-up's requests did: it makes its own.
        endLocked();
        return std::nullopt;
      }
      if (next.answer) {
        ++m_taken;
        return std::move(next.answer);
      }
    } else if (!m_fetching) {
      endLocked();
      return std::nullopt;
    }
    // The window paints, ticks and answers meanwhile, as in any get's wait.
    QEventLoop loop;
    m_waiting = &loop;
    m_woken = false;
    lock.unlock();
    loop.exec();
    lock.lock();
    m_waiting = nullptr;
    if (!m_woken) {
      // The thread's event loops were told to end: the program is on its way out.
      endLocked();
      return makeError(ErrorKind::Failed, "the program is ending");
    }
  }
}

void EarlyAnswers::end() {
  const std::lock_guard lock(m_mutex);
  endLocked();
}

void EarlyAnswers::endLocked() {
  if (m_ended)
    return;
  m_ended = true;
  m_fetched.clear();
  // The fetches' wait ends at once; the request itself is ended on the HTTP thread.
  if (m_current)
    m_current->cancel(makeError(ErrorKind::Failed, "the start-up's early requests were let go"));
  if (m_currentExchange)
    m_currentExchange->abandon();
  wake();
}

void EarlyAnswers::wake() {
  if (m_waiting == nullptr)
    return;
  m_woken = true;
  QEventLoop* const waiting = m_waiting;
  QMetaObject::invokeMethod(
      waiting, [waiting] { waiting->quit(); }, Qt::QueuedConnection);
}

} // namespace xiaoshi::qt_network
