// The session bus address for a session that has no bus, and Qt's own connection kept off a
// bus that did not answer.
#include "app/linux/session_bus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QtGlobal>

#include <utility>

#include "backends/linux/dbus_connection.h"

namespace xiaoshi::linux_app {

SessionBusGuard::SessionBusGuard() {
  if (!sessionBusAddress().empty())
    return;
  // An address of no known kind: every connection fails at once, and nothing is launched.
  m_set = qputenv("DBUS_SESSION_BUS_ADDRESS", DisabledBusAddress);
}

SessionBusGuard::~SessionBusGuard() {
  release();
}

void SessionBusGuard::release() {
  if (!m_set)
    return;
  // Qt keeps the session connection it made for the life of the program, so the
  // variable is read no more: the connection is made, failed, at once here.
  (void)QDBusConnection::sessionBus();
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  m_set = false;
}

void keepQtOffTheBus() {
  const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const bool wasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", DisabledBusAddress);
  // Qt keeps this failed connection for the program's life and asks no bus again.
  (void)QDBusConnection::sessionBus();
  // The programs this one starts (the browser) get the session's own bus.
  if (wasSet)
    qputenv("DBUS_SESSION_BUS_ADDRESS", before);
  else
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::function<void()> onUserThread(std::function<void()> handler) {
  return [handler = std::move(handler)] {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && handler)
      QMetaObject::invokeMethod(app, handler, Qt::QueuedConnection);
  };
}

} // namespace xiaoshi::linux_app
