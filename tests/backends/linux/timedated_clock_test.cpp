// The system clock over D-Bus, against a mock timedated on a private bus of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/timedated_clock.h"

namespace xiaoshi {
namespace {

const QString Service = QStringLiteral("org.freedesktop.timedate1");
const QString ObjectPath = QStringLiteral("/org/freedesktop/timedate1");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// ---------------------------------------------------------------------------
// The instant is UTC: the desktop's zone, even one with daylight saving, changes nothing.

struct InstantCase {
  const char* name;
  DateTime utc;
  std::optional<std::int64_t> utcSeconds;
};

const InstantCase InstantCases[] = {
    {"Plain", {2026, 12, 18, 4, 34, 56}, 1797568496},
    {"WithMicroseconds", {2026, 12, 18, 4, 34, 56, 250000}, std::nullopt},
    // Hours that Berlin and New York skip or see twice are ordinary hours of UTC.
    {"BerlinGapHour", {2026, 3, 29, 2, 30, 0}, 1774751400},
    {"NewYorkOverlapHour", {2026, 11, 1, 1, 30, 0}, 1793496600},
    {"NoSuchDay", {2026, 2, 30, 12, 0, 0}, std::nullopt},
    {"NoSuchHour", {2026, 2, 3, 24, 0, 0}, std::nullopt},
};

void PrintTo(const InstantCase& c, std::ostream* out) {
  *out << c.name;
}

class UtcInstant : public ::testing::TestWithParam<InstantCase> {
protected:
  void TearDown() override { setenv("TZ", "Asia/Shanghai", 1); }
};

TEST_P(UtcInstant, WhateverTheZone) {
  const auto& c = GetParam();
  for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York", "Europe/Berlin"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    const auto usec = utcMicroseconds(c.utc);
    if (c.utcSeconds) {
      ASSERT_TRUE(usec.has_value());
      EXPECT_EQ(*usec, *c.utcSeconds * 1000000);
    } else if (c.utc.microsecond != 0) {
      ASSERT_TRUE(usec.has_value());
      EXPECT_EQ(*usec, 1797568496LL * 1000000 + c.utc.microsecond);
    } else {
      EXPECT_FALSE(usec.has_value());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Timedated, UtcInstant, ::testing::ValuesIn(InstantCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// A private bus, with the mock service started per test.

// The process's system bus: a dbus-daemon of the test's own at a fixed path
// in a private directory, set before anything can open a connection, so no
// test can reach the machine's own bus.
class PrivateSystemBus : public ::testing::Environment {
public:
  static void prepare() {
    s_dir = std::make_unique<QTemporaryDir>();
    s_address = QStringLiteral("unix:path=") + s_dir->filePath(QStringLiteral("system_bus_socket"));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_address.toUtf8());
  }

  void SetUp() override { ASSERT_TRUE(start()); }
  void TearDown() override {
    stop();
    s_dir.reset();
  }

  static bool start() {
    if (s_daemon)
      return true;
    if (!s_dir || !s_dir->isValid())
      return false;
    const QString config = s_dir->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
      return false;
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>system</type><listen>%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(s_address)
                   .toUtf8());
    file.close();
    s_daemon = std::make_unique<QProcess>();
    s_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
    if (!s_daemon->waitForStarted(5000))
      return false;
    // It prints its address once it listens.
    QDeadlineTimer deadline(10000);
    while (!s_daemon->canReadLine() && !deadline.hasExpired())
      s_daemon->waitForReadyRead(100);
    return s_daemon->canReadLine();
  }

  static void stop() {
    if (!s_daemon)
      return;
    ++s_generation;
    s_daemon->terminate();
    s_daemon->waitForFinished(5000);
    s_daemon.reset();
  }

  static inline std::unique_ptr<QTemporaryDir> s_dir;
  static inline std::unique_ptr<QProcess> s_daemon;
  static inline QString s_address;
  static inline int s_generation = 0;
};

class PrivateBus : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PrivateSystemBus::start()) << "the private bus did not start";
  }
  void TearDown() override { stopMock(); }

  // Starts python3-dbusmock's timedated template; NTP as given.
  void startMock(bool ntp) {
    m_mock = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), PrivateSystemBus::s_address);
    m_mock->setProcessEnvironment(environment);
    m_mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock->start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                   QStringLiteral("--template"), QStringLiteral("timedated"),
                   QStringLiteral("--parameters"),
                   ntp ? QStringLiteral("{\"NTP\": true}") : QStringLiteral("{\"NTP\": false}")});
    ASSERT_TRUE(m_mock->waitForStarted(5000));
    QDBusConnectionInterface* names = bus().interface();
    ASSERT_NE(names, nullptr);
    QDeadlineTimer deadline(15000);
    while (!names->isServiceRegistered(Service) && !deadline.hasExpired())
      QThread::msleep(50);
    ASSERT_TRUE(names->isServiceRegistered(Service)) << "the mock did not come up";
    // Like the real service, refuse while automatic synchronisation is on.
    addSetTime("if self.Get('org.freedesktop.timedate1', 'NTP'):\n"
               "    raise dbus.exceptions.DBusException('Automatic time synchronization is "
               "enabled', name='org.freedesktop.timedate1.AutomaticTimeSyncEnabled')\n");
  }

  // The test's own connection, made anew after the bus restarts.
  QDBusConnection bus() {
    const QString name = QStringLiteral("test-") + QString::number(PrivateSystemBus::s_generation);
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
  }

  void stopMock() {
    if (!m_mock)
      return;
    m_mock->terminate();
    m_mock->waitForFinished(5000);
    m_mock.reset();
  }

  QDBusMessage callMock(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, MockInterface, method);
    call.setArguments(arguments);
    return bus().call(call, QDBus::Block, 5000);
  }

  void addSetTime(const QString& code) {
    const QDBusMessage reply =
        callMock(QStringLiteral("AddMethod"),
                 {Service, QStringLiteral("SetTime"), QStringLiteral("xbb"), QString(), code});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  void raiseFromSetTime(const char* errorName) {
    addSetTime(QStringLiteral("raise dbus.exceptions.DBusException('refused', name='%1')")
                   .arg(QString::fromUtf8(errorName)));
  }

  // The arguments of every SetTime the mock has seen, in order.
  std::vector<QVariantList> setTimeCalls() {
    const QDBusMessage reply =
        callMock(QStringLiteral("GetMethodCalls"), {QStringLiteral("SetTime")});
    std::vector<QVariantList> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      ADD_FAILURE() << "GetMethodCalls failed: " << reply.errorMessage().toStdString();
      return calls;
    }
    const QDBusArgument log = reply.arguments().at(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
      quint64 timestamp = 0;
      QVariantList arguments;
      log.beginStructure();
      log >> timestamp;
      log.beginArray();
      while (!log.atEnd()) {
        QDBusVariant value;
        log >> value;
        arguments << value.variant();
      }
      log.endArray();
      log.endStructure();
      calls.push_back(arguments);
    }
    log.endArray();
    return calls;
  }

  std::unique_ptr<QProcess> m_mock;
};

// Microseconds since the epoch on the system clock.
std::int64_t systemClockUsec() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

constexpr std::int64_t ServedUsec = 1797568496LL * 1000000; // 2026-12-18 04:34:56 UTC

// Counts the turns of the event loop's timers while a call is out: a wait
// that blocks the thread counts none.
class LoopWatch {
public:
  LoopWatch() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
    m_timer.start(50);
  }
  int ticks() const { return m_ticks; }

private:
  QTimer m_timer;
  int m_ticks = 0;
};

// One SetTime, timed on the system clock: the offset a true correction
// sends lies between target - after and target - before.
struct TimedCall {
  Status status;
  std::int64_t before = 0;
  std::int64_t after = 0;
};

TimedCall timedCall(TimedatedClock& clock, const DateTime& when) {
  TimedCall call;
  call.before = systemClockUsec();
  call.status = clock.setUtcDateTime(when);
  call.after = systemClockUsec();
  return call;
}

TEST_F(PrivateBus, SetTimeGetsTheOffsetFromTheSystemClockRelativeAndInteractive) {
  startMock(false);
  TimedatedClock clock;
  // The desktop's zone is not the service's: the UTC instant goes out as it is.
  setenv("TZ", "America/New_York", 1);
  const TimedCall first = timedCall(clock, {2026, 12, 18, 4, 34, 56});
  setenv("TZ", "Asia/Shanghai", 1);
  ASSERT_TRUE(first.status.ok()) << first.status.error().message;
  const TimedCall second = timedCall(clock, {2026, 12, 18, 16, 0, 1, 250000});
  ASSERT_TRUE(second.status.ok()) << second.status.error().message;
  const auto calls = setTimeCalls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].size(), 3);
  const std::int64_t offset = calls[0][0].toLongLong();
  EXPECT_GE(offset, ServedUsec - first.after);
  EXPECT_LE(offset, ServedUsec - first.before);
  EXPECT_EQ(calls[0][1].toBool(), true) << "relative: timedated adds it once polkit agrees";
  EXPECT_EQ(calls[0][2].toBool(), true) << "polkit may ask";
  const std::int64_t later = ServedUsec + (11 * 3600 + 25 * 60 + 5) * 1000000LL + 250000;
  EXPECT_GE(calls[1][0].toLongLong(), later - second.after);
  EXPECT_LE(calls[1][0].toLongLong(), later - second.before);
}

struct RefusalCase {
  const char* name;
  const char* errorName; // raised by SetTime; null: automatic synchronisation is on
  ErrorKind kind;
};

const RefusalCase Refusals[] = {
    {"AccessDenied", "org.freedesktop.DBus.Error.AccessDenied", ErrorKind::Denied},
    {"InteractiveAuthorizationRequired",
     "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", ErrorKind::Denied},
    {"PermissionDenied", "org.freedesktop.DBus.Error.PermissionDenied", ErrorKind::Denied},
    {"AutomaticTimeSyncEnabled", nullptr, ErrorKind::Busy},
    {"OtherError", "org.freedesktop.DBus.Error.Failed", ErrorKind::Failed},
    // timedated's answer to a time it will not take (an offset that overflows, say).
    {"InvalidArgs", "org.freedesktop.DBus.Error.InvalidArgs", ErrorKind::Failed},
    // From the service itself, its own question to polkit timed out: it did nothing.
    {"ServiceOwnNoReply", "org.freedesktop.DBus.Error.NoReply", ErrorKind::Failed},
    {"ServiceOwnTimeout", "org.freedesktop.DBus.Error.Timeout", ErrorKind::Failed},
    // What the bus relays when systemd cannot start the service.
    {"UnitMasked", "org.freedesktop.systemd1.UnitMasked", ErrorKind::Unavailable},
    {"UnknownMethod", "org.freedesktop.DBus.Error.UnknownMethod", ErrorKind::Unavailable},
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class Refusal : public PrivateBus, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, MapsToAKindWithAMessage) {
  const auto& c = GetParam();
  startMock(c.errorName == nullptr);
  if (c.errorName)
    raiseFromSetTime(c.errorName);
  TimedatedClock clock;
  const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, c.kind);
  EXPECT_FALSE(status.error().message.empty());
  EXPECT_EQ(setTimeCalls().size(), 1u) << "asked once, not retried";
}

INSTANTIATE_TEST_SUITE_P(Timedated, Refusal, ::testing::ValuesIn(Refusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PrivateBus, NoBusAtAllIsUnavailableAndABusThatComesBackIsUsed) {
  PrivateSystemBus::stop();
  TimedatedClock clock;
  const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::Unavailable);
  EXPECT_FALSE(status.error().message.empty());
  ASSERT_TRUE(PrivateSystemBus::start());
  startMock(false);
  EXPECT_TRUE(clock.setUtcDateTime({2026, 12, 18, 4, 34, 56}).ok());
  EXPECT_EQ(setTimeCalls().size(), 1u);
}

TEST_F(PrivateBus, NoServiceIsUnavailable) {
  TimedatedClock clock;
  const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::Unavailable);
}

// Sends a signal to the private bus daemon; SIGCONT on leaving, whatever happens.
class DaemonSignal {
public:
  explicit DaemonSignal(int signal)
      : m_pid(static_cast<pid_t>(PrivateSystemBus::s_daemon->processId())) {
    ::kill(m_pid, signal);
  }
  ~DaemonSignal() { resume(); }
  DaemonSignal(const DaemonSignal&) = delete;
  DaemonSignal& operator=(const DaemonSignal&) = delete;
  void resume() {
    if (m_pid > 0)
      ::kill(m_pid, SIGCONT);
    m_pid = 0;
  }

private:
  pid_t m_pid;
};

TEST_F(PrivateBus, AServiceThatNeverAnswersIsNoAnswerAfterTheTimeoutAndTheLoopRuns) {
  startMock(false);
  addSetTime(QStringLiteral("import time\ntime.sleep(3)\n"));
  TimedatedClock clock(std::chrono::milliseconds(800));
  const LoopWatch watch;
  const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::NoAnswer) << "the call went out: not a refusal";
  EXPECT_GE(watch.ticks(), 5) << "the event loop did not run while the call was out";
}

TEST_F(PrivateBus, AServiceThatLeavesAfterTheCallWentOutIsNoAnswer) {
  startMock(false);
  addSetTime(QStringLiteral("import os\nos._exit(0)\n"));
  TimedatedClock clock;
  const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::NoAnswer) << status.error().message;
}

// The mock's SetTime makes a file when the call reaches it, then takes its time.
struct ReachedMarker {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("reached"));
  QString code(int sleepSeconds) const {
    return QStringLiteral("open('%1', 'w').close()\nimport time\ntime.sleep(%2)\n")
        .arg(path)
        .arg(sleepSeconds);
  }
  bool reached() const { return QFile::exists(path); }
};

TEST_F(PrivateBus, TheBusDaemonGoneAfterTheCallWentOutIsNoAnswer) {
  startMock(false);
  const ReachedMarker marker;
  addSetTime(marker.code(5));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (marker.reached()) {
      poll.stop();
      PrivateSystemBus::stop();
    }
  });
  poll.start(20);
  TimedatedClock clock;
  const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
  ASSERT_TRUE(marker.reached());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::NoAnswer) << status.error().message;
}

TEST_F(PrivateBus, AStalledBusDaemonIsUnavailableAndNothingIsSentOnceItResumes) {
  startMock(false);
  {
    DaemonSignal stopped(SIGSTOP);
    TimedatedClock clock(TimedatedClock::DefaultCallTimeout, std::chrono::milliseconds(1000));
    const LoopWatch watch;
    const Status status = clock.setUtcDateTime({2026, 12, 18, 4, 34, 56});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::Unavailable) << status.error().message;
    EXPECT_GE(watch.ticks(), 5) << "the event loop did not run while connecting";
  }
  // The abandoned connection completes now; its call must never go out.
  QDeadlineTimer settle(1500);
  while (!settle.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(setTimeCalls().size(), 0u);
}

TEST_F(PrivateBus, ABusDaemonResumedWhileConnectingSetsTheTimeTheCallWasFor) {
  startMock(false);
  DaemonSignal stopped(SIGSTOP);
  // Resumed from the event loop, which must be running meanwhile.
  QTimer::singleShot(1500, [&stopped] { stopped.resume(); });
  TimedatedClock clock;
  const TimedCall call = timedCall(clock, {2026, 12, 18, 4, 34, 56});
  ASSERT_TRUE(call.status.ok()) << call.status.error().message;
  ASSERT_GE(call.after - call.before, 1500000) << "the call did not wait for the bus";
  const auto calls = setTimeCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The offset is the one of the moment the instant was handed over: the
  // time the bus stood still does not make the clock late.
  const std::int64_t offset = calls[0][0].toLongLong();
  EXPECT_GE(offset, ServedUsec - call.before - 200000);
  EXPECT_LE(offset, ServedUsec - call.before);
  EXPECT_EQ(calls[0][1].toBool(), true);
}

TEST_F(PrivateBus, TheApplicationQuittingWhileTheCallIsOutEndsTheWait) {
  startMock(false);
  const ReachedMarker marker;
  addSetTime(marker.code(5));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (marker.reached()) {
      poll.stop();
      QCoreApplication::exit(0);
    }
  });
  poll.start(20);
  TimedatedClock clock;
  const TimedCall call = timedCall(clock, {2026, 12, 18, 4, 34, 56});
  ASSERT_FALSE(call.status.ok());
  EXPECT_EQ(call.status.error().kind, ErrorKind::NoAnswer);
  EXPECT_LT(call.after - call.before, 4000000) << "waited for the service past the quit";
  // The application's loop clears the quit for the tests after this one.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

} // namespace
} // namespace xiaoshi

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Shanghai", 1);
  QCoreApplication application(argc, argv);
  // Before anything can open a bus connection.
  xiaoshi::PrivateSystemBus::prepare();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new xiaoshi::PrivateSystemBus);
  return RUN_ALL_TESTS();
}
