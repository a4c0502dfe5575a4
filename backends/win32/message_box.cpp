// MessageBoxW with the prompt and title in UTF-16.
#include "backends/win32/message_box.h"

#include "backends/win32/cp936_codec.h"
#include "backends/win32/form_window.h"

#include <string_view>

namespace xiaoshi::win32 {

namespace {

// The buttons' texts for the box being opened on this thread, and the hook that puts them in.
struct ButtonTexts {
  HHOOK hook = nullptr;
  const wchar_t* yes = nullptr;
  const wchar_t* no = nullptr;
};
thread_local ButtonTexts t_buttons;

LRESULT CALLBACK renameButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    // The first dialog activated is the message box: its OK and Cancel take the texts.
    if (GetClassNameW(box, className, 16) && std::wstring_view(className) == L"#32770") {
      SetDlgItemTextW(box, IDOK, t_buttons.yes);
      SetDlgItemTextW(box, IDCANCEL, t_buttons.no);
      UnhookWindowsHookEx(t_buttons.hook);
      t_buttons.hook = nullptr;
      return 0;
    }
  }
  return CallNextHookEx(t_buttons.hook, code, wParam, lParam);
}

} // namespace

Status Win32MessageBox::show(std::string_view prompt, std::optional<std::string_view> title) {
  const std::wstring widePrompt = XIAOSHI_TRY(toWide(prompt));
  const std::wstring wideTitle = wideOf(title ? *title : m_applicationTitle);
  if (MessageBoxW(m_owner.hwnd(), widePrompt.c_str(), wideTitle.c_str(), MB_OK) == 0)
    return makeError(ErrorKind::Failed, "cannot show message box");
  return {};
}

Result<bool> Win32MessageBox::ask(std::string_view prompt, std::string_view title,
                                  std::string_view yes, std::string_view no) {
  const std::wstring widePrompt = XIAOSHI_TRY(toWide(prompt));
  const std::wstring wideTitle = wideOf(title);
  const std::wstring wideYes = wideOf(yes);
  const std::wstring wideNo = wideOf(no);
  t_buttons = {SetWindowsHookExW(WH_CBT, renameButtons, nullptr, GetCurrentThreadId()),
               wideYes.c_str(), wideNo.c_str()};
  const int answer = MessageBoxW(m_owner.hwnd(), widePrompt.c_str(), wideTitle.c_str(),
                                 MB_OKCANCEL | MB_DEFBUTTON1);
  if (t_buttons.hook)
    UnhookWindowsHookEx(t_buttons.hook);
  t_buttons = {};
  if (answer == 0)
    return makeError(ErrorKind::Failed, "cannot show message box");
  return answer == IDOK;
}

} // namespace xiaoshi::win32
