// The well-known bus name and the local socket that keep the program to one window.
#include "app/linux/single_instance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "window/user_texts.h"

namespace xiaoshi::linux_app {

namespace {

constexpr char ApplicationInterface[] = "org.freedesktop.Application";
// How long a later start waits for the first: to answer, or to come up.
constexpr int AnswerMs = 5000;
// The request on the socket, and the answer; a peer that sends more is cut off.
constexpr char ShowRequest[] = "show\n";
constexpr char ShowAnswer[] = "ok\n";
constexpr qint64 LongestRequest = 16;

// org.freedesktop.DBus.RequestName: the flag and the answer that mean "ours alone".
constexpr unsigned DoNotQueue = 4;
constexpr unsigned PrimaryOwner = 1;

// Answers Activate at the id's path. Qt hands it messages on its bus thread, so the
// request itself goes to the user-interface thread.
class ActivationObject final : public QDBusVirtualObject {
public:
  explicit ActivationObject(std::function<void()> requested) : m_requested(std::move(requested)) {}

  QString introspect(const QString&) const override {
    return QStringLiteral("<interface name=\"org.freedesktop.Application\">"
                          "<method name=\"Activate\">"
                          "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>"
                          "</method></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(ApplicationInterface) ||
        message.member() != QLatin1String("Activate"))
      return false;
    // What the caller passes along is not read.
    connection.send(message.createReply());
    QMetaObject::invokeMethod(QCoreApplication::instance(), m_requested, Qt::QueuedConnection);
    return true;
  }

private:
  std::function<void()> m_requested;
};

void say(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

} // namespace

SingleInstance::SingleInstance(QString id)
    : m_id(std::move(id)), m_objectPath(QLatin1Char('/') + QString(m_id).replace('.', '/')) {
  // Qt's runtime location is the user's own (XDG_RUNTIME_DIR, or a 0700 folder it makes).
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty())
    m_socketPath = QDir(runtime).filePath(m_id);
}

SingleInstance::~SingleInstance() {
  if (m_busObject)
    QDBusConnection::sessionBus().unregisterObject(m_objectPath);
  if (m_lockFd >= 0)
    ::close(m_lockFd);
}

bool SingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected())
    return claimBusName();
  return claimSocket();
}

bool SingleInstance::claimBusName() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The object answers before the name is ours, so a start that finds the name can
  // always reach it.
  m_busObject = std::make_unique<ActivationObject>([this] { requested(); });
  const bool registered = bus.registerVirtualObject(m_objectPath, m_busObject.get());
  QDBusMessage request = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
  request << m_id << DoNotQueue;
  // The event loop keeps running while the bus answers.
  const QDBusMessage reply = bus.call(request, QDBus::BlockWithGui, AnswerMs);
  const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
  if (answered && reply.arguments().constFirst().toUInt() == PrimaryOwner) {
    m_way = Way::Bus;
    return true;
  }
  if (registered)
    bus.unregisterObject(m_objectPath);
  m_busObject.reset();
  // No answer about the name: the socket may still tell.
  if (!answered)
    return claimSocket();
  m_way = Way::Bus;
  return false;
}

bool SingleInstance::claimSocket() {
  if (m_socketPath.isEmpty())
    return true;
  // Held for the program's life. The system drops the lock of a program that ended in
  // any way, so no lock is ever stale and two starts at once cannot both take it.
  const QByteArray lockPath = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
  m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_lockFd < 0)
    return true; // the folder refuses the lock: run, as before there was one
  if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(m_lockFd);
    m_lockFd = -1;
    if (!held)
      return true;
    m_way = Way::Socket;
    return false;
  }
  // A socket left by a program that ended without removing it.
  QLocalServer::removeServer(m_socketPath);
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server.listen(m_socketPath))
    return true;
  QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
    while (QLocalSocket* peer = m_server.nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      // A peer that says nothing is not waited for.
      QTimer::singleShot(AnswerMs, peer, [peer] { peer->abort(); });
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
        const QByteArray said = peer->peek(LongestRequest);
        if (said.startsWith(ShowRequest)) {
          peer->write(ShowAnswer);
          peer->disconnectFromServer();
          requested();
        } else if (said.size() >= LongestRequest || !QByteArray(ShowRequest).startsWith(said)) {
          peer->abort();
        }
      });
    }
  });
  m_way = Way::Socket;
  return true;
}

int SingleInstance::askFirstToShow() {
  const bool answered = m_way == Way::Bus ? askOverBus() : askOverSocket();
  if (answered)
    return 0;
  say(texts::FirstInstanceSilent);
  return 1;
}

bool SingleInstance::askOverBus() {
  QDBusMessage call = QDBusMessage::createMethodCall(
      m_id, m_objectPath, QLatin1String(ApplicationInterface), QStringLiteral("Activate"));
  call << QVariantMap();
  const QDBusMessage reply =
      QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, AnswerMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::askOverSocket() {
  // The first may hold the lock and not yet listen: it is given a moment.
  // This start has no window, so it may wait.
  QLocalSocket socket;
  for (int waited = 0; waited < AnswerMs; waited += 50) {
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(AnswerMs - waited))
      break;
    QThread::msleep(50);
  }
  if (socket.state() != QLocalSocket::ConnectedState)
    return false;
  socket.write(ShowRequest);
  if (!socket.waitForBytesWritten(AnswerMs))
    return false;
  const QByteArray expected(ShowAnswer);
  QByteArray answer;
  while (answer.size() < expected.size() && socket.waitForReadyRead(AnswerMs))
    answer += socket.read(LongestRequest);
  return answer.startsWith(expected);
}

void SingleInstance::requested() {
  if (m_onShow)
    m_onShow();
}

} // namespace xiaoshi::linux_app
