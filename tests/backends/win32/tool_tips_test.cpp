// The Win32 window's tips: one tool over each button's and the link's box, with its text.
#include "backends/win32/windows_headers.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/win32/tool_tips.h"
#include "window/layout.h"

namespace xiaoshi::win32 {
namespace {

struct Tool {
  std::wstring text;
  RECT box;
};

std::vector<Tool> toolsOf(HWND control) {
  std::vector<Tool> tools;
  const auto count = SendMessageW(control, TTM_GETTOOLCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.lpszText = text;
    if (SendMessageW(control, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&tool)))
      tools.push_back({text, tool.rect});
  }
  return tools;
}

TEST(ToolTipsWindow, OneToolOverEachButtonAndTheLink) {
  HWND window = CreateWindowExW(0, L"STATIC", L"tips", WS_POPUP, 0, 0, 325, 73, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  {
    const ToolTips tips(window, layout::toolTips());
    ASSERT_NE(tips.control(), nullptr);
    const std::vector<Tool> tools = toolsOf(tips.control());
    struct Expected {
      ElementId element;
      const wchar_t* text;
    };
    const Expected expected[] = {{ElementId::CalibrateButton, L"校对时间"},
                                 {ElementId::MinimiseButton, L"最小化到通知区域"},
                                 {ElementId::CloseButton, L"关闭"},
                                 {ElementId::HomePageLink, L"访问主页"}};
    ASSERT_EQ(tools.size(), std::size(expected));
    for (const Expected& e : expected) {
      const PixelRect box = layout::boxInWindow(layout::get(e.element));
      bool found = false;
      for (const Tool& tool : tools) {
        if (tool.text != e.text)
          continue;
        found = true;
        EXPECT_EQ(tool.box.left, box.x);
        EXPECT_EQ(tool.box.top, box.y);
        EXPECT_EQ(tool.box.right, box.x + box.width);
        EXPECT_EQ(tool.box.bottom, box.y + box.height);
      }
      EXPECT_TRUE(found) << "no tip over element " << int(e.element);
    }
  }
  DestroyWindow(window);
}

} // namespace
} // namespace xiaoshi::win32
