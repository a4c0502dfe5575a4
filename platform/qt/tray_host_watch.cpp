// The tray's host watched: the StatusNotifier watcher's name, or the XEmbed tray's owner.
#include "platform/qt/tray_host_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

namespace xiaoshi::qt {

namespace {

const QString StatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

// Forwards tray calls and, after a successful Add, sets one flag: m_watching, which
// statusNotifierGone() acts on, or m_asking, which check() polls. Both end in gone(), which clears
// the flags before calling the handler, so one Add reports at most once.
TrayHostWatch::TrayHostWatch(Tray& tray) : m_tray(tray) {}

void TrayHostWatch::check() {
  if (m_asking && !QSystemTrayIcon::isSystemTrayAvailable())
    gone();
}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::available() const {
  return m_tray.available();
}

Status TrayHostWatch::notify(TrayMessage message, TrayRecordBytes& record) {
  // Ends the watch even if the Delete then fails.
  if (message == TrayMessage::Delete)
    disarm();
  XIAOSHI_TRY(m_tray.notify(message, record));
  if (message == TrayMessage::Add)
    arm();
  return {};
}

void TrayHostWatch::arm() {
  disarm();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Qt shows the icon through StatusNotifierItem wherever a watcher is on the bus.
  if (bus.isConnected() && bus.interface() &&
      bus.interface()->isServiceRegistered(StatusNotifierWatcher)) {
    m_watcher = std::make_unique<QDBusServiceWatcher>(StatusNotifierWatcher, bus,
                                                      QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [this] { gone(); });
    return;
  }
  m_asking = true;
}

void TrayHostWatch::disarm() {
  m_asking = false;
  m_watcher.reset();
}

void TrayHostWatch::gone() {
  // The watcher that reports may not be destroyed inside its own signal.
  if (m_watcher)
    m_watcher.release()->deleteLater();
  disarm();
  if (m_onGone)
    m_onGone();
}

} // namespace xiaoshi::qt
