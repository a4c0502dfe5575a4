// Sets the system clock through org.freedesktop.timedate1 on the system bus.
#include "platform/linux/timedated_clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ctime>

namespace xiaoshi {

namespace {

// The wall clock's fields counted as if they were UTC.
std::optional<std::int64_t> wallSeconds(const DateTime& when) {
  using namespace std::chrono;
  const year_month_day date{year(when.year), month(static_cast<unsigned>(when.month)),
                            day(static_cast<unsigned>(when.day))};
  if (!date.ok() || when.hour < 0 || when.hour > 23 || when.minute < 0 || when.minute > 59 ||
      when.second < 0 || when.second > 59 || when.microsecond < 0 || when.microsecond > 999999)
    return std::nullopt;
  const sys_seconds instant =
      sys_days(date) + hours(when.hour) + minutes(when.minute) + seconds(when.second);
  return instant.time_since_epoch().count();
}

// The local zone's offset from UTC at an instant, in seconds.
std::optional<std::int64_t> offsetAt(std::int64_t utcSeconds) {
  const auto instant = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  if (!localtime_r(&instant, &local))
    return std::nullopt;
  return static_cast<std::int64_t>(local.tm_gmtoff);
}

// The kind of a refusal by its D-Bus error name; the name itself is the developer's text.
Error refusal(const QString& name) {
  static const QStringList denied = {
      QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
      QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
      QStringLiteral("org.freedesktop.DBus.Error.AuthFailed"),
      QStringLiteral("org.freedesktop.PolicyKit1.Error.NotAuthorized"),
      QStringLiteral("System.Error.EPERM"),
      QStringLiteral("System.Error.EACCES"),
  };
  static const QStringList unavailable = {
      QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
      QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
      QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
      QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
      QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
  };
  const std::string text = "timedated refused SetTime: " + name.toStdString();
  if (denied.contains(name) || name.endsWith(QStringLiteral(".PermissionDenied")))
    return makeError(ErrorKind::Denied, text);
  if (name == QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"))
    return makeError(ErrorKind::Busy, text);
  // A service that cannot be started is as good as absent.
  if (unavailable.contains(name) ||
      name.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn.")))
    return makeError(ErrorKind::Unavailable, text);
  return makeError(ErrorKind::Failed, text);
}

} // namespace

std::optional<std::int64_t> localToUtcMicroseconds(const DateTime& when) {
  const auto wall = wallSeconds(when);
  if (!wall)
    return std::nullopt;
  // Follows changes of TZ, as the C library only reads it when asked to.
  tzset();
  // A day either side is well clear of any change of offset near the time.
  const auto before = offsetAt(*wall - 86400);
  const auto after = offsetAt(*wall + 86400);
  if (!before || !after)
    return std::nullopt;
  const std::int64_t early = *wall - std::max(*before, *after);
  const std::int64_t late = *wall - std::min(*before, *after);
  auto fits = [&](std::int64_t candidate) {
    const auto offset = offsetAt(candidate);
    return offset && candidate + *offset == *wall;
  };
  std::int64_t utc = *wall - *before; // skipped by a change: the offset before it
  if (fits(early))
    utc = early;
  else if (fits(late))
    utc = late;
  return utc * 1000000 + when.microsecond;
}

Status TimedatedClock::setLocalDateTime(const DateTime& when) {
  const auto usec = localToUtcMicroseconds(when);
  if (!usec)
    return makeError(ErrorKind::Failed, "the local time has no instant in this time zone");
  // A connection of its own for each call: the shared one never comes back
  // once the bus daemon has restarted, and a calibration is rare.
  const QString name = QStringLiteral("xiaoshi-timedated");
  QDBusMessage reply;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    if (bus.isConnected()) {
      QDBusMessage call = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
          QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
      // An absolute time, and polkit may ask the user for a password.
      call << static_cast<qlonglong>(*usec) << false << true;
      call.setInteractiveAuthorizationAllowed(true);
      // Blocks without running the event loop, so no tick moves the display
      // clock between the write and the confirmation that reads it.
      reply = bus.call(call, QDBus::Block, static_cast<int>(m_callTimeout.count()));
    }
  }
  QDBusConnection::disconnectFromBus(name);
  if (reply.type() == QDBusMessage::ReplyMessage)
    return {};
  if (reply.type() != QDBusMessage::ErrorMessage)
    return makeError(ErrorKind::Unavailable, "no answer from timedated on the system bus");
  return refusal(reply.errorName());
}

} // namespace xiaoshi
