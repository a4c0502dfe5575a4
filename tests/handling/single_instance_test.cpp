// The single-instance socket with real sockets in a runtime folder of the test's own: idle
// connections hold few descriptors, a full descriptor table rests the listener, and a later
// start is answered after both.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/linux/single_instance.h"

// Every accept the listener makes goes through here (the test links with --wrap=accept4).
extern "C" int __real_accept4(int fd, sockaddr* address, socklen_t* length, int flags);
extern "C" int __wrap_accept4(int fd, sockaddr* address, socklen_t* length, int flags);
namespace {
std::atomic<int> acceptCalls{0};
} // namespace
extern "C" int __wrap_accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
  ++acceptCalls;
  return __real_accept4(fd, address, length, flags);
}

namespace xiaoshi::test {
namespace {

constexpr char Id[] = "cn.example.lanxiu.xiaoshi";

// Runs Qt's events for MS milliseconds, or until DONE holds.
template <typename Done> bool spinFor(int ms, Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return done();
}

// A connection to the socket, as any process of the user's can make, saying nothing.
int connectIdle(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the program has closed its end of FD.
bool cutOff(int fd) {
  pollfd one{fd, POLLIN, 0};
  if (::poll(&one, 1, 0) <= 0)
    return false;
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

class SingleInstanceSocket : public ::testing::Test {
protected:
  void SetUp() override {
    char folder[] = "/tmp/xiaoshi-instance.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_folder = folder;
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    m_first = std::make_unique<linux_app::SingleInstance>(Id);
    ASSERT_TRUE(m_first->claim());
    m_first->onShowRequested([this] { ++m_shown; });
    m_first->listen();
  }

  void TearDown() override {
    for (int fd : m_idle)
      ::close(fd);
    m_first.reset();
    (void)std::system(("rm -rf " + m_folder).c_str());
  }

  std::string socketPath() const { return m_folder + "/" + Id; }

  // A later start, on a thread of its own as it would be a process of its own: its claim
  // finds the lock taken and it asks the first over the socket, which answers on this
  // thread's event loop. Its exit status.
  int secondStart() {
    std::future<int> status = std::async(std::launch::async, [] {
      linux_app::SingleInstance second(Id);
      return second.claim() ? -1 : second.askFirstToShow();
    });
    spinFor(10000, [&status] {
      return status.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    return status.get();
  }

  std::string m_folder;
  std::unique_ptr<linux_app::SingleInstance> m_first;
  std::vector<int> m_idle;
  int m_shown = 0;
};

TEST_F(SingleInstanceSocket, IdleConnectionsHoldAHandfulOfDescriptors) {
  for (int i = 0; i < 40; ++i) {
    const int fd = connectIdle(socketPath());
    ASSERT_GE(fd, 0) << "connection " << i;
    m_idle.push_back(fd);
    QCoreApplication::processEvents();
  }
  const auto stillHeld = [this] {
    int held = 0;
    for (int fd : m_idle)
      held += cutOff(fd) ? 0 : 1;
    return held;
  };
  // Long before any of them has waited its 5 s, the oldest are cut off as new ones come.
  EXPECT_TRUE(spinFor(2000, [&stillHeld] { return stillHeld() <= 4; }))
      << stillHeld() << " idle connections held";
  // A later start is still answered, and the window shown.
  EXPECT_EQ(secondStart(), 0);
  EXPECT_EQ(m_shown, 1);
}

TEST_F(SingleInstanceSocket, AStartThatHasAskedIsAnsweredWhenItMakesRoom) {
  // A start's request is in before the program takes it; idle connections come after it, all
  // waiting in the listener's queue at once, so it is the oldest when room is made.
  const int asking = connectIdle(socketPath());
  ASSERT_GE(asking, 0);
  ASSERT_EQ(::send(asking, "show\n", 5, MSG_NOSIGNAL), 5);
  for (int i = 0; i < 6; ++i) {
    const int fd = connectIdle(socketPath());
    ASSERT_GE(fd, 0) << "connection " << i;
    m_idle.push_back(fd);
  }
  EXPECT_TRUE(spinFor(2000, [this] { return m_shown == 1; }));
  char answer[4] = {};
  EXPECT_EQ(::recv(asking, answer, 3, 0), 3);
  EXPECT_STREQ(answer, "ok\n");
  ::close(asking);
}

TEST_F(SingleInstanceSocket, AFullDescriptorTableRestsTheListener) {
  // Waits in the listener's queue with its request sent.
  const int waiting = connectIdle(socketPath());
  ASSERT_GE(waiting, 0);
  ASSERT_EQ(::send(waiting, "show\n", 5, MSG_NOSIGNAL), 5);

  // UBSan checks the type of a call on an object through a pipe the first time it meets the
  // type, and with no descriptor left it would find none; it meets the listener's here.
  {
    QSocketNotifier seen(waiting, QSocketNotifier::Read);
    seen.setEnabled(false);
  }

  // No descriptor left for the program: the limit just above what is open, the rest taken.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  int highest = 0;
  for (int fd = 0; fd < 4096; ++fd)
    if (::fcntl(fd, F_GETFD) != -1)
      highest = fd;
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(nothing, 0);
  rlimit low = before;
  low.rlim_cur = static_cast<rlim_t>(std::max(highest, nothing) + 8);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken{nothing};
  for (int fd; (fd = ::fcntl(nothing, F_DUPFD_CLOEXEC, 0)) >= 0;)
    taken.push_back(fd);
  const int why = errno;

  acceptCalls = 0;
  spinFor(1000, [] { return false; });
  const int tries = acceptCalls;

  for (int fd : taken)
    ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_EQ(why, EMFILE);
  // A listener that asked again at once would have asked thousands of times in that second.
  EXPECT_GE(tries, 1) << "the waiting connection was never tried";
  EXPECT_LE(tries, 20) << "accept was tried " << tries << " times in a second";
  EXPECT_EQ(m_shown, 0) << "answered with no descriptor to answer on";

  // With room again the waiting request is answered, and later starts are too.
  EXPECT_TRUE(spinFor(3000, [this] { return m_shown == 1; }));
  char answer[4] = {};
  EXPECT_EQ(::recv(waiting, answer, 3, 0), 3);
  EXPECT_STREQ(answer, "ok\n");
  ::close(waiting);
  EXPECT_EQ(secondStart(), 0);
  EXPECT_EQ(m_shown, 2);
}

} // namespace
} // namespace xiaoshi::test

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
