// The second start, the tray's menu and a vanished tray, each routed to the core's restore.
#include "app/linux/desktop.h"

#include <QWidget>

#include "app/linux/single_instance.h"
#include "backends/qt/process.h"
#include "backends/qt/tray.h"
#include "backends/qt/tray_host_watch.h"
#include "form/event_router.h"
#include "window/user_texts.h"

namespace xiaoshi::linux_app {

void bringToFront(EventRouter& router, QWidget& window) {
  router.trayReport(tray_report::LeftDoubleClick);
  window.raise();
  window.activateWindow();
}

DesktopWays::DesktopWays(EventRouter& router, QWidget& window, qt::QtTray& tray,
                         qt::TrayHostWatch& watchedTray, qt::QtProcess& process,
                         SingleInstance& instance)
    : m_menu(texts::TrayMenuShow, texts::TrayMenuQuit) {
  instance.onShowRequested([&router, &window] { bringToFront(router, window); });
  m_menu.onShow([&router, &window] { bringToFront(router, window); });
  // As the close button: at once, the icon taken down first.
  m_menu.onQuit([&process] { process.endProcess(); });
  tray.setContextMenu(m_menu.menu());
  // The window comes back where it was hidden, and the icon is taken down.
  watchedTray.onHostGone([&router] { router.trayReport(tray_report::LeftDoubleClick); });
}

} // namespace xiaoshi::linux_app
