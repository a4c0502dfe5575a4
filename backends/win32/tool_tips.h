// The tips of the window's buttons and link on Win32.
#pragma once

#include "backends/win32/windows_headers.h"

#include <span>
#include <string>
#include <vector>

#include "platform/tool_tip.h"

namespace xiaoshi::win32 {

// A tooltip control over the window, one tool for each box; the control follows the
// window's mouse itself. Where it cannot be made the window has no tips, and nothing else
// changes.
class ToolTips {
public:
  ToolTips(HWND window, std::span<const ToolTipSpec> tips);
  ~ToolTips();
  ToolTips(const ToolTips&) = delete;
  ToolTips& operator=(const ToolTips&) = delete;

  HWND control() const { return m_control; }

private:
  HWND m_control = nullptr;
  // The control reads the texts where they are, for as long as it lives.
  std::vector<std::wstring> m_texts;
};

} // namespace xiaoshi::win32
