// The desktop's ways back to the window: a second start, the tray icon's menu, and a
// tray that goes away while the window is hidden in it.
#pragma once

#include "backends/qt/tray_menu.h"

class QWidget;

namespace xiaoshi {
class EventRouter;
namespace qt {
class QtProcess;
class QtTray;
class TrayHostWatch;
} // namespace qt
} // namespace xiaoshi

namespace xiaoshi::linux_app {

class SingleInstance;

class DesktopWays {
public:
  DesktopWays(EventRouter& router, QWidget& window, qt::QtTray& tray,
              qt::TrayHostWatch& watchedTray, qt::QtProcess& process, SingleInstance& instance);

private:
  qt::TrayMenu m_menu;
};

// Shows the window as a double-click on the tray icon does, wherever it is (in the
// tray, minimised, behind others), and raises it in front.
void bringToFront(EventRouter& router, QWidget& window);

} // namespace xiaoshi::linux_app
