// The program's presence on the session bus, spoken to with libdbus on a thread of its own.
#include "backends/linux/session_presence.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "backends/linux/dbus_connection.h"

namespace xiaoshi {

namespace {

// Keeps one private connection to the session bus on its own thread and answers the window's
// questions about it. start() makes the wake descriptor and the thread; run() connects, greets the
// bus, looks for the watcher and stays in serve() until the connection ends. The public methods do
// not touch the connection: they leave a request in Shared under the mutex, poke the thread and,
// where they need an answer, wait on the condition variable. Both handlers run on the bus thread.
constexpr char BusService[] = "org.freedesktop.DBus";
constexpr char BusPath[] = "/org/freedesktop/DBus";
constexpr char StatusNotifierWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char ApplicationInterface[] = "org.freedesktop.Application";
constexpr char Introspection[] = "<node><interface name=\"org.freedesktop.Application\">"
                                 "<method name=\"Activate\">"
                                 "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>"
                                 "</method></interface></node>";
// How long the thread waits for the bus to answer a call of its own; it holds up nothing else.
constexpr int CallMs = 5000;
// org.freedesktop.DBus.RequestName: the flag and the answer that mean "ours alone".
constexpr dbus_uint32_t DoNotQueue = 4;
constexpr dbus_uint32_t PrimaryOwner = 1;

} // namespace

// What the bus thread and the user-interface thread share; the thread keeps it alive.
struct SessionPresence::Shared {
  // These five are set before the thread starts and read by it without the lock, so they must not
  // change after start().
  std::string address;
  std::string name;
  std::string objectPath;
  std::function<void()> onActivate;
  std::function<void()> onWatcherGone;

  // Guards the fields from phase to pingsAnswered.
  mutable std::mutex mutex;
  std::condition_variable changed;
  // Leaves Waiting once and stays Answered even after the connection has ended: it tells that the
  // bus did answer, not that it still does.
  enum class Phase { Waiting, Answered, NoBus } phase = Phase::Waiting;
  bool watcher = false;
  bool claimWanted = false;
  bool owned = false;
  // Questions are numbered from 1; an answer to one settles those with lower numbers too.
  std::uint64_t pingsWanted = 0;
  std::uint64_t pingsAnswered = 0;
  // Wakes the thread from its wait on the bus's socket.
  int wake = -1;

  void run();
  void serve(DBusConnection* connection);
  void claim(DBusConnection* connection);
  void ping(DBusConnection* connection, std::uint64_t number);
  void finish(Phase end) {
    const std::lock_guard lock(mutex);
    phase = end;
    changed.notify_all();
  }
  // The requests themselves lie in the fields above and the eventfd only ends the poll, so several
  // pokes may merge into one wake. Without a descriptor a request waits until the bus's socket
  // stirs.
  void poke() const {
    const std::uint64_t one = 1;
    if (wake >= 0)
      (void)!::write(wake, &one, sizeof one);
  }
};

namespace {

using Shared = SessionPresence::Shared;

DBusHandlerResult answerObject(DBusConnection* connection, DBusMessage* message, void* data) {
  auto* shared = static_cast<Shared*>(data);
  if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Introspectable", "Introspect")) {
    const BusMessage reply(dbus_message_new_method_return(message));
    const char* text = Introspection;
    if (reply && dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
      dbus_connection_send(connection, reply.get(), nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  if (!dbus_message_is_method_call(message, ApplicationInterface, "Activate"))
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  // What the caller passes along is not read.
  if (const BusMessage reply{dbus_message_new_method_return(message)})
    dbus_connection_send(connection, reply.get(), nullptr);
  // Called without the mutex. The reply goes first, so the caller need not wait for the handler,
  // but until the handler returns no signal or ping answer is dispatched.
  if (shared->onActivate)
    shared->onActivate();
  return DBUS_HANDLER_RESULT_HANDLED;
}

DBusHandlerResult watchNames(DBusConnection*, DBusMessage* message, void* data) {
  auto* shared = static_cast<Shared*>(data);
  if (!dbus_message_is_signal(message, BusService, "NameOwnerChanged"))
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                             DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) ||
      std::string_view(name) != StatusNotifierWatcher)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  // A name given up comes with an empty new owner: before ":1.7" and after "" make this false.
  const bool present = after && *after;
  {
    // The lock ends before the handler is called, so the handler may ask statusNotifierWatcher()
    // without deadlock.
    const std::lock_guard lock(shared->mutex);
    shared->watcher = present;
  }
  if (!present && shared->onWatcherGone)
    shared->onWatcherGone();
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// One question to the bus and the number it was asked under.
struct Question {
  Shared* shared;
  std::uint64_t number;
};

// Runs from the dispatch in serve(). An error reply is no answer: the waiter then runs into its
// own time limit.
void pingAnswered(DBusPendingCall* pending, void* data) {
  const auto* question = static_cast<const Question*>(data);
  Shared* shared = question->shared;
  // Copied out first, because the unref below may free the question.
  const std::uint64_t number = question->number;
  bool answered = false;
  if (const BusMessage reply{dbus_pending_call_steal_reply(pending)})
    answered = dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
  // The question goes with the call.
  dbus_pending_call_unref(pending);
  if (!answered)
    return;
  const std::lock_guard lock(shared->mutex);
  // A late answer must not lower the mark: with 5 answered, an answer to 3 changes nothing.
  if (number > shared->pingsAnswered)
    shared->pingsAnswered = number;
  shared->changed.notify_all();
}

} // namespace

void Shared::run() {
  BusConnection connection;
  {
    BusError error;
    connection = openPrivateBus(address, error);
    // The hello: where the daemon is stopped, this thread alone waits here, and the
    // window's thread waits for it only as long as it chooses (answeredWithin).
    if (connection && !sayHello(connection.get(), DBUS_TIMEOUT_USE_DEFAULT, error))
      connection.reset();
  }
  if (!connection)
    return finish(Phase::NoBus);
  // The match is asked for before the owner is queried, so a change in between arrives as a signal
  // and corrects the value once serve() dispatches it. The other order could miss it.
  const std::string rule = std::string("type='signal',sender='") + BusService + "',interface='" +
                           BusService + "',member='NameOwnerChanged',arg0='" +
                           StatusNotifierWatcher + "'";
  dbus_bus_add_match(connection.get(), rule.c_str(), nullptr);
  dbus_connection_add_filter(connection.get(), &watchNames, this, nullptr);
  const bool present = dbus_bus_name_has_owner(connection.get(), StatusNotifierWatcher, nullptr);
  {
    const std::lock_guard lock(mutex);
    watcher = present;
    phase = Phase::Answered;
    changed.notify_all();
  }
  serve(connection.get());
}

void Shared::serve(DBusConnection* connection) {
  int socket = -1;
  dbus_connection_get_unix_fd(connection, &socket);
  bool claimed = false;
  std::uint64_t pinged = 0;
  while (dbus_connection_get_is_connected(connection)) {
    bool claimNow = false;
    std::uint64_t pingNow = 0;
    {
      const std::lock_guard lock(mutex);
      // Requests are picked up under the lock but carried out without it, since claim() blocks on
      // the bus and then takes the mutex itself.
      claimNow = claimWanted && !claimed;
      // One ping covers the newest number: with 2 pinged and 5 wanted, a ping numbered 5 answers
      // 3, 4 and 5.
      if (pingsWanted > pinged)
        pingNow = pingsWanted;
    }
    if (claimNow) {
      // Marked before the outcome is known: the name is claimed once per connection.
      claimed = true;
      claim(connection);
    }
    if (pingNow) {
      pinged = pingNow;
      ping(connection, pingNow);
    }
    dbus_connection_flush(connection);
    // The queue is emptied before the sleep, because claim() may have read messages off the socket
    // while it waited for its reply, and poll would not report those.
    while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // A poke that came after the flags were read leaves the eventfd readable, so the poll returns
    // at once. An entry of -1 is ignored by poll.
    pollfd watched[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR)
      return;
    if (watched[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wake, &count, sizeof count);
    }
    if (watched[0].revents & (POLLHUP | POLLERR))
      return;
    // A timeout of 0 takes what is there without blocking; the next round dispatches it.
    dbus_connection_read_write(connection, 0);
  }
}

void Shared::claim(DBusConnection* connection) {
  // The object answers before the name is ours, so a start that finds the name can
  // always reach it.
  static const DBusObjectPathVTable table = {nullptr, &answerObject, nullptr,
                                             nullptr, nullptr,       nullptr};
  if (!dbus_connection_register_object_path(connection, objectPath.c_str(), &table, this))
    return;
  const BusMessage request(
      dbus_message_new_method_call(BusService, BusPath, BusService, "RequestName"));
  if (!request)
    return;
  const char* wanted = name.c_str();
  const dbus_uint32_t flags = DoNotQueue;
  dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &wanted, DBUS_TYPE_UINT32, &flags,
                           DBUS_TYPE_INVALID);
  const BusMessage reply(
      dbus_connection_send_with_reply_and_block(connection, request.get(), CallMs, nullptr));
  dbus_uint32_t answer = 0;
  // No reply in time, an error or an answer of another type counts as not ours.
  const bool ours =
      reply &&
      dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &answer, DBUS_TYPE_INVALID) &&
      answer == PrimaryOwner;
  // Another program has the name: this one is found through its socket alone.
  if (!ours)
    dbus_connection_unregister_object_path(connection, objectPath.c_str());
  const std::lock_guard lock(mutex);
  owned = ours;
  changed.notify_all();
}

void Shared::ping(DBusConnection* connection, std::uint64_t number) {
  const BusMessage message(
      dbus_message_new_method_call(BusService, BusPath, "org.freedesktop.DBus.Peer", "Ping"));
  if (!message)
    return;
  DBusPendingCall* pending = nullptr;
  // Nothing waits here: a later dispatch hands the reply to pingAnswered, and the question is
  // deleted with the pending call.
  if (dbus_connection_send_with_reply(connection, message.get(), &pending, CallMs) && pending)
    dbus_pending_call_set_notify(pending, &pingAnswered, new Question{this, number},
                                 [](void* data) { delete static_cast<Question*>(data); });
}

SessionPresence::SessionPresence(const std::string& id) : m_shared(std::make_shared<Shared>()) {
  m_shared->name = id;
  m_shared->objectPath = "/" + id;
  // An id of "a.b.C" gives the object path "/a/b/C".
  std::replace(m_shared->objectPath.begin(), m_shared->objectPath.end(), '.', '/');
}

// Drops this object's share alone: the detached thread holds another and may go on serving, so
// what the handlers capture must outlive it too.
SessionPresence::~SessionPresence() = default;

void SessionPresence::onActivate(std::function<void()> handler) {
  m_shared->onActivate = std::move(handler);
}

void SessionPresence::onStatusNotifierGone(std::function<void()> handler) {
  m_shared->onWatcherGone = std::move(handler);
}

void SessionPresence::start() {
  const std::string address = sessionBusAddress();
  if (address.empty() || address == DisabledBusAddress) {
    m_shared->finish(Shared::Phase::NoBus);
    return;
  }
  m_shared->address = address;
  // Made before the thread that polls it, and non-blocking, so a poke under the mutex cannot
  // stall.
  m_shared->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A thread waiting on a stopped daemon ends with the program.
  if (!startBusThread([shared = m_shared] { shared->run(); }))
    m_shared->finish(Shared::Phase::NoBus);
}

// Returns as soon as the phase is settled. False means either no bus or no answer yet; after a
// timeout a later call can still give true.
bool SessionPresence::answeredWithin(std::chrono::milliseconds wait) {
  std::unique_lock lock(m_shared->mutex);
  m_shared->changed.wait_for(lock, wait,
                             [this] { return m_shared->phase != Shared::Phase::Waiting; });
  return m_shared->phase == Shared::Phase::Answered;
}

bool SessionPresence::statusNotifierWatcher() const {
  const std::lock_guard lock(m_shared->mutex);
  return m_shared->watcher;
}

bool SessionPresence::answersWithin(std::chrono::milliseconds wait) {
  std::unique_lock lock(m_shared->mutex);
  if (m_shared->phase != Shared::Phase::Answered)
    return false;
  // The lock is held from taking the number until the wait releases it, so the answer cannot slip
  // by unnoticed. A late answer to an earlier question has a lower number and does not end this
  // wait.
  const std::uint64_t number = ++m_shared->pingsWanted;
  m_shared->poke();
  return m_shared->changed.wait_for(lock, wait,
                                    [this, number] { return m_shared->pingsAnswered >= number; });
}

// Does not wait for the outcome; ownsName() stays false until the bus has granted the name. A
// claim made before the bus answered is kept for serve()'s first round.
void SessionPresence::claimName() {
  const std::lock_guard lock(m_shared->mutex);
  m_shared->claimWanted = true;
  m_shared->poke();
}

bool SessionPresence::ownsName() const {
  const std::lock_guard lock(m_shared->mutex);
  return m_shared->owned;
}

} // namespace xiaoshi
