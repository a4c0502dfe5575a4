// The tips of the window's buttons and link on Win32.
#pragma once

#include "backends/win32/windows_headers.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/tool_tip.h"

namespace xiaoshi::win32 {

// A tooltip control over the window, one tool for each box; the control follows the
// window's mouse itself. A tool without text of its own asks the window for it
// (TTN_GETDISPINFO, the tool's number in idFrom). Where it cannot be made the window has no
// tips, and nothing else changes.
class ToolTips {
public:
  ToolTips(HWND window, std::span<const ToolTipSpec> tips);
  ~ToolTips();
  ToolTips(const ToolTips&) = delete;
  ToolTips& operator=(const ToolTips&) = delete;

  HWND control() const { return m_control; }
  // The element whose tool has this number, and the number of an element's tool.
  static std::optional<ElementId> elementOf(UINT_PTR tool);
  static UINT_PTR toolNumber(ElementId element);

private:
  HWND m_control = nullptr;
  // The control reads the texts where they are, for as long as it lives.
  std::vector<std::wstring> m_texts;
};

} // namespace xiaoshi::win32
