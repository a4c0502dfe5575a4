// The tray icon's menu: show the window, or quit.
#pragma once

#include <QAction>
#include <QMenu>

#include <functional>
#include <string_view>

namespace xiaoshi::qt {

class TrayMenu {
public:
  // The entries' texts, as the core writes them.
  TrayMenu(std::string_view showText, std::string_view quitText);

  QMenu* menu() { return &m_menu; }
  void onShow(std::function<void()> handler) { m_onShow = std::move(handler); }
  void onQuit(std::function<void()> handler) { m_onQuit = std::move(handler); }

private:
  QMenu m_menu;
  std::function<void()> m_onShow;
  std::function<void()> m_onQuit;
};

} // namespace xiaoshi::qt
