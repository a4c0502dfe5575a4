// The icon's record handed to Shell_NotifyIconA or, in the same words, to Shell_NotifyIconW; the
// icon's menu through TrackPopupMenu.
#include "backends/win32/tray.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "backends/win32/cp936_codec.h"

namespace xiaoshi::win32 {

namespace {

std::uint32_t fieldOf(const TrayRecordBytes& record, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, record.data() + offset, sizeof value);
  return value;
}

// The first form of NOTIFYICONDATAW: the record's fields, the tip as wide characters.
NOTIFYICONDATAW wideForm(const TrayRecordBytes& record) {
  NOTIFYICONDATAW data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(fieldOf(record, 4)));
  data.uID = fieldOf(record, 8);
  data.uFlags = fieldOf(record, 12);
  data.uCallbackMessage = fieldOf(record, 16);
  data.hIcon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(fieldOf(record, 20)));
  const std::wstring tip = Win32Tray::wideTip(record);
  std::copy(tip.begin(), tip.end(), data.szTip);
  return data;
}

} // namespace

bool Win32Tray::available() const {
  return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

std::wstring Win32Tray::wideTip(const TrayRecordBytes& record) {
  const auto* field = reinterpret_cast<const char*>(record.data() + TrayTipOffset);
  const std::size_t length = std::find(field, field + TrayTipBytes, '\0') - field;
  wchar_t wide[TrayTipBytes] = {};
  const int converted = MultiByteToWideChar(AnsiCodePage, 0, field, static_cast<int>(length), wide,
                                            static_cast<int>(std::size(wide)));
  // One place is the NUL's.
  const auto kept = std::min<std::size_t>(converted > 0 ? converted : 0, TrayTipBytes - 1);
  return std::wstring(wide, kept);
}

Status Win32Tray::notify(TrayMessage message, TrayRecordBytes& record) {
  BOOL done = FALSE;
  if (GetACP() == AnsiCodePage) {
    static_assert(sizeof(NOTIFYICONDATAA) >= std::tuple_size_v<TrayRecordBytes>);
    // The record is the first, 88-byte form of the structure; its cbSize says so.
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof data);
    std::memcpy(&data, record.data(), record.size());
    done = Shell_NotifyIconA(static_cast<DWORD>(message), &data);
    std::memcpy(record.data(), &data, record.size());
  } else {
    // The record stays as the core wrote it: the wide copy is the system's alone.
    NOTIFYICONDATAW data = wideForm(record);
    done = Shell_NotifyIconW(static_cast<DWORD>(message), &data);
  }
  if (!done)
    return makeError(ErrorKind::Failed, "cannot change notification-area icon");
  const Shown icon{reinterpret_cast<HWND>(static_cast<std::uintptr_t>(fieldOf(record, 4))),
                   fieldOf(record, 8)};
  if (message == TrayMessage::Add)
    m_shown = icon;
  else if (message == TrayMessage::Delete)
    m_shown.reset();
  return {};
}

void Win32Tray::removeIcon() {
  if (!m_shown)
    return;
  NOTIFYICONDATAW data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = m_shown->window;
  data.uID = m_shown->id;
  Shell_NotifyIconW(NIM_DELETE, &data);
  m_shown.reset();
}

TrayMenu::TrayMenu(std::string_view showText, std::string_view quitText)
    : m_show(wideOf(showText)), m_quit(wideOf(quitText)) {}

TrayMenu::Choice TrayMenu::open(HWND owner) const {
  enum : UINT { ShowEntry = 1, QuitEntry = 2 };
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr)
    return Choice::None;
  AppendMenuW(menu, MF_STRING, ShowEntry, m_show.c_str());
  AppendMenuW(menu, MF_STRING, QuitEntry, m_quit.c_str());
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if its window is in the foreground,
  // and the message after it lets the system finish with the menu (as the shell's own do).
  SetForegroundWindow(owner);
  const auto taken = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
  PostMessageW(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);
  switch (taken) {
  case ShowEntry:
    return Choice::Show;
  case QuitEntry:
    return Choice::Quit;
  default:
    return Choice::None;
  }
}

} // namespace xiaoshi::win32
