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
    // Numbered by the element, so a tool that asks for its text says whose.
    tool.uId = toolNumber(tips[i].element);
    tool.rect = {box.x, box.y, box.x + box.width, box.y + box.height};
    // A tip without text of its own asks the window for it as it shows (TTN_GETDISPINFO):
    // the element's description, which the core keeps up to date.
    tool.lpszText = tips[i].text.empty() ? LPSTR_TEXTCALLBACKW : m_texts[i].data();
    SendMessageW(m_control, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

std::optional<ElementId> ToolTips::elementOf(UINT_PTR tool) {
  if (tool == 0 || tool > static_cast<UINT_PTR>(ElementCount))
    return std::nullopt;
  return static_cast<ElementId>(tool - 1);
}

UINT_PTR ToolTips::toolNumber(ElementId element) {
  return static_cast<UINT_PTR>(element) + 1;
}

ToolTips::~ToolTips() {
  if (m_control)
    DestroyWindow(m_control);
}

} // namespace xiaoshi::win32
