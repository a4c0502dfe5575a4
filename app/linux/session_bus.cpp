// The session bus address for a session that has no bus.
#include "app/linux/session_bus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace xiaoshi::linux_app {

namespace {

// The bus a systemd user session keeps at $XDG_RUNTIME_DIR/bus, which libdbus finds
// without any variable.
bool runtimeDirectoryBus() {
  const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
  if (dir.isEmpty())
    return false;
  const QByteArray path = dir + "/bus";
  struct stat info {};
  return ::stat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
         info.st_uid == ::getuid();
}

} // namespace

SessionBusGuard::SessionBusGuard() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || runtimeDirectoryBus())
    return;
  // An address of no known kind: every connection fails at once, and nothing is launched.
  m_set = qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

SessionBusGuard::~SessionBusGuard() {
  release();
}

void SessionBusGuard::release() {
  if (!m_set)
    return;
  // Qt keeps the session connection it made for the life of the program, so the
  // variable is read no more.
  (void)QDBusConnection::sessionBus();
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  m_set = false;
}

} // namespace xiaoshi::linux_app
