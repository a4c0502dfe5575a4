// The tray's host watched: the StatusNotifier watcher's name, or the XEmbed tray's owner.
#include "backends/qt/tray_host_watch.h"

#include <QSystemTrayIcon>

namespace xiaoshi::qt {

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
  if (message == TrayMessage::Delete)
    disarm();
  // A failed Add returns here, so a watch starts only for an icon the tray accepted.
  XIAOSHI_TRY(m_tray.notify(message, record));
  if (message == TrayMessage::Add)
    arm();
  return {};
}

void TrayHostWatch::statusNotifierGone() {
  if (m_watching)
    gone();
}

void TrayHostWatch::arm() {
  // A repeated Add starts afresh, so at most one of the two flags is set.
  disarm();
  if (m_statusNotifier)
    m_watching = true;
  else
    m_asking = true;
}

void TrayHostWatch::disarm() {
  m_asking = false;
  m_watching = false;
}

void TrayHostWatch::gone() {
  // Ended before the handler runs, so the handler may add the icon again and keep the new watch.
  disarm();
  if (m_onGone)
    m_onGone();
}

} // namespace xiaoshi::qt
