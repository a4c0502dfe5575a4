// The libdbus connection helper: which bus it finds, and a hello that holds up no other
// connection of the process, on private dbus-daemons of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backends/linux/dbus_connection.h"

extern char** environ;

namespace xiaoshi {
namespace {

using namespace std::chrono_literals;

// A folder of the test's own, taken away with what is in it.
class TemporaryDir {
public:
  TemporaryDir() {
    char name[] = "/tmp/xiaoshi-dbus-XXXXXX";
    if (::mkdtemp(name))
      m_path = name;
  }
  ~TemporaryDir() {
    if (!m_path.empty())
      (void)std::system(("rm -rf '" + m_path + "'").c_str());
  }
  TemporaryDir(const TemporaryDir&) = delete;
  TemporaryDir& operator=(const TemporaryDir&) = delete;
  const std::string& path() const { return m_path; }

private:
  std::string m_path;
};

// An environment variable set (or unset) for one scope, and given back after it.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const char* value) : m_name(name) {
    if (const char* before = std::getenv(name))
      m_before = before;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedVariable() { m_before ? ::setenv(m_name, m_before->c_str(), 1) : ::unsetenv(m_name); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  const char* m_name;
  std::optional<std::string> m_before;
};

// A session dbus-daemon listening on a socket in DIR, ended with the test.
class PrivateDaemon {
public:
  PrivateDaemon(const std::string& dir, const std::string& name) {
    int out[2];
    if (::pipe(out) != 0)
      return;
    const std::string listen = "--address=unix:path=" + dir + "/" + name;
    const char* argv[] = {"dbus-daemon",  "--session",         "--nofork",
                          listen.c_str(), "--print-address=1", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv),
                       environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // It prints its address once it listens.
    pollfd ready{out[0], POLLIN, 0};
    char line[512] = {};
    if (m_pid > 0 && ::poll(&ready, 1, 10000) == 1) {
      const ssize_t got = ::read(out[0], line, sizeof line - 1);
      if (got > 0)
        m_address.assign(line, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (const auto end = m_address.find('\n'); end != std::string::npos)
      m_address.resize(end);
  }
  ~PrivateDaemon() {
    if (m_pid <= 0)
      return;
    ::kill(m_pid, SIGCONT);
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  PrivateDaemon(const PrivateDaemon&) = delete;
  PrivateDaemon& operator=(const PrivateDaemon&) = delete;

  const std::string& address() const { return m_address; }
  void stop() { ::kill(m_pid, SIGSTOP); }
  void resume() { ::kill(m_pid, SIGCONT); }

private:
  pid_t m_pid = -1;
  std::string m_address;
};

// Lets a stopped daemon go on when the test ends in any way, so its waiting threads end.
struct Resuming {
  PrivateDaemon& daemon;
  ~Resuming() { daemon.resume(); }
};

// A hello made by hand waits on a stalled daemon without the library's lock, so another
// connection of the process (Qt's, say) registers on its own bus meanwhile. Behind
// dbus_bus_register it would wait until the stalled daemon answered.
TEST(BusConnection, AHelloOnAStalledDaemonHoldsUpNoOtherRegistration) {
  TemporaryDir dir;
  ASSERT_FALSE(dir.path().empty());
  PrivateDaemon stalled(dir.path(), "stalled");
  PrivateDaemon answering(dir.path(), "answering");
  ASSERT_FALSE(stalled.address().empty()) << "the stalled bus did not start";
  ASSERT_FALSE(answering.address().empty()) << "the answering bus did not start";
  dbus_threads_init_default();
  stalled.stop();

  std::future<bool> greeted = std::async(std::launch::async, [&stalled] {
    BusError error;
    const BusConnection bus = openPrivateBus(stalled.address(), error);
    return bus && sayHello(bus.get(), DBUS_TIMEOUT_USE_DEFAULT, error);
  });
  std::future<bool> registered;
  const Resuming resuming{stalled};
  // The hello is on its way by then, and waits inside libdbus.
  EXPECT_EQ(greeted.wait_for(300ms), std::future_status::timeout);
  registered = std::async(std::launch::async, [&answering] {
    BusError error;
    const BusConnection bus = openPrivateBus(answering.address(), error);
    return bus && dbus_bus_register(bus.get(), error.get());
  });
  // The answering bus takes milliseconds; libdbus's own bound for the stalled hello is 25 s.
  ASSERT_EQ(registered.wait_for(10s), std::future_status::ready)
      << "a registration waited behind the stalled hello";
  EXPECT_TRUE(registered.get());
  EXPECT_EQ(greeted.wait_for(0s), std::future_status::timeout);

  // The daemon goes on and answers the hello that waited.
  stalled.resume();
  EXPECT_TRUE(greeted.get());
}

TEST(BusConnection, TheDisabledAddressFailsAtOnce) {
  BusError error;
  EXPECT_EQ(openPrivateBus(DisabledBusAddress, error), nullptr);
  EXPECT_TRUE(dbus_error_is_set(error.get()));
}

// Which session bus libdbus would find without launching one.
enum class RuntimeBus { None, Socket, File, NoDirectory };

struct SessionCase {
  const char* name;
  const char* variable; // DBUS_SESSION_BUS_ADDRESS; null: unset
  RuntimeBus runtime;   // what $XDG_RUNTIME_DIR/bus is
  bool runtimeFound;    // expect the runtime directory's bus, else VARIABLE or nothing
};

const SessionCase SessionCases[] = {
    {"TheVariableFirst", "unix:path=/nowhere/bus", RuntimeBus::Socket, false},
    {"TheRuntimeSocket", nullptr, RuntimeBus::Socket, true},
    {"AnEmptyVariableIsNone", "", RuntimeBus::Socket, true},
    {"AFileIsNoBus", nullptr, RuntimeBus::File, false},
    {"NoRuntimeBus", nullptr, RuntimeBus::None, false},
    {"NoRuntimeDirectory", nullptr, RuntimeBus::NoDirectory, false},
};

void PrintTo(const SessionCase& c, std::ostream* out) {
  *out << c.name;
}

class SessionAddress : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionAddress, IsFoundAsLibdbusFindsIt) {
  const SessionCase& c = GetParam();
  TemporaryDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string bus = dir.path() + "/bus";
  int socket = -1;
  if (c.runtime == RuntimeBus::Socket) {
    socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bus.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  } else if (c.runtime == RuntimeBus::File) {
    std::FILE* file = std::fopen(bus.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  const ScopedVariable runtime("XDG_RUNTIME_DIR",
                               c.runtime == RuntimeBus::NoDirectory ? nullptr : dir.path().c_str());
  const ScopedVariable variable("DBUS_SESSION_BUS_ADDRESS", c.variable);
  const std::string expected = c.runtimeFound ? "unix:path=" + bus : c.variable ? c.variable : "";
  EXPECT_EQ(sessionBusAddress(), expected);
  if (socket >= 0)
    ::close(socket);
}

INSTANTIATE_TEST_SUITE_P(BusAddress, SessionAddress, ::testing::ValuesIn(SessionCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BusAddress, TheSystemBusFromTheEnvironmentOrItsWellKnownSocket) {
  {
    const ScopedVariable variable("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/test/system");
    EXPECT_EQ(systemBusAddress(), "unix:path=/run/test/system");
  }
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    const ScopedVariable variable("DBUS_SYSTEM_BUS_ADDRESS", none);
    EXPECT_EQ(systemBusAddress(), "unix:path=/var/run/dbus/system_bus_socket");
  }
}

} // namespace
} // namespace xiaoshi
