// HTTP on Qt Network: sessions and started requests, each exchange on the HTTP thread, the
// answer waited for in a local event loop or handed back to the thread that started it.
#include "backends/qt_network/qt_http.h"
#include "backends/qt_network/early_answers.h"
#include "backends/qt_network/exchange.h"
#include "backends/qt_network/http_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace xiaoshi::qt_network {

namespace {

Error noApplication() {
  return makeError(ErrorKind::Unavailable, "no QCoreApplication");
}

// One GET, waited for on this thread in a local event loop: events, paints and ticks go on
// meanwhile, and the core keeps handlers from running twice. Everything the wait touches lives
// on this stack, so the session may go away meanwhile (a handler run during the wait).
Result<HttpAnswer> waitHere(std::string_view url, const HttpLimits& limits,
                            const ElapsedClock& clock) {
  QEventLoop loop;
  auto outcome = std::make_shared<Outcome>(clock, [&loop] {
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  const std::shared_ptr<Exchanging> exchange = exchangeOnHttpThread(url, limits, outcome);
  std::optional<Result<HttpAnswer>> answer = outcome->take();
  if (!answer) {
    loop.exec();
    answer = outcome->take();
  }
  if (!answer) {
    // The thread's event loops were told to end: the program is on its way out.
    outcome->abandon();
    exchange->abandon();
    return makeError(ErrorKind::Failed, "the program is ending");
  }
  return std::move(*answer);
}

class QtHttpSession final : public HttpSession {
public:
  QtHttpSession(const ElapsedClock& clock, const HttpLimits& limits,
                std::shared_ptr<EarlyAnswers> early)
      : m_clock(clock), m_limits(limits), m_early(std::move(early)) {
    onHttpThread(&holdConnections);
  }
  ~QtHttpSession() override { onHttpThread(&releaseConnections); }
  QtHttpSession(const QtHttpSession&) = delete;
  QtHttpSession& operator=(const QtHttpSession&) = delete;

  Result<HttpAnswer> get(std::string_view url) override {
    // Copied first: the session may be gone by the time the wait ends.
    const ElapsedClock& clock = m_clock;
    const HttpLimits limits = m_limits;
    if (const std::shared_ptr<EarlyAnswers> early = m_early) {
      if (std::optional<Result<HttpAnswer>> taken = early->take(url))
        return std::move(*taken);
    }
    return waitHere(url, limits, clock);
  }

private:
  const ElapsedClock& m_clock;
  const HttpLimits m_limits;
  const std::shared_ptr<EarlyAnswers> m_early;
};

// The object of this thread that started requests' answers are posted to: made on a thread's
// first start and kept for the life of the process, so an answer never finds it gone.
QObject* receiverOfThisThread() {
  static std::mutex mutex;
  static auto* const receivers = new std::map<QThread*, QObject*>;
  QThread* const thread = QThread::currentThread();
  const std::lock_guard lock(mutex);
  QObject*& receiver = (*receivers)[thread];
  // A thread made where an ended one was gets an object of its own.
  if (receiver == nullptr || receiver->thread() != thread)
    receiver = new QObject;
  return receiver;
}

// A started GET: its answer is posted to the starting thread and handed to the callback
// there, unless the request was dropped first.
class StartedRequest final : public HttpRequest {
public:
  StartedRequest(std::string_view url, const HttpLimits& limits, const ElapsedClock& clock,
                 HttpDone done)
      : m_state(std::make_shared<State>()) {
    m_state->done = std::move(done);
    QObject* const receiver = receiverOfThisThread();
    const std::shared_ptr<State> state = m_state;
    m_state->outcome = std::make_shared<Outcome>(clock, [receiver, state] {
      QMetaObject::invokeMethod(
          receiver, [state] { deliver(*state); }, Qt::QueuedConnection);
    });
    m_exchange = exchangeOnHttpThread(url, limits, m_state->outcome);
  }

  ~StartedRequest() override {
    // After this nothing more is posted, and what was posted finds no callback.
    m_state->outcome->abandon();
    m_exchange->abandon();
    m_state->done = nullptr;
  }
  StartedRequest(const StartedRequest&) = delete;
  StartedRequest& operator=(const StartedRequest&) = delete;

private:
  // The callback is touched on the starting thread alone.
  struct State {
    HttpDone done;
    std::shared_ptr<Outcome> outcome;
  };

  static void deliver(State& state) {
    if (!state.done)
      return;
    std::optional<Result<HttpAnswer>> answer = state.outcome->take();
    if (!answer)
      return;
    // The callback may drop the request, or start the next one.
    const HttpDone done = std::exchange(state.done, nullptr);
    done(std::move(*answer));
  }

  std::shared_ptr<State> m_state;
  std::shared_ptr<Exchanging> m_exchange;
};

} // namespace

QtHttp::QtHttp(const ElapsedClock& clock) : QtHttp(clock, HttpLimits{}) {}

QtHttp::QtHttp(const ElapsedClock& clock, const HttpLimits& limits)
    : m_clock(clock), m_limits(limits) {}

QtHttp::~QtHttp() = default;

Result<std::unique_ptr<HttpSession>> QtHttp::session() {
  // The wait runs an event loop, and the HTTP thread needs the application object.
  if (QCoreApplication::instance() == nullptr)
    return noApplication();
  return std::unique_ptr<HttpSession>(std::make_unique<QtHttpSession>(m_clock, m_limits, m_early));
}

Result<std::unique_ptr<HttpRequest>> QtHttp::start(std::string_view url, HttpDone done) {
  // The answer comes back through the starting thread's event loop.
  if (QCoreApplication::instance() == nullptr)
    return noApplication();
  return std::unique_ptr<HttpRequest>(
      std::make_unique<StartedRequest>(url, m_limits, m_clock, std::move(done)));
}

void QtHttp::expectEarly() {
  if (!m_early)
    m_early = std::make_shared<EarlyAnswers>(m_clock, m_limits);
}

void QtHttp::fetchEarly(const std::function<void(Http&)>& fetches) {
  if (m_early)
    m_early->fetch(fetches);
}

void QtHttp::endEarly() {
  if (m_early)
    m_early->end();
}

} // namespace xiaoshi::qt_network
