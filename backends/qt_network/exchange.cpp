// One GET on the HTTP thread: the request, the redirects it follows, its time-outs and its body
// cap, and the outcome it finishes.
#include "backends/qt_network/exchange.h"
#include "backends/qt_network/http_thread.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_address.h"

namespace xiaoshi::qt_network {

Outcome::Outcome(const ElapsedClock& clock, std::function<void()> arrived)
    : m_clock(&clock), m_arrived(std::move(arrived)) {}

std::optional<std::chrono::nanoseconds> Outcome::now() {
  const std::lock_guard lock(m_mutex);
  if (m_clock == nullptr)
    return std::nullopt;
  return m_clock->now();
}

void Outcome::finish(Result<HttpAnswer> result) {
  const std::lock_guard lock(m_mutex);
  if (m_result)
    return;
  m_result.emplace(std::move(result));
  // Under the lock: whoever abandons the outcome waits for this call to be over.
  if (const std::function<void()> arrived = std::exchange(m_arrived, nullptr))
    arrived();
}

void Outcome::cancel(Error error) {
  const std::lock_guard lock(m_mutex);
  m_clock = nullptr;
  if (m_result)
    return;
  m_result.emplace(std::move(error));
  if (const std::function<void()> arrived = std::exchange(m_arrived, nullptr))
    arrived();
}

std::optional<Result<HttpAnswer>> Outcome::take() {
  const std::lock_guard lock(m_mutex);
  if (!m_result)
    return std::nullopt;
  // What is left behind is never read: only the first finish counts.
  return std::move(m_result);
}

void Outcome::abandon() {
  const std::lock_guard lock(m_mutex);
  m_clock = nullptr;
  m_arrived = nullptr;
}

namespace {

// Only plain web addresses, also after a redirect: Qt would read file:, qrc: and data: too.
// The seam's rule says what a web address is; QUrl must read it as well, as it makes the
// request.
bool isFetchable(std::string_view address, const QUrl& url) {
  return isWebAddress(address) && url.isValid();
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt gives a final status of 400 and up an error of its own that only repeats it (a content,
// protocol or server error, or the proxy's call for credentials). An error of the connection
// or of the proxy itself means the answer did not come whole.
bool repeatsStatus(int status, QNetworkReply::NetworkError error) {
  return status >= 400 && (error >= QNetworkReply::ContentAccessDenied ||
                           error == QNetworkReply::ProxyAuthenticationRequiredError);
}

QNetworkRequest requestFor(const QUrl& url) {
  QNetworkRequest request(url);
  // Redirects are followed below, not by Qt: its own following sends some requests twice.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // Nothing of one answer goes out with the next request.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // The body cap counts the decoded bytes as they are read. Qt's own check for a body that
  // decodes to far more than came over the wire fails such a reply without ever finishing
  // it, and the request then ran to its time-out.
  request.setDecompressedSafetyCheckThreshold(-1);
  return request;
}

// What a request's reply left once it was over.
struct Reply {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  std::string errorText;
  QByteArray location;
  std::vector<std::uint8_t> body;
};

// Where a redirect leads, when it may be followed: within the limit, and only to http and
// https; a redirect from https to http is followed like any other. The address checked is
// the one Qt will ask for.
Result<QUrl> redirectTarget(const QUrl& from, const QByteArray& location, int redirects,
                            int maxRedirects) {
  if (redirects == maxRedirects)
    return makeError(ErrorKind::Failed, "too many redirects");
  const QUrl next = from.resolved(QUrl::fromEncoded(location));
  const QByteArray encoded = next.toEncoded();
  if (!isFetchable(std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())),
                   next))
    return makeError(ErrorKind::Failed, "a redirect to an address that is not http or https");
  return next;
}

// The final reply as the seam's answer: its status and its whole body, whatever the status.
Result<HttpAnswer> answerOf(Reply reply, RequestTimes times) {
  if (reply.status == 0)
    return makeError(ErrorKind::Failed, reply.errorText);
  // A body cut short is no answer.
  if (reply.error != QNetworkReply::NoError && !repeatsStatus(reply.status, reply.error))
    return makeError(ErrorKind::Failed, reply.errorText);
  return HttpAnswer{reply.status, std::move(reply.body), times};
}

Error nobodyWaits() {
  return makeError(ErrorKind::Failed, "nobody waits for the answer");
}

// One GET and the redirects it follows, on the HTTP thread: the whole-request time-out from
// the start, the connect time-out for each address, and the body cap. It holds a use of the
// connections while it runs and deletes itself once its outcome is finished.
class Exchange final : public QObject {
public:
  Exchange(const QUrl& url, const HttpLimits& limits, std::shared_ptr<Outcome> outcome);
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void begin();
  void abandon() { stop("the request was abandoned"); }

private:
  void send();
  void readSome();
  void replyOver(QNetworkReply* reply);
  void stop(const char* why);
  void end(Result<HttpAnswer> result);

  QUrl m_url;
  const HttpLimits m_limits;
  const std::shared_ptr<Outcome> m_outcome;
  QTimer m_connectTimer;
  QTimer m_totalTimer;
  QNetworkReply* m_reply = nullptr;
  std::vector<std::uint8_t> m_received;
  const char* m_failure = nullptr;
  int m_redirects = 0;
  std::chrono::nanoseconds m_sent{};
  bool m_ended = false;
};

Exchange::Exchange(const QUrl& url, const HttpLimits& limits, std::shared_ptr<Outcome> outcome)
    : m_url(url), m_limits(limits), m_outcome(std::move(outcome)) {
  m_connectTimer.setSingleShot(true);
  m_totalTimer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; a limit is a limit.
  m_connectTimer.setTimerType(Qt::PreciseTimer);
  m_totalTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_connectTimer, &QTimer::timeout, this,
          [this] { stop("no connection within the connect time-out"); });
  connect(&m_totalTimer, &QTimer::timeout, this,
          [this] { stop("no complete answer within the time-out"); });
}

void Exchange::begin() {
  holdConnections();
  m_totalTimer.start(m_limits.totalTimeout);
  send();
}

void Exchange::send() {
  const QNetworkRequest request = requestFor(m_url);
  if (m_redirects == 0) {
    // Just before the first request goes out; a redirect's request keeps this time.
    const std::optional<std::chrono::nanoseconds> sent = m_outcome->now();
    if (!sent) {
      end(nobodyWaits());
      return;
    }
    m_sent = *sent;
  }
  m_received.clear();
  QNetworkReply* reply = httpNetwork().get(request);
  m_reply = reply;
  // Qt holds back the rest of a long answer until it is read.
  reply->setReadBufferSize(static_cast<qint64>(m_limits.maxBodyBytes) + 1);
  connect(reply, &QNetworkReply::readyRead, this, [this] { readSome(); });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { replyOver(reply); });
  // The request has gone out: the connection stands.
  connect(reply, &QNetworkReply::requestSent, this, [this] { m_connectTimer.stop(); });
  // Each address may need a connection of its own.
  m_connectTimer.start(m_limits.connectTimeout);
  // A reply that failed at once may never say so.
  if (reply->isFinished())
    QMetaObject::invokeMethod(
        this, [this, reply] { replyOver(reply); }, Qt::QueuedConnection);
}

// The cap counts the bytes as read, after Qt has decoded any compression.
void Exchange::readSome() {
  if (m_reply == nullptr || m_failure)
    return;
  const qint64 available = m_reply->bytesAvailable();
  if (available <= 0)
    return;
  if (m_received.size() + static_cast<std::size_t>(available) > m_limits.maxBodyBytes) {
    stop("the answer is too long");
    return;
  }
  const QByteArray bytes = m_reply->read(available);
  m_received.insert(m_received.end(), bytes.begin(), bytes.end());
}

void Exchange::replyOver(QNetworkReply* reply) {
  if (reply != m_reply || m_ended)
    return;
  // Just after the answer is complete, before anything is done with it.
  const std::optional<std::chrono::nanoseconds> answered = m_outcome->now();
  m_connectTimer.stop();
  // Whatever came with the end of the answer.
  readSome();
  if (reply != m_reply)
    return;
  Reply over{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
             reply->errorString().toStdString(), reply->rawHeader("Location"),
             std::move(m_received)};
  m_reply = nullptr;
  reply->disconnect(this);
  // Qt may still be inside the reply's own signal.
  reply->deleteLater();
  if (m_failure) {
    end(makeError(ErrorKind::Failed, m_failure));
    return;
  }
  if (!isRedirect(over.status) || over.location.isEmpty()) {
    if (!answered) {
      end(nobodyWaits());
      return;
    }
    end(answerOf(std::move(over), {m_sent, *answered}));
    return;
  }
  Result<QUrl> next = redirectTarget(m_url, over.location, m_redirects, m_limits.maxRedirects);
  if (!next) {
    end(next.error());
    return;
  }
  m_url = *next;
  ++m_redirects;
  send();
}

void Exchange::stop(const char* why) {
  if (m_failure || m_ended)
    return;
  m_failure = why;
  // The reply says it is over at once, and that ends the exchange.
  if (m_reply)
    m_reply->abort();
  else
    end(makeError(ErrorKind::Failed, why));
}

void Exchange::end(Result<HttpAnswer> result) {
  if (m_ended)
    return;
  m_ended = true;
  m_connectTimer.stop();
  m_totalTimer.stop();
  if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  releaseConnections();
  m_outcome->finish(std::move(result));
  deleteLater();
}

class ExchangeOnHttpThread final : public Exchanging {
public:
  void abandon() override {
    onHttpThread([exchange = m_exchange] {
      if (*exchange)
        (*exchange)->abandon();
    });
  }

  // Set and read on the HTTP thread alone.
  std::shared_ptr<QPointer<Exchange>> m_exchange = std::make_shared<QPointer<Exchange>>();
};

} // namespace

std::shared_ptr<Exchanging> exchangeOnHttpThread(std::string_view url, const HttpLimits& limits,
                                                 std::shared_ptr<Outcome> outcome) {
  auto handle = std::make_shared<ExchangeOnHttpThread>();
  const QUrl first = QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
  if (!isFetchable(url, first)) {
    outcome->finish(makeError(ErrorKind::Failed, "only http and https addresses are fetched"));
    return handle;
  }
  onHttpThread([exchange = handle->m_exchange, first, limits, outcome = std::move(outcome)] {
    auto* made = new Exchange(first, limits, outcome);
    *exchange = made;
    made->begin();
  });
  return handle;
}

} // namespace xiaoshi::qt_network
