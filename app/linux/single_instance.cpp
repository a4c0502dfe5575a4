// The lock file and the local socket that keep the program to one window.
#include "app/linux/single_instance.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "window/user_texts.h"

namespace xiaoshi::linux_app {

namespace {

// How long a later start waits for the first: to answer, or to come up.
constexpr int AnswerMs = 5000;
// The most later starts waited on for their request at once. Each holds a descriptor, and any
// process of the user's may connect: more would let idle connections use up the program's
// descriptors, and the next pipe or socket the window needs would fail.
constexpr std::size_t MostWaitingPeers = 4;
// How long the listener rests when no descriptor is left for a connection, so a full table
// is not asked again and again while it stays full.
constexpr int RestMs = 250;
// The request on the socket, and the answer; a peer that sends more is cut off.
constexpr std::string_view ShowRequest = "show\n";
constexpr std::string_view ShowAnswer = "ok\n";
constexpr std::size_t LongestRequest = 16;

// The socket this program listens on, for the ways out that run no destructor: a
// signal handler may read it, so it is a plain array written before any handler is set.
char listenedPath[sizeof(sockaddr_un::sun_path)] = {};

void say(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until FD is ready for EVENTS or the deadline passes.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd one{fd, events, 0};
    const int ready = ::poll(&one, 1, millisecondsLeft(deadline));
    if (ready > 0)
      return true;
    if (ready == 0 || errno != EINTR)
      return false;
  }
}

// The runtime folder opened, when it is this user's own: a directory, not a link to one, that
// belongs to this user and that no one else may write in; -1 otherwise.
int openOwnFolder(const std::string& path, struct stat& info) {
  if (path.empty())
    return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return -1;
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool addressOf(const std::string& path, sockaddr_un& address) {
  if (!fitsSocketAddress(path))
    return false;
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A stream socket connected to PATH, or -1 with errno saying why.
int connectTo(const std::string& path) {
  sockaddr_un address{};
  if (!addressOf(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  // A local connect is answered at once or refused; it never waits on the listener.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

// The socket goes with the program, however the program ends on a signal it can catch.
void endOnSignal(int signal) {
  removeInstanceSocket();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void removeOnSignals() {
  struct sigaction action {};
  action.sa_handler = &endOnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    struct sigaction before {};
    // A signal the caller ignores (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    ::sigaction(signal, &action, nullptr);
  }
}

} // namespace

bool fitsSocketAddress(const std::string& path) {
  return !path.empty() && path.size() < sizeof(sockaddr_un::sun_path) &&
         path.find('\0') == std::string::npos;
}

void removeInstanceSocket() noexcept {
  if (listenedPath[0] != '\0')
    ::unlink(listenedPath);
  listenedPath[0] = '\0';
}

struct SingleInstance::Peer {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> patience;
  std::string said;
};

SingleInstance::SingleInstance(QString id) : m_id(std::move(id)) {
  // XDG_RUNTIME_DIR, or the folder Qt falls back to; empty when Qt found neither fit.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty())
    m_folder = QFile::encodeName(runtime).toStdString();
}

SingleInstance::~SingleInstance() {
  for (auto& peer : m_peers)
    ::close(peer->fd);
  m_peers.clear();
  m_listening.reset();
  release();
  if (m_lockFd >= 0)
    ::close(m_lockFd);
  if (m_folderFd >= 0)
    ::close(m_folderFd);
}

bool SingleInstance::claim() {
  // Without a folder of the user's own (none, another user's, or one a socket's name does not
  // fit in) this start runs, and says it does not know whether another runs.
  if (!openFolder()) {
    say(texts::SingleInstanceOff);
    return true;
  }
  if (claimWithLock())
    return m_first;
  // The lock file cannot be opened (something else stands at its name): the socket alone
  // tells, and says so when it cannot either.
  if (claimSocketAlone())
    return m_first;
  say(texts::SingleInstanceOff);
  return true;
}

bool SingleInstance::openFolder() {
  struct stat folder {};
  m_folderFd = openOwnFolder(m_folder, folder);
  if (m_folderFd < 0)
    return false;
  // The socket is reached through the folder checked, so a link put in its path later leads
  // nowhere else; by its plain path where /proc is not there.
  const std::string anchor = "/proc/self/fd/" + std::to_string(m_folderFd);
  struct stat there {};
  const bool anchored = ::stat(anchor.c_str(), &there) == 0 && there.st_dev == folder.st_dev &&
                        there.st_ino == folder.st_ino;
  m_name = QFile::encodeName(m_id).toStdString();
  m_socketPath = (anchored ? anchor : m_folder) + "/" + m_name;
  return m_name.find('/') == std::string::npos && fitsSocketAddress(m_socketPath);
}

bool SingleInstance::claimWithLock() {
  const std::string lockName = m_name + ".lock";
  m_lockFd =
      ::openat(m_folderFd, lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_lockFd < 0)
    return false;
  if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(m_lockFd);
    m_lockFd = -1;
    if (!held)
      return false;
    m_first = false;
    return true;
  }
  // A socket left by a program that ended without removing it.
  ::unlink(m_socketPath.c_str());
  if (!bindSocket()) {
    // Without the socket no later start can reach this one; it still runs alone.
    say(texts::SingleInstanceOff);
  }
  m_first = true;
  return true;
}

bool SingleInstance::claimSocketAlone() {
  // Binding is the decision: of two starts only one can make the socket's name. A name
  // nothing listens on is a socket left behind, taken away once.
  for (int tries = 0; tries < 2; ++tries) {
    if (bindSocket()) {
      m_first = true;
      return true;
    }
    if (errno != EADDRINUSE)
      return false;
    const int fd = connectTo(m_socketPath);
    if (fd >= 0) {
      ::close(fd);
      m_first = false;
      return true;
    }
    if (errno != ECONNREFUSED)
      return false;
    ::unlink(m_socketPath.c_str());
  }
  return false;
}

bool SingleInstance::bindSocket() {
  sockaddr_un address{};
  if (!addressOf(m_socketPath, address))
    return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return false;
  }
  // The runtime directory is the user's own already; the socket says so too.
  if (::chmod(m_socketPath.c_str(), 0700) != 0 || ::listen(fd, 8) != 0) {
    const int why = errno;
    ::close(fd);
    ::unlink(m_socketPath.c_str());
    errno = why;
    return false;
  }
  m_listenFd = fd;
  std::memcpy(listenedPath, m_socketPath.c_str(), m_socketPath.size() + 1);
  removeOnSignals();
  return true;
}

void SingleInstance::listen() {
  if (m_listenFd < 0 || m_listening)
    return;
  m_listening = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
  QObject::connect(m_listening.get(), &QSocketNotifier::activated, [this] { accept(); });
}

void SingleInstance::release() {
  if (m_listenFd < 0)
    return;
  m_listening.reset();
  removeInstanceSocket();
  ::close(m_listenFd);
  m_listenFd = -1;
}

void SingleInstance::accept() {
  for (;;) {
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      // The connection waits in the queue until there is room again.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        rest();
      return;
    }
    // The one that has waited longest makes room: a start that has sent its request is
    // answered first, and one that said nothing is cut off.
    if (m_peers.size() >= MostWaitingPeers) {
      Peer* oldest = m_peers.front().get();
      read(oldest);
      if (!m_peers.empty() && m_peers.front().get() == oldest)
        drop(oldest);
    }
    auto peer = std::make_unique<Peer>();
    Peer* raw = peer.get();
    peer->fd = fd;
    peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, [this, raw] { read(raw); });
    // A peer that says nothing is not waited for.
    peer->patience = std::make_unique<QTimer>();
    peer->patience->setSingleShot(true);
    QObject::connect(raw->patience.get(), &QTimer::timeout, [this, raw] { drop(raw); });
    peer->patience->start(AnswerMs);
    m_peers.push_back(std::move(peer));
  }
}

void SingleInstance::rest() {
  m_listening->setEnabled(false);
  // The notifier is the timer's context: a listener released meanwhile is not woken.
  QTimer::singleShot(RestMs, m_listening.get(), [this] { m_listening->setEnabled(true); });
}

void SingleInstance::read(Peer* peer) {
  char buffer[LongestRequest];
  const ssize_t got = ::recv(peer->fd, buffer, sizeof buffer, 0);
  if (got < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  if (got <= 0) {
    drop(peer);
    return;
  }
  peer->said.append(buffer, static_cast<std::size_t>(got));
  if (peer->said.starts_with(ShowRequest)) {
    // The answer is three bytes to a fresh socket: it fits its buffer, so it is not waited on.
    (void)::send(peer->fd, ShowAnswer.data(), ShowAnswer.size(), MSG_NOSIGNAL);
    drop(peer);
    if (m_onShow)
      m_onShow();
    return;
  }
  if (peer->said.size() >= LongestRequest || !ShowRequest.starts_with(peer->said))
    drop(peer);
}

void SingleInstance::drop(Peer* peer) {
  // Called from the peer's own notifier or timer, which go once the event is done.
  peer->notifier->setEnabled(false);
  peer->patience->stop();
  ::close(peer->fd);
  for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
    if (it->get() != peer)
      continue;
    it->get()->notifier.release()->deleteLater();
    it->get()->patience.release()->deleteLater();
    m_peers.erase(it);
    return;
  }
}

int SingleInstance::askFirstToShow() {
  if (askOverSocket(AnswerMs))
    return 0;
  say(texts::FirstInstanceSilent);
  return 1;
}

bool SingleInstance::askOverSocket(int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The first may hold the lock and not yet listen: it is given a moment.
  // This start has no window, so it may wait.
  int fd = -1;
  while ((fd = connectTo(m_socketPath)) < 0) {
    if (millisecondsLeft(deadline) == 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const bool sent = ::send(fd, ShowRequest.data(), ShowRequest.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(ShowRequest.size());
  std::string answer;
  while (sent && answer.size() < ShowAnswer.size() && waitFor(fd, POLLIN, deadline)) {
    char buffer[LongestRequest];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (got <= 0)
      break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer.starts_with(ShowAnswer);
}

} // namespace xiaoshi::linux_app
