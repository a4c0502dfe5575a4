// MessageBoxW with the prompt and title in UTF-16.
#include "platform/win32/message_box.h"

#include "platform/win32/cp936_codec.h"
#include "platform/win32/form_window.h"

namespace xiaoshi::win32 {

// Shows an OK box owned by the form window and waits for it to close. A prompt toWide rejects
// returns its error before any box appears; without a title, m_applicationTitle serves.
Status Win32MessageBox::show(std::string_view prompt, std::optional<std::string_view> title) {
  const std::wstring widePrompt = XIAOSHI_TRY(toWide(prompt));
  const std::wstring wideTitle = wideOf(title ? *title : m_applicationTitle);
  if (MessageBoxW(m_owner.hwnd(), widePrompt.c_str(), wideTitle.c_str(), MB_OK) == 0)
    return makeError(ErrorKind::Failed, "cannot show message box");
  return {};
}

} // namespace xiaoshi::win32
