// The two entries of the tray icon's menu.
#include "backends/qt/tray_menu.h"

#include "backends/qt/text.h"

namespace xiaoshi::qt {

TrayMenu::TrayMenu(std::string_view showText, std::string_view quitText) {
  QAction* show = m_menu.addAction(toQString(showText));
  QAction* quit = m_menu.addAction(toQString(quitText));
  QObject::connect(show, &QAction::triggered, [this] {
    if (m_onShow)
      m_onShow();
  });
  QObject::connect(quit, &QAction::triggered, [this] {
    if (m_onQuit)
      m_onQuit();
  });
}

} // namespace xiaoshi::qt
