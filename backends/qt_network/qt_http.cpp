// HTTP on Qt Network: one GET, waiting for its whole answer in a local event loop.
#include "backends/qt_network/qt_http.h"
#include "backends/qt_network/proxy_choice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web_address.h"

namespace xiaoshi::qt_network {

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

// The proxy of the system's settings, except for the hosts no_proxy names in the forms
// libproxy leaves out (a bare domain for its subdomains, "*" for all).
class ProxyChoice final : public QNetworkProxyFactory {
public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    return proxiesFor(query);
  }
};

// The one access manager of the process, made on first use and kept with the application
// object. Every session and every get that waits holds a use of it; when the last lets go,
// its connections close, so none outlives the call that opened it.
class SharedNetwork {
public:
  SharedNetwork() {
    if (!s_network) {
      s_network = new QNetworkAccessManager(QCoreApplication::instance());
      s_network->setProxyFactory(new ProxyChoice);
    }
    m_network = s_network;
    ++s_uses;
  }
  ~SharedNetwork() {
    if (--s_uses == 0 && m_network)
      m_network->clearConnectionCache();
  }
  SharedNetwork(const SharedNetwork&) = delete;
  SharedNetwork& operator=(const SharedNetwork&) = delete;

  // Null once the application object, and the manager with it, has gone.
  QNetworkAccessManager* get() const { return m_network.data(); }

private:
  static inline QPointer<QNetworkAccessManager> s_network;
  static inline int s_uses = 0;
  QPointer<QNetworkAccessManager> m_network;
};

// What a request's reply left once it was over.
struct Reply {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  std::string errorText;
  QByteArray location;
  std::vector<std::uint8_t> body;
};

// The wait of one get, over its request and every redirect it follows: a local event loop,
// the whole-request time-out from the start, the connect time-out for each address, and the
// body cap. It lives on the get's stack, so the session may go away meanwhile.
class Wait {
public:
  explicit Wait(const HttpLimits& limits);
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // Sends a GET for the address and runs the loop until its reply is over.
  Reply exchange(QNetworkAccessManager& network, const QUrl& url);
  // Why the transfer was ended here, or null.
  const char* failure() const { return m_failure; }

private:
  void stop(const char* why);
  void readSome();

  const HttpLimits m_limits;
  QEventLoop m_loop;
  QTimer m_connectTimer;
  QTimer m_totalTimer;
  QNetworkReply* m_reply = nullptr;
  std::vector<std::uint8_t> m_received;
  const char* m_failure = nullptr;
};

Wait::Wait(const HttpLimits& limits) : m_limits(limits) {
  m_connectTimer.setSingleShot(true);
  m_totalTimer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; a limit is a limit.
  m_connectTimer.setTimerType(Qt::PreciseTimer);
  m_totalTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_connectTimer, &QTimer::timeout, &m_loop,
                   [this] { stop("no connection within the connect time-out"); });
  QObject::connect(&m_totalTimer, &QTimer::timeout, &m_loop,
                   [this] { stop("no complete answer within the time-out"); });
  m_totalTimer.start(m_limits.totalTimeout);
}

void Wait::stop(const char* why) {
  if (m_failure)
    return;
  m_failure = why;
  if (m_reply)
    m_reply->abort();
}

// The cap counts the bytes as read, after Qt has decoded any compression.
void Wait::readSome() {
  const qint64 available = m_reply->bytesAvailable();
  if (available <= 0 || m_failure)
    return;
  if (m_received.size() + static_cast<std::size_t>(available) > m_limits.maxBodyBytes) {
    stop("the answer is too long");
    return;
  }
  const QByteArray bytes = m_reply->read(available);
  m_received.insert(m_received.end(), bytes.begin(), bytes.end());
}

Reply Wait::exchange(QNetworkAccessManager& network, const QUrl& url) {
  m_received.clear();
  m_reply = network.get(requestFor(url));
  // Qt holds back the rest of a long answer until it is read.
  m_reply->setReadBufferSize(static_cast<qint64>(m_limits.maxBodyBytes) + 1);
  QObject::connect(m_reply, &QNetworkReply::readyRead, &m_loop, [this] { readSome(); });
  QObject::connect(m_reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
  // The request has gone out: the connection stands.
  QObject::connect(m_reply, &QNetworkReply::requestSent, &m_loop,
                   [this] { m_connectTimer.stop(); });
  // Each address may need a connection of its own.
  m_connectTimer.start(m_limits.connectTimeout);

  // Events, paints and ticks go on meanwhile; the core keeps handlers from running twice.
  if (!m_reply->isFinished())
    m_loop.exec();
  m_connectTimer.stop();
  // Whatever came with the end of the answer.
  readSome();
  Reply reply{m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              m_reply->error(), m_reply->errorString().toStdString(),
              m_reply->rawHeader("Location"), std::move(m_received)};
  delete m_reply;
  m_reply = nullptr;
  return reply;
}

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

class QtHttpSession final : public HttpSession {
public:
  QtHttpSession(const ElapsedClock& clock, const HttpLimits& limits)
      : m_clock(clock), m_limits(limits) {}

  Result<HttpAnswer> get(std::string_view url) override;

private:
  const ElapsedClock& m_clock;
  HttpLimits m_limits;
  SharedNetwork m_network;
};

} // namespace

Result<std::unique_ptr<HttpSession>> QtHttp::session() {
  // The wait runs an event loop, which needs the application object.
  if (QCoreApplication::instance() == nullptr)
    return makeError(ErrorKind::Unavailable, "no QCoreApplication");
  return std::unique_ptr<HttpSession>(std::make_unique<QtHttpSession>(m_clock, m_limits));
}

Result<std::unique_ptr<HttpRequest>> QtHttp::start(std::string_view, HttpDone) {
  // FIXME: requests that nobody waits for are not made yet.
  return makeError(ErrorKind::Unavailable, "no requests without a wait yet");
}

Result<HttpAnswer> QtHttpSession::get(std::string_view address) {
  const QUrl first =
      QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
  if (!isFetchable(address, first))
    return makeError(ErrorKind::Failed, "only http and https addresses are fetched");

  // Everything the wait touches lives on this stack, so the session may go away
  // meanwhile (a handler run during the wait) and leave nothing dangling here.
  const ElapsedClock& clock = m_clock;
  const int maxRedirects = m_limits.maxRedirects;
  const SharedNetwork keptNetwork;
  if (keptNetwork.get() == nullptr)
    return makeError(ErrorKind::Unavailable, "no QCoreApplication");
  QNetworkAccessManager& network = *keptNetwork.get();

  const std::chrono::nanoseconds sent = clock.now();
  Wait wait(m_limits);
  QUrl url = first;
  for (int redirects = 0;; ++redirects) {
    Reply reply = wait.exchange(network, url);
    if (wait.failure())
      return makeError(ErrorKind::Failed, wait.failure());
    if (!isRedirect(reply.status) || reply.location.isEmpty())
      return answerOf(std::move(reply), {sent, clock.now()});
    url = XIAOSHI_TRY(redirectTarget(url, reply.location, redirects, maxRedirects));
  }
}

} // namespace xiaoshi::qt_network
