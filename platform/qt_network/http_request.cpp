// One request object on Qt Network: Open, send, ResponseBody, waiting in a local event loop.
#include "platform/qt_network/http_request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <string>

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
  return request;
}

} // namespace

// What the destructor needs to end a wait that is still running.
struct QtHttpRequest::Wait {
  QEventLoop* loop;
  QNetworkReply* reply = nullptr;
  bool abandoned = false; // the request object went away during the wait
};

QtHttpRequest::QtHttpRequest(const HttpLimits& limits)
    : m_limits(limits), m_network(std::make_unique<QNetworkAccessManager>()) {}

QtHttpRequest::~QtHttpRequest() {
  if (m_wait) {
    // Nothing of the reply reaches the waiting send again; the manager's end deletes the reply.
    m_wait->abandoned = true;
    if (m_wait->reply)
      QObject::disconnect(m_wait->reply, nullptr, m_wait->loop, nullptr);
    m_wait->loop->quit();
  }
}

Status QtHttpRequest::open(std::string_view method, std::string_view url, bool async) {
  if (m_wait)
    return makeError(ErrorKind::Failed, "a request is still out");
  m_opened = false;
  m_body.reset();
  if (async)
    return makeError(ErrorKind::Failed, "only synchronous requests are offered");
  if (method != "Get" && method != "GET")
    return makeError(ErrorKind::Failed, "only GET is offered");
  m_url = QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
  m_opened = true;
  return {};
}

Status QtHttpRequest::send() {
  if (m_wait)
    return makeError(ErrorKind::Failed, "a request is still out");
  // Every open and send starts anew: no earlier body survives either.
  m_body.reset();
  if (!m_opened)
    return makeError(ErrorKind::Failed, "send before open");
  m_opened = false;
  if (!isWebAddress(m_url))
    return makeError(ErrorKind::Failed, "only http and https addresses are fetched");

  // Everything the wait touches lives on this stack, so a request object that goes
  // away meanwhile leaves nothing dangling here.
  const HttpLimits limits = m_limits;
  QNetworkAccessManager& network = *m_network;
  QEventLoop loop;
  QTimer connectTimer;
  QTimer totalTimer;
  connectTimer.setSingleShot(true);
  totalTimer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; a limit is a limit.
  connectTimer.setTimerType(Qt::PreciseTimer);
  totalTimer.setTimerType(Qt::PreciseTimer);
  Wait wait{&loop};
  m_wait = &wait;
  // Every way out but the abandoned one ends the wait on this object.
  struct EndWait {
    QtHttpRequest* self;
    const Wait& wait;
    ~EndWait() {
      if (!wait.abandoned)
        self->m_wait = nullptr;
    }
  } endWait{this, wait};

  QNetworkReply* reply = nullptr;
  std::vector<std::uint8_t> received;
  const char* failure = nullptr; // why the transfer was ended here

  const auto stop = [&](const char* why) {
    if (wait.abandoned || failure)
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
  totalTimer.start(limits.totalTimeout);

  QUrl url = m_url;
  for (int redirects = 0;; ++redirects) {
    received.clear();
    reply = network.get(requestFor(url));
    wait.reply = reply;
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
    if (wait.abandoned)
      return makeError(ErrorKind::Failed, "the request object went away during the wait");
    connectTimer.stop();
    // Whatever came with the end of the answer.
    readSome();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const std::string errorText = reply->errorString().toStdString();
    const QByteArray location = reply->rawHeader("Location");
    wait.reply = nullptr;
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
    m_body = std::move(received);
    return {};
  }
}

Result<std::vector<std::uint8_t>> QtHttpRequest::responseBody() const {
  if (!m_body)
    return makeError(ErrorKind::Failed, "no finished answer");
  return *m_body;
}

} // namespace xiaoshi::qt_network
