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

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xiaoshi::qt_network {

namespace {

// Only plain web addresses, also after a redirect: Qt would read file:, qrc: and data: too.
bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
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

Result<HttpAnswer> QtHttpSession::get(std::string_view address) {
  const QUrl first =
      QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
  if (!isWebAddress(first))
    return makeError(ErrorKind::Failed, "only http and https addresses are fetched");

  // Everything the wait touches lives on this stack, so the session may go away
  // meanwhile (a handler run during the wait) and leave nothing dangling here.
  const ElapsedClock& clock = m_clock;
  const HttpLimits limits = m_limits;
  const SharedNetwork keptNetwork;
  if (keptNetwork.get() == nullptr)
    return makeError(ErrorKind::Unavailable, "no QCoreApplication");
  QNetworkAccessManager& network = *keptNetwork.get();
  QEventLoop loop;
  QTimer connectTimer;
  QTimer totalTimer;
  connectTimer.setSingleShot(true);
  totalTimer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; a limit is a limit.
  connectTimer.setTimerType(Qt::PreciseTimer);
  totalTimer.setTimerType(Qt::PreciseTimer);

  QNetworkReply* reply = nullptr;
  std::vector<std::uint8_t> received;
  const char* failure = nullptr; // why the transfer was ended here

  const auto stop = [&](const char* why) {
    if (failure)
      return;
    failure = why;
    if (reply)
      reply->abort();
  };
  // The cap counts the bytes as read, after Qt has decoded any compression.
  const auto readSome = [&] {
    const qint64 available = reply->bytesAvailable();
    if (available <= 0 || failure)
      return;
    if (received.size() + static_cast<std::size_t>(available) > limits.maxBodyBytes) {
      stop("the answer is too long");
      return;
    }
    const QByteArray bytes = reply->read(available);
    received.insert(received.end(), bytes.begin(), bytes.end());
  };
  QObject::connect(&connectTimer, &QTimer::timeout, &loop,
                   [&] { stop("no connection within the connect time-out"); });
  QObject::connect(&totalTimer, &QTimer::timeout, &loop,
                   [&] { stop("no complete answer within the time-out"); });

  const std::chrono::nanoseconds sent = clock.now();
  totalTimer.start(limits.totalTimeout);
  QUrl url = first;
  for (int redirects = 0;; ++redirects) {
    received.clear();
    reply = network.get(requestFor(url));
    // Qt holds back the rest of a long answer until it is read.
    reply->setReadBufferSize(static_cast<qint64>(limits.maxBodyBytes) + 1);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, readSome);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The request has gone out: the connection stands.
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { connectTimer.stop(); });
    // Each address may need a connection of its own.
    connectTimer.start(limits.connectTimeout);

    // Events, paints and ticks go on meanwhile; the core keeps handlers from running twice.
    if (!reply->isFinished())
      loop.exec();
    connectTimer.stop();
    // Whatever came with the end of the answer.
    readSome();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const std::string errorText = reply->errorString().toStdString();
    const QByteArray location = reply->rawHeader("Location");
    delete reply;
    reply = nullptr;

    if (failure)
      return makeError(ErrorKind::Failed, failure);
    if (isRedirect(status) && !location.isEmpty()) {
      if (redirects == limits.maxRedirects)
        return makeError(ErrorKind::Failed, "too many redirects");
      // Only http and https pass; a redirect from https to http is followed like any other.
      const QUrl next = url.resolved(QUrl::fromEncoded(location));
      if (!isWebAddress(next))
        return makeError(ErrorKind::Failed, "a redirect to an address that is not http or https");
      url = next;
      continue;
    }
    if (status == 0)
      return makeError(ErrorKind::Failed, errorText);
    // An error page must never pass for a date or a time.
    if (status < 200 || status > 299)
      return makeError(ErrorKind::Failed, "HTTP status " + std::to_string(status));
    // A good status whose body was cut short.
    if (error != QNetworkReply::NoError)
      return makeError(ErrorKind::Failed, errorText);
    return HttpAnswer{std::move(received), {sent, clock.now()}};
  }
}

} // namespace xiaoshi::qt_network
