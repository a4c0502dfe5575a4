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

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/timedated_clock.h"

namespace xiaoshi {
namespace {

// Checks zone conversion by localToUtcMicroseconds and then what TimedatedClock sends over D-Bus
// and how it reports failures. main() sets TZ and the bus address first, and a global environment
// then starts a dbus-daemon that the tests share. Tests that need a service start a Python mock on
// that bus, replace its SetTime body where they want a refusal or a delay, let the clock call it,
// and read the mock's call log back through the fixture's own connection. TZ, the daemon and the
// generation counter are process-wide state, so a test that changes them must leave them usable
// for the next.
const QString Service = QStringLiteral("org.freedesktop.timedate1");
const QString ObjectPath = QStringLiteral("/org/freedesktop/timedate1");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// ---------------------------------------------------------------------------
// Local time to UTC, by the zone in TZ.

struct ZoneCase {
  const char* name;
  const char* zone;
  DateTime local;
  // No value means the local time does not exist on any calendar or clock, and the conversion must
  // return nothing.
  std::optional<std::int64_t> utcSeconds;
};

// The first two rows share one wall time: Shanghai is 8 hours ahead, so its result is 28800 s
// smaller than UTC's. BerlinGap takes 02:30 at +1, giving 01:30 UTC; BerlinOverlap takes 02:30 at
// +2, giving 00:30 UTC.
const ZoneCase ZoneCases[] = {
    {"Shanghai", "Asia/Shanghai", {2026, 12, 18, 12, 34, 56}, 1797568496},
    {"Utc", "UTC", {2026, 12, 18, 12, 34, 56}, 1797597296},
    {"BerlinWinter", "Europe/Berlin", {2026, 1, 15, 12, 0, 0}, 1768474800},
    {"BerlinSummer", "Europe/Berlin", {2026, 7, 15, 12, 0, 0}, 1784109600},
    // Skipped when the clocks go forward: read with the offset before the change.
    {"BerlinGap", "Europe/Berlin", {2026, 3, 29, 2, 30, 0}, 1774747800},
    // Twice when the clocks go back: the earlier of the two.
    {"BerlinOverlap", "Europe/Berlin", {2026, 10, 25, 2, 30, 0}, 1792888200},
    {"NewYorkGap", "America/New_York", {2026, 3, 8, 2, 30, 0}, 1772955000},
    {"NewYorkOverlap", "America/New_York", {2026, 11, 1, 1, 30, 0}, 1793511000},
    {"NoSuchDay", "Asia/Shanghai", {2026, 2, 30, 12, 0, 0}, std::nullopt},
    {"NoSuchHour", "Asia/Shanghai", {2026, 2, 3, 24, 0, 0}, std::nullopt},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ZoneCase; without it a failing case is printed as raw bytes.
void PrintTo(const ZoneCase& c, std::ostream* out) {
  *out << c.name;
}

class LocalToUtc : public ::testing::TestWithParam<ZoneCase> {
protected:
  // Puts back the zone main() chose, because the SetTime test later in this process expects UTC+8.
  void TearDown() override { setenv("TZ", "Asia/Shanghai", 1); }
};

TEST_P(LocalToUtc, ByTheSystemZone) {
  const auto& c = GetParam();
  setenv("TZ", c.zone, 1);
  const auto usec = localToUtcMicroseconds(c.local);
  if (c.utcSeconds) {
    ASSERT_TRUE(usec.has_value());
    EXPECT_EQ(*usec, *c.utcSeconds * 1000000);
  } else {
    EXPECT_FALSE(usec.has_value());
  }
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which limits what
// a case's name may hold.
INSTANTIATE_TEST_SUITE_P(Timedated, LocalToUtc, ::testing::ValuesIn(ZoneCases),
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
    // The path stays the same for the whole run, so a daemon started again after stop() is reached
    // at the address already in the environment.
    s_address = QStringLiteral("unix:path=") + s_dir->filePath(QStringLiteral("system_bus_socket"));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_address.toUtf8());
  }

  void SetUp() override { ASSERT_TRUE(start()); }
  void TearDown() override {
    // The daemon goes first, since its socket and configuration lie in the directory removed next.
    stop();
    s_dir.reset();
  }

  static bool start() {
    // The global set-up, every PrivateBus set-up and the restart test all call start(); while
    // s_daemon is set they share that process, and a new one is launched only after stop() has
    // cleared it.
    if (s_daemon)
      return true;
    if (!s_dir || !s_dir->isValid())
      return false;
    const QString config = s_dir->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
      return false;
    // The open policy lets the mock own the timedate1 name and lets the tests call it. No service
    // directories are listed, so the bus cannot start a service by itself when a name has no
    // owner.
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>system</type><listen>%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(s_address)
                   .toUtf8());
    // Closing flushes the buffered text, which must be on disk before the daemon reads it.
    file.close();
    s_daemon = std::make_unique<QProcess>();
    // With --nofork the daemon remains this QProcess's own child, so terminate() in stop() reaches
    // it; the address goes to standard output, where the loop below waits for it.
    s_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
    if (!s_daemon->waitForStarted(5000))
      return false;
    // It prints its address once it listens.
    QDeadlineTimer deadline(10000);
    while (!s_daemon->canReadLine() && !deadline.hasExpired())
      s_daemon->waitForReadyRead(100);
    // The line is left unread in the buffer; its presence alone is the sign of readiness, and a
    // timeout gives false.
    return s_daemon->canReadLine();
  }

  static void stop() {
    if (!s_daemon)
      return;
    // Makes bus() use a new connection name, as Qt would otherwise hand back the old connection to
    // the daemon that is ending.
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
  // Only the mock ends with the test, not the bus. NoServiceIsUnavailable relies on no earlier
  // mock still owning the name.
  void TearDown() override { stopMock(); }

  // Starts python3-dbusmock's timedated template; NTP as given.
  void startMock(bool ntp) {
    m_mock = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), PrivateSystemBus::s_address);
    m_mock->setProcessEnvironment(environment);
    // Lets Python's error output through to the test's own, so a mock that fails to start shows
    // its traceback.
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
    // A started process does not yet own its bus name, so ask every 50 ms, for up to 15 s, before
    // the first call to it.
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
    // connectToBus() returns the existing connection when the name is known, so repeated calls are
    // cheap: "test-0" at first, "test-1" after one stop().
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
  }

  void stopMock() {
    if (!m_mock)
      return;
    m_mock->terminate();
    m_mock->waitForFinished(5000);
    m_mock.reset();
  }

  // Talks to the mock's control interface on the same service and object as the clock's calls. A
  // failure comes back as an error message, so callers check the reply's type.
  QDBusMessage callMock(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, MockInterface, method);
    call.setArguments(arguments);
    return bus().call(call, QDBus::Block, 5000);
  }

  void addSetTime(const QString& code) {
    // "xbb" is SetTime's input signature: a 64-bit integer and two booleans. A later call replaces
    // the body set by an earlier one, which raiseFromSetTime() and the timeout test depend on,
    // since startMock() has already installed one.
    const QDBusMessage reply =
        callMock(QStringLiteral("AddMethod"),
                 {Service, QStringLiteral("SetTime"), QStringLiteral("xbb"), QString(), code});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  // The name is pasted into a quoted Python string, so it must contain no single quote.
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
      // ASSERT_ macros need a void function, so this records the failure and returns an empty
      // list, which also fails the callers' size checks.
      ADD_FAILURE() << "GetMethodCalls failed: " << reply.errorMessage().toStdString();
      return calls;
    }
    // The reply is an array of structures, each a timestamp and an array of variants. The const
    // matters: QDBusArgument's const overloads of beginStructure() and its like read, the others
    // write.
    const QDBusArgument log = reply.arguments().at(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
      quint64 timestamp = 0;
      QVariantList arguments;
      log.beginStructure();
      // The timestamp is not used, but reading is sequential, so it must be taken before the
      // arguments can be reached.
      log >> timestamp;
      log.beginArray();
      // atEnd() speaks of the innermost open container: here one call's arguments, in the outer
      // loop the whole log.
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

TEST_F(PrivateBus, SetTimeGetsMicrosecondsSinceTheEpochAbsoluteAndInteractive) {
  startMock(false);
  TimedatedClock clock;
  ASSERT_TRUE(clock.setLocalDateTime({2026, 12, 18, 12, 34, 56}).ok());
  ASSERT_TRUE(clock.setLocalDateTime({2026, 12, 19, 0, 0, 1}).ok());
  const auto calls = setTimeCalls();
  // Fatal checks, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].size(), 3);
  EXPECT_EQ(calls[0][0].toLongLong(), 1797568496LL * 1000000) << "Asia/Shanghai, UTC+8";
  EXPECT_EQ(calls[0][1].toBool(), false) << "absolute, not relative";
  EXPECT_EQ(calls[0][2].toBool(), true) << "polkit may ask";
  // From 12:34:56 to 00:00:01 the next day is 11 h 25 min 5 s, or 41105 s, so this also covers a
  // change of date.
  EXPECT_EQ(calls[1][0].toLongLong(), (1797568496LL + 11 * 3600 + 25 * 60 + 5) * 1000000);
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
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

// Adds the parameter through WithParamInterface because PrivateBus already derives from Test;
// TestWithParam would bring in a second Test base.
class Refusal : public PrivateBus, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, MapsToAKindWithAMessage) {
  const auto& c = GetParam();
  // The null case turns NTP on and keeps the body startMock() installed, which then raises
  // AutomaticTimeSyncEnabled. The other cases run with NTP off and swap in a body that raises
  // their own error.
  startMock(c.errorName == nullptr);
  if (c.errorName)
    raiseFromSetTime(c.errorName);
  TimedatedClock clock;
  const Status status = clock.setLocalDateTime({2026, 12, 18, 12, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, c.kind);
  EXPECT_FALSE(status.error().message.empty());
  EXPECT_EQ(setTimeCalls().size(), 1u) << "asked once, not retried";
}

INSTANTIATE_TEST_SUITE_P(Timedated, Refusal, ::testing::ValuesIn(Refusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PrivateBus, NoBusAtAllIsUnavailableAndABusThatComesBackIsUsed) {
  PrivateSystemBus::stop();
  // Built while no bus exists and used again after the restart, so the clock must recover from a
  // failed connection without being recreated.
  TimedatedClock clock;
  const Status status = clock.setLocalDateTime({2026, 12, 18, 12, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::Unavailable);
  EXPECT_FALSE(status.error().message.empty());
  ASSERT_TRUE(PrivateSystemBus::start());
  startMock(false);
  EXPECT_TRUE(clock.setLocalDateTime({2026, 12, 18, 12, 34, 56}).ok());
  // The mock started after the failed attempt, so its log holds only the second one.
  EXPECT_EQ(setTimeCalls().size(), 1u);
}

TEST_F(PrivateBus, NoServiceIsUnavailable) {
  TimedatedClock clock;
  const Status status = clock.setLocalDateTime({2026, 12, 18, 12, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::Unavailable);
}

TEST_F(PrivateBus, AServiceThatNeverAnswersIsUnavailableAfterTheTimeout) {
  startMock(false);
  addSetTime(QStringLiteral("import time\ntime.sleep(3)\n"));
  // The 500 ms limit is well below the mock's 3 s sleep, so the call gives up before any reply can
  // come.
  TimedatedClock clock(std::chrono::milliseconds(500));
  const Status status = clock.setLocalDateTime({2026, 12, 18, 12, 34, 56});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::Unavailable);
}

} // namespace
} // namespace xiaoshi

int main(int argc, char** argv) {
  // The default zone for the D-Bus tests, and the value LocalToUtc restores after each case.
  setenv("TZ", "Asia/Shanghai", 1);
  QCoreApplication application(argc, argv);
  // Before anything can open a bus connection.
  xiaoshi::PrivateSystemBus::prepare();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new xiaoshi::PrivateSystemBus);
  // Runs the environment's SetUp() before the first test and its TearDown() after the last, all
  // while the application object is still alive.
  return RUN_ALL_TESTS();
}
