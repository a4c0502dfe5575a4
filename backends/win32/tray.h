// The notification-area icon through Shell_NotifyIcon, and the menu a right click on it opens.
#pragma once

#include "backends/win32/windows_headers.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/tray.h"

namespace xiaoshi::win32 {

// The record as the core gives it to Shell_NotifyIconA where the system's ANSI code page is
// 936, the page its tip is written in. Elsewhere those bytes would read as other characters,
// so Shell_NotifyIconW takes the same fields and the same tip.
class Win32Tray final : public Tray {
public:
  bool available() const override;
  Status notify(TrayMessage message, TrayRecordBytes& record) override;
  // Takes down the icon that is up, if any: the program ends without a hide's restore.
  void removeIcon();
  // Whether an icon is up now.
  bool iconShown() const { return m_shown.has_value(); }

  // The tip of a record as wide characters: its bytes up to the first NUL, in code page 936,
  // as many as the wide form holds.
  static std::wstring wideTip(const TrayRecordBytes& record);

private:
  // The window and number of the icon up now.
  struct Shown {
    HWND window;
    UINT id;
  };
  std::optional<Shown> m_shown;
};

// The icon's menu: 显示窗口 and 退出, in the core's words.
class TrayMenu {
public:
  enum class Choice { None, Show, Quit };

  TrayMenu(std::string_view showText, std::string_view quitText);
  // Opens at the pointer for the window the icon belongs to; the entry taken, if any.
  Choice open(HWND owner) const;

private:
  std::wstring m_show;
  std::wstring m_quit;
};

} // namespace xiaoshi::win32
