// A private libdbus connection on a thread of its own: what the system clock and the session
// presence both need before they say anything to their bus.
#pragma once

#include <dbus/dbus.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

// libdbus's error record, freed when it goes.
class BusError {
public:
  BusError() { dbus_error_init(&m_error); }
  ~BusError() { dbus_error_free(&m_error); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;

  DBusError* get() { return &m_error; }
  // WHAT, then the bus's own words cut to a line.
  std::string text(std::string_view what) const;

private:
  DBusError m_error;
};

struct CloseConnection {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct UnrefMessage {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
struct UnrefPending {
  void operator()(DBusPendingCall* pending) const { dbus_pending_call_unref(pending); }
};
// A private connection is closed by its owner before the last reference goes.
using BusConnection = std::unique_ptr<DBusConnection, CloseConnection>;
using BusMessage = std::unique_ptr<DBusMessage, UnrefMessage>;
using BusPending = std::unique_ptr<DBusPendingCall, UnrefPending>;

// The system bus: DBUS_SYSTEM_BUS_ADDRESS, or its well-known socket.
std::string systemBusAddress();
// The session bus as libdbus finds it without launching one: DBUS_SESSION_BUS_ADDRESS, or
// the bus a systemd user session keeps at $XDG_RUNTIME_DIR/bus; empty where neither is.
std::string sessionBusAddress();
// An address of no known kind: a connection to it fails at once and nothing is launched.
inline constexpr char DisabledBusAddress[] = "disabled:";

// A connection of the caller's own to the bus at ADDRESS, shared with nothing else in the
// process; a bus that has gone away never ends the program. Only the socket is opened: a
// stalled daemon is met by the first call that waits, the hello.
BusConnection openPrivateBus(const std::string& address, BusError& error);

// Registers the connection with the bus (its Hello); false, with the error, when the bus
// refused or did not answer in time. libdbus keeps timeoutMs (DBUS_TIMEOUT_USE_DEFAULT: its
// own 25 s) once the connection is authenticated, not while a daemon that has not yet
// answered the authentication is stopped: there the caller's own wait is the bound, and this
// thread alone waits. Sent by hand because dbus_bus_register holds one lock of the whole
// library for as long as the bus takes to answer, so every other connection in the process
// that registers or asks its unique name (Qt's own among them) would wait behind a stalled
// daemon. libdbus is not told the unique name: that takes the same lock, and nothing here asks.
bool sayHello(DBusConnection* connection, int timeoutMs, BusError& error);

// Runs WORK on a thread of its own, never joined: a thread waiting on a stalled daemon goes on
// until the bus lets it, and holds up nothing else. Unavailable where no thread could be made.
Status startBusThread(std::function<void()> work);

} // namespace xiaoshi
