// Sets the system clock through org.freedesktop.timedate1 on the system bus.
#include "backends/linux/timedated_clock.h"

#include <dbus/dbus.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "backends/linux/dbus_connection.h"

namespace xiaoshi {

namespace {

constexpr const char* Service = "org.freedesktop.timedate1";
constexpr const char* ObjectPath = "/org/freedesktop/timedate1";

std::int64_t microsecondsOf(clockid_t clock) {
  timespec ts{};
  // Both clocks used here exist on every kernel this runs on.
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Error names, by what they say about the call. Each is looked at only once
// the call has gone out; a failure before that is Unavailable.
constexpr std::array<std::string_view, 6> DeniedNames = {
    "org.freedesktop.DBus.Error.AccessDenied",
    "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
    "org.freedesktop.DBus.Error.AuthFailed",
    "org.freedesktop.PolicyKit1.Error.NotAuthorized",
    "System.Error.EPERM",
    "System.Error.EACCES",
};
// The bus answers these when no service took the call, or the service has no
// such method: nothing was done. systemd's names come through the bus when it
// cannot start the service (masked, not installed).
constexpr std::array<std::string_view, 7> AbsentNames = {
    "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
    "org.freedesktop.DBus.Error.UnknownObject",  "org.freedesktop.DBus.Error.UnknownInterface",
    "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.systemd1.NoSuchUnit",
    "org.freedesktop.systemd1.UnitMasked",
};
// The call went out and the wait ended without the service's answer: the bus
// saw the service leave, the time ran out or the connection was lost. The
// service may still act on it.
constexpr std::array<std::string_view, 4> UnansweredNames = {
    "org.freedesktop.DBus.Error.NoReply",
    "org.freedesktop.DBus.Error.Timeout",
    "org.freedesktop.DBus.Error.TimedOut",
    "org.freedesktop.DBus.Error.Disconnected",
};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The kind of an error answer to SetTime; the name itself is the developer's
// text. fromService: sent by the service itself, not by the bus or libdbus.
Error answerError(std::string_view name, bool fromService) {
  const std::string text = "SetTime failed: " + std::string(name);
  if (among(DeniedNames, name) || name.ends_with(".PermissionDenied"))
    return makeError(ErrorKind::Denied, text);
  if (name == "org.freedesktop.timedate1.AutomaticTimeSyncEnabled")
    return makeError(ErrorKind::Busy, text);
  if (among(AbsentNames, name) || name.starts_with("org.freedesktop.DBus.Error.Spawn."))
    return makeError(ErrorKind::Unavailable, text);
  // The same names from the service are its own question to polkit timing
  // out; it has then finished with the call without setting anything.
  if (among(UnansweredNames, name) && !fromService)
    return makeError(ErrorKind::NoAnswer, text);
  return makeError(ErrorKind::Failed, text);
}

Status answerOf(DBusMessage* reply) {
  if (!reply)
    return makeError(ErrorKind::NoAnswer, "SetTime: no answer");
  switch (dbus_message_get_type(reply)) {
  case DBUS_MESSAGE_TYPE_METHOD_RETURN:
    return {};
  case DBUS_MESSAGE_TYPE_ERROR: {
    const char* name = dbus_message_get_error_name(reply);
    const char* sender = dbus_message_get_sender(reply);
    const bool fromService = sender && std::string_view(sender) != DBUS_SERVICE_DBUS;
    return answerError(name ? name : "", fromService);
  }
  default:
    return makeError(ErrorKind::NoAnswer, "SetTime: an answer of no known type");
  }
}

// What the waiting thread's event loop returns when it is woken by this
// file's own timer or the bus thread, and not by the application quitting.
constexpr int Woken = 0x5e7;

// One SetTime, shared by the thread that speaks to the bus and the thread
// that waits for it; the one that leaves last frees it.
struct Exchange {
  enum class Stage { Connecting, Sent, Answered, Abandoned };

  // Set before the bus thread starts and only read after.
  std::string address;
  std::int64_t targetUsec = 0;   // the UTC instant to set, as of handedAtUsec
  std::int64_t handedAtUsec = 0; // on the boot clock
  int connectTimeoutMs = 0;
  int callTimeoutMs = 0;

  std::mutex mutex;
  // The rest under the mutex.
  Stage stage = Stage::Connecting;
  std::int64_t sentAtUsec = 0; // on the boot clock
  Status answer;
  QEventLoop* waiter = nullptr; // woken at each change of stage
  bool counted = false;         // abandoned, its thread still alive

  void wake() {
    if (waiter)
      QMetaObject::invokeMethod(
          waiter, [loop = waiter] { loop->exit(Woken); }, Qt::QueuedConnection);
  }
  void settle(Status result) {
    if (stage == Stage::Abandoned)
      return;
    stage = Stage::Answered;
    answer = std::move(result);
    wake();
  }
};

// The correction as an offset from the system clock read just now: the
// instant handed over, moved on by the time since (the boot clock counts a
// suspend too), less the system clock. timedated adds it to its own clock
// once polkit has let the call through, so time at a password prompt or a
// stalled bus does not make the clock late.
std::optional<std::int64_t> offsetFromSystemClock(const Exchange& x) {
  const std::int64_t elapsed = microsecondsOf(CLOCK_BOOTTIME) - x.handedAtUsec;
  const std::int64_t system = microsecondsOf(CLOCK_REALTIME);
  std::int64_t target = 0;
  std::int64_t offset = 0;
  if (__builtin_add_overflow(x.targetUsec, elapsed, &target) ||
      __builtin_sub_overflow(target, system, &offset))
    return std::nullopt;
  return offset;
}

BusMessage setTimeCall(std::int64_t offsetUsec) {
  BusMessage call(dbus_message_new_method_call(Service, ObjectPath, Service, "SetTime"));
  if (!call)
    return call;
  const dbus_int64_t usec = offsetUsec;
  const dbus_bool_t relative = TRUE;
  const dbus_bool_t interactive = TRUE; // polkit may ask the user for a password
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_INT64, &usec, DBUS_TYPE_BOOLEAN, &relative,
                                DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID))
    return nullptr;
  dbus_message_set_allow_interactive_authorization(call.get(), TRUE);
  return call;
}

// The bus threads the waiter gave up on that are still alive: such a thread goes on until the
// bus lets it (a stopped daemon holds it and its socket for as long as it is stopped), so a
// later call is refused while one is left, and clicks leave at most one behind.
std::atomic<int> abandonedAlive{0};

// Counts an abandoned exchange's thread out when it ends.
struct Leaving {
  Exchange& x;
  ~Leaving() {
    std::lock_guard lock(x.mutex);
    if (x.counted)
      abandonedAlive.fetch_sub(1);
    x.counted = false;
  }
};

// The bus thread: connects, sends SetTime unless the waiter has given up by
// then, and waits for the answer. Blocking here is harmless: nothing else
// waits on this thread, and an abandoned one ends whenever the bus lets it.
void speak(std::shared_ptr<Exchange> x) {
  const Leaving leaving{*x};
  auto fail = [&x](std::string text) {
    std::lock_guard lock(x->mutex);
    x->settle(makeError(ErrorKind::Unavailable, std::move(text)));
  };
  BusError error;
  // A connection of its own for each call: a calibration is rare, and a bus
  // daemon that has restarted since is found again.
  const BusConnection bus = openPrivateBus(x->address, error);
  if (!bus)
    return fail(error.text("no connection to the system bus"));
  if (!sayHello(bus.get(), x->connectTimeoutMs, error))
    return fail(error.text("the system bus did not take the connection"));

  DBusPendingCall* sent = nullptr;
  {
    std::lock_guard lock(x->mutex);
    // Given up while connecting: the waiter has said nothing was sent.
    if (x->stage == Exchange::Stage::Abandoned)
      return;
    const std::optional<std::int64_t> offset = offsetFromSystemClock(*x);
    if (!offset)
      return x->settle(makeError(ErrorKind::Failed, "the offset from the system clock overflows"));
    BusMessage call = setTimeCall(*offset);
    // The bus thread's own bound, a little past the waiter's, only ends it.
    if (!call ||
        !dbus_connection_send_with_reply(bus.get(), call.get(), &sent, x->callTimeoutMs + 1000) ||
        !sent)
      return x->settle(makeError(ErrorKind::Unavailable, "SetTime could not be sent"));
    x->stage = Exchange::Stage::Sent;
    x->sentAtUsec = microsecondsOf(CLOCK_BOOTTIME);
    x->wake();
  }
  const BusPending pending(sent);
  dbus_pending_call_block(pending.get());
  const BusMessage reply(dbus_pending_call_steal_reply(pending.get()));
  const Status answer = answerOf(reply.get());
  std::lock_guard lock(x->mutex);
  x->settle(answer);
}

int boundedMs(std::chrono::milliseconds ms) {
  // Room for the bus thread's extra second.
  constexpr std::int64_t Most = std::numeric_limits<int>::max() - 1000;
  return static_cast<int>(std::clamp<std::int64_t>(ms.count(), 0, Most));
}
} // namespace

std::optional<std::int64_t> utcMicroseconds(const DateTime& utc) {
  if (!isCalendarDateTime(utc))
    return std::nullopt;
  return instantOf(utc).time_since_epoch().count();
}

Result<DateTime> TimedatedClock::utcNow() const {
  using namespace std::chrono;
  return dateTimeOf(sys_time<microseconds>(microseconds(microsecondsOf(CLOCK_REALTIME))));
}

Status TimedatedClock::setUtcDateTime(const DateTime& utc) {
  const auto usec = utcMicroseconds(utc);
  if (!usec)
    return makeError(ErrorKind::Failed, "the date and time name no instant");

  auto x = std::make_shared<Exchange>();
  x->targetUsec = *usec;
  x->handedAtUsec = microsecondsOf(CLOCK_BOOTTIME);
  x->address = systemBusAddress();
  x->connectTimeoutMs = boundedMs(m_connectTimeout);
  x->callTimeoutMs = boundedMs(m_callTimeout);

  // The window repaints, ticks and answers while the call is out; the core
  // keeps its handlers from running again meanwhile.
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(Woken); });
  x->waiter = &loop;
  if (abandonedAlive.load() > 0)
    return makeError(ErrorKind::StillWaiting, "an earlier SetTime still waits on the system bus");
  if (Status started = startBusThread([x] { speak(x); }); !started)
    return started;

  bool ending = false;
  for (;;) {
    {
      std::lock_guard lock(x->mutex);
      if (x->stage == Exchange::Stage::Answered) {
        x->waiter = nullptr;
        return std::move(x->answer);
      }
      const bool sent = x->stage == Exchange::Stage::Sent;
      const std::int64_t end = sent ? x->sentAtUsec + std::int64_t{x->callTimeoutMs} * 1000
                                    : x->handedAtUsec + std::int64_t{x->connectTimeoutMs} * 1000;
      const std::int64_t left = end - microsecondsOf(CLOCK_BOOTTIME);
      // Past the bound, or the application is ending: the bus thread goes on
      // alone and, if still connecting, sends nothing.
      if (left <= 0 || ending) {
        x->stage = Exchange::Stage::Abandoned;
        x->waiter = nullptr;
        x->counted = true;
        abandonedAlive.fetch_add(1);
        if (sent)
          return makeError(ErrorKind::NoAnswer, "SetTime went out and no answer came in time");
        return makeError(ErrorKind::Unavailable, "the system bus did not answer in time");
      }
      deadline.start(std::chrono::milliseconds((left + 999) / 1000));
    }
    // Anything else that ends the loop is the application quitting.
    if (loop.exec() != Woken)
      ending = true;
  }
}

} // namespace xiaoshi
