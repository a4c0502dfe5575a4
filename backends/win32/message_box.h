// Modal message boxes owned by the window.
#pragma once

#include <string>

#include "platform/message_box.h"

namespace xiaoshi::win32 {

class FormWindow;

// MessageBoxW with one OK button, owned by the window; without a title of its
// own a box carries the application's.
class Win32MessageBox final : public MessageBox {
public:
  Win32MessageBox(const FormWindow& owner, std::string_view applicationTitle)
      : m_owner(owner), m_applicationTitle(applicationTitle) {}
  Status show(std::string_view prompt, std::optional<std::string_view> title) override;
  // MessageBoxW with OK and Cancel, their texts replaced as the box comes up.
  Result<bool> ask(std::string_view prompt, std::string_view title, std::string_view yes,
                   std::string_view no) override;

private:
  const FormWindow& m_owner;
  std::string m_applicationTitle;
};

} // namespace xiaoshi::win32
