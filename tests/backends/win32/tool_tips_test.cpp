// The Win32 window's tips: one tool over each button's and the link's box, with its text, and
// the display line's, which asks the window for its description.
#include "backends/win32/windows_headers.h"

#include <commctrl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleacc.h>

#include <algorithm>

#include <string>
#include <vector>

#include "backends/win32/elements.h"
#include "backends/win32/form_window.h"
#include "backends/win32/resources.h"
#include "backends/win32/tool_tips.h"
#include "window/layout.h"

namespace xiaoshi::win32 {
namespace {

struct Tool {
  std::wstring text;
  RECT box;
  ElementId element;
  // The tool asks its window for the text.
  bool callback;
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
                     reinterpret_cast<LPARAM>(&tool))) {
      const bool callback = tool.lpszText == LPSTR_TEXTCALLBACKW;
      const auto element = ToolTips::elementOf(tool.uId);
      EXPECT_TRUE(element) << "tool " << tool.uId;
      tools.push_back({callback ? std::wstring() : std::wstring(text), tool.rect,
                       element.value_or(ElementId::Window), callback});
    }
  }
  return tools;
}

struct Expected {
  ElementId element;
  const wchar_t* text; // none: the tool asks the window for its text
};

TEST(ToolTipsWindow, OneToolOverEachButtonTheLinkAndTheDisplayLine) {
  HWND window = CreateWindowExW(0, L"STATIC", L"tips", WS_POPUP, 0, 0, 325, 73, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  {
    const ToolTips tips(window, layout::toolTips());
    ASSERT_NE(tips.control(), nullptr);
    const std::vector<Tool> tools = toolsOf(tips.control());
    const Expected expected[] = {{ElementId::CalibrateButton, L"校对时间"},
                                 {ElementId::MinimiseButton, L"最小化到通知区域"},
                                 {ElementId::CloseButton, L"关闭"},
                                 {ElementId::HomePageLink, L"访问主页"},
                                 {ElementId::DisplayLine, nullptr}};
    ASSERT_EQ(tools.size(), std::size(expected));
    for (const Expected& e : expected) {
      SCOPED_TRACE(int(e.element));
      const PixelRect box = layout::boxInWindow(layout::get(e.element));
      const auto tool = std::find_if(tools.begin(), tools.end(),
                                     [&](const Tool& t) { return t.element == e.element; });
      ASSERT_NE(tool, tools.end());
      EXPECT_EQ(tool->callback, e.text == nullptr);
      if (e.text) {
        EXPECT_EQ(tool->text, e.text);
      }
      EXPECT_EQ(tool->box.left, box.x);
      EXPECT_EQ(tool->box.top, box.y);
      EXPECT_EQ(tool->box.right, box.x + box.width);
      EXPECT_EQ(tool->box.bottom, box.y + box.height);
    }
  }
  DestroyWindow(window);
}

// The tool without text of its own gets the display line's description from the window as
// it shows; a screen reader reads the same text as the line's description.
TEST(ToolTipsWindow, TheDisplayLinesTipIsItsDescription) {
  // COM hands the accessible object out, GDI+ loads the window's pictures.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  {
    auto resources = Resources::load(GetModuleHandleW(nullptr));
    ASSERT_TRUE(resources.ok());
    Win32Elements elements(layout::formSpec());
    FormWindow window(GetModuleHandleW(nullptr), layout::formSpec(), **resources, elements);
    ASSERT_TRUE(window.create().ok());
    ASSERT_TRUE(
        elements
            .setDescription(ElementId::DisplayLine, "与网络时间相差不超过 3 毫秒（09:41:05 对时）")
            .ok());
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = ToolTips::toolNumber(ElementId::DisplayLine);
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(window.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::wstring(info.lpszText), L"与网络时间相差不超过 3 毫秒（09:41:05 对时）");

    IAccessible* accessible = nullptr;
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(window.hwnd(), OBJID_CLIENT, IID_IAccessible,
                                                     reinterpret_cast<void**>(&accessible))));
    VARIANT line;
    VariantInit(&line);
    line.vt = VT_I4;
    line.lVal = 1; // the display line comes first
    BSTR description = nullptr;
    EXPECT_EQ(accessible->get_accDescription(line, &description), S_OK);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(std::wstring(description), L"与网络时间相差不超过 3 毫秒（09:41:05 对时）");
    SysFreeString(description);
    // Without a description there is none to read.
    ASSERT_TRUE(elements.setDescription(ElementId::DisplayLine, "").ok());
    EXPECT_EQ(accessible->get_accDescription(line, &description), S_FALSE);
    accessible->Release();
  }
  Gdiplus::GdiplusShutdown(token);
  CoUninitialize();
}

} // namespace
} // namespace xiaoshi::win32
