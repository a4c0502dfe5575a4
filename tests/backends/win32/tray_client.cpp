// The notification area as a user sees it, for the tests under Wine: the tip shown over the
// program's icon, and the place of the menu the icon opened.
//
//   tray_client tip MS    waits up to MS milliseconds for a shown tip; prints its text
//   tray_client menu MS   waits up to MS milliseconds for a shown pop-up menu; prints
//                         "X Y WIDTH HEIGHT" of it on the screen
// Both read the windows of every program of the session: the tip is drawn by the shell's
// tray, the menu by the program. The exit status is 0 only when one was found.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "client_text.h"

namespace {

// The first shown top-level window of the class for which `take` answers true.
template <class Take> bool findShown(const wchar_t* windowClass, DWORD milliseconds, Take take) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  do {
    for (HWND window = FindWindowExW(nullptr, nullptr, windowClass, nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, windowClass, nullptr)) {
      if (IsWindowVisible(window) && take(window))
        return true;
    }
    Sleep(50);
  } while (GetTickCount64() < until);
  return false;
}

// A tip control answers WM_GETTEXT with the text it shows; a message that crosses
// processes, unlike the control's own.
bool tip(DWORD milliseconds) {
  return findShown(L"tooltips_class32", milliseconds, [](HWND window) {
    wchar_t text[256] = {};
    const LRESULT length =
        SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    if (length <= 0)
      return false;
    std::printf("%s\n", utf8Of(std::wstring(text, static_cast<std::size_t>(length))).c_str());
    return true;
  });
}

// Pop-up menus are windows of the system's menu class.
bool menu(DWORD milliseconds) {
  return findShown(L"#32768", milliseconds, [](HWND window) {
    RECT place{};
    if (!GetWindowRect(window, &place))
      return false;
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(place.left), static_cast<long>(place.top),
                static_cast<long>(place.right - place.left),
                static_cast<long>(place.bottom - place.top));
    return true;
  });
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tray_client tip MS | menu MS\n");
    return 2;
  }
  // Lines end in a bare newline, as the shell reading them expects.
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring command = argv[1];
  const auto milliseconds = static_cast<DWORD>(_wtoi(argv[2]));
  bool found = false;
  if (command == L"tip")
    found = tip(milliseconds);
  else if (command == L"menu")
    found = menu(milliseconds);
  else
    std::fprintf(stderr, "unknown command %s\n", utf8Of(command).c_str());
  std::fflush(stdout);
  return found ? 0 : 1;
}
