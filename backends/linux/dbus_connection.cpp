// Opening, greeting and closing a private bus connection, and the thread that speaks on it.
#include "backends/linux/dbus_connection.h"

#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace xiaoshi {

namespace {

// The system bus's well-known address, where the environment names none.
constexpr char WellKnownSystemBus[] = "unix:path=/var/run/dbus/system_bus_socket";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The bus a systemd user session keeps at $XDG_RUNTIME_DIR/bus, which libdbus finds
// without any variable.
std::string runtimeDirectoryBus() {
  const std::string dir = environment("XDG_RUNTIME_DIR");
  if (dir.empty())
    return {};
  const std::string path = dir + "/bus";
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
    return "unix:path=" + path;
  return {};
}

} // namespace

std::string BusError::text(std::string_view what) const {
  // The bus's own words may be of any length; a line of them tells enough.
  constexpr std::size_t Most = 200;
  const std::string_view name = m_error.name ? m_error.name : "";
  const std::string_view message = m_error.message ? m_error.message : "";
  return std::string(what) + ": " + std::string(name.substr(0, Most)) + " " +
         std::string(message.substr(0, Most));
}

std::string systemBusAddress() {
  const std::string address = environment("DBUS_SYSTEM_BUS_ADDRESS");
  return address.empty() ? WellKnownSystemBus : address;
}

std::string sessionBusAddress() {
  const std::string address = environment("DBUS_SESSION_BUS_ADDRESS");
  return address.empty() ? runtimeDirectoryBus() : address;
}

BusConnection openPrivateBus(const std::string& address, BusError& error) {
  BusConnection connection(dbus_connection_open_private(address.c_str(), error.get()));
  if (connection)
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  return connection;
}

bool sayHello(DBusConnection* connection, int timeoutMs, BusError& error) {
  const BusMessage hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                      DBUS_INTERFACE_DBUS, "Hello"));
  if (!hello) {
    dbus_set_error_const(error.get(), DBUS_ERROR_NO_MEMORY, "no memory for Hello");
    return false;
  }
  // An error answer comes back as no reply, with the error set.
  const BusMessage welcome(
      dbus_connection_send_with_reply_and_block(connection, hello.get(), timeoutMs, error.get()));
  return welcome != nullptr;
}

Status startBusThread(std::function<void()> work) {
  dbus_threads_init_default();
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error& error) {
    return makeError(ErrorKind::Unavailable, std::string("no thread for the bus: ") + error.what());
  }
  return {};
}

} // namespace xiaoshi
