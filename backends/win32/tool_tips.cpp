// The window's tips through the common controls' tooltip window.
#include "backends/win32/tool_tips.h"

#include <commctrl.h>

#include "backends/win32/cp936_codec.h"

namespace xiaoshi::win32 {

ToolTips::ToolTips(HWND window, std::span<const ToolTipSpec> tips) {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  m_control = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!m_control)
    return;
  m_texts.reserve(tips.size());
  for (const ToolTipSpec& tip : tips)
    m_texts.push_back(wideOf(tip.text));
  for (std::size_t i = 0; i < tips.size(); ++i) {
    const PixelRect& box = tips[i].box;
    TTTOOLINFOW tool{};
    // The first version of the record, which every version of the control reads.
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    // The control takes the window's mouse messages itself.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = i + 1;
    tool.rect = {box.x, box.y, box.x + box.width, box.y + box.height};
    tool.lpszText = m_texts[i].data();
    SendMessageW(m_control, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

ToolTips::~ToolTips() {
  if (m_control)
    DestroyWindow(m_control);
}

} // namespace xiaoshi::win32
