// The frameless window on Win32: its window procedure, painted by the core, its mouse handed to
// the core.
#pragma once

#include "backends/win32/windows_headers.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/accessible.h"
#include "backends/win32/gdi_canvas.h"
#include "backends/win32/tray.h"
#include "platform/window.h"
#include "platform/window_events.h"

namespace xiaoshi::win32 {

class Resources;
class Win32Elements;

// A WS_POPUP with a taskbar button, of the form's title and client size. It holds the
// keyboard itself and hands screen readers an IAccessible for its drawn elements.
class FormWindow final : public Window, private AccessibleSource {
public:
  FormWindow(HINSTANCE instance, const FormSpec& form, const Resources& resources,
             Win32Elements& elements);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Creates the window, not yet shown, at the system's default place.
  Status create();
  // Until set, the window paints nothing and takes no mouse, ticks or tray reports.
  void setEvents(WindowEvents* events) { m_events = events; }
  // The menu a right click on the icon opens: 显示窗口 restores the window as a double-click
  // does, 退出 runs `quit`.
  void setTrayMenu(const TrayMenu& menu, std::function<void()> quit) {
    m_trayMenu = &menu;
    m_quit = std::move(quit);
  }
  HWND hwnd() const { return m_hwnd; }

  // The window of a program already running in this session, if any.
  static HWND findRunning();
  // The message a later start sends that window: come back, to the front. It answers 1.
  static UINT showRequest();

  // Shown and hidden, moved and restored by the core's handlers.
  Status show() override;
  Status hide() override;
  Status setLeft(float twips) override;
  Status setTop(float twips) override;
  Status setState(WindowState state) override;
  // The busy pointer over the window, and the busy state to screen readers.
  void setBusy(bool busy) override;
  // What the notification-area record holds.
  std::uint32_t handle() const override;
  std::uint32_t iconHandle() const override;
  std::string caption() const override;

private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The mouse's, the keyboard's and the cursor's messages; none for another message or one
  // left to the system.
  std::optional<LRESULT> input(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void mouseButton(UINT message, WPARAM wParam, LPARAM lParam);
  void mouseMove(WPARAM wParam, LPARAM lParam);
  // The core's restore, as the icon's double-click, and the window brought to the front.
  void restore();
  void openTrayMenu();
  // A key the core answers; whether it was used.
  bool keyDown(WPARAM key, LPARAM flags);
  void focusChanged(bool hasFocus);
  // Repaints after the focus mark may have moved, and tells a screen reader.
  void focusMoved();
  void captionChanged(ElementId label);
  LRESULT accessibleObject(WPARAM wParam, LPARAM lParam);
  // The text a tip without its own asks for; none for another notification.
  std::optional<LRESULT> toolTipText(LPARAM lParam);
  bool setCursor();
  // Moves the window's top-left corner to a place in screen pixels.
  Status moveTo(int x, int y);

  // What the accessible object reads.
  std::string_view caption(ElementId label) const override;
  std::string_view description(ElementId label) const override;
  std::optional<ElementId> focusedElement() const override;
  bool hasKeyboard() const override { return m_hasKeyboard; }
  bool busy() const override { return m_busy; }
  void activateLater(ElementId element) override;

  HINSTANCE m_instance;
  std::wstring m_title;
  int m_width;
  int m_height;
  const Resources& m_resources;
  Win32Elements& m_elements;
  FontCache m_fonts;
  HWND m_hwnd = nullptr;
  // Gets every mouse event, tick and tray report, also while one of its
  // handlers waits (a request, a box): it decides what runs then.
  WindowEvents* m_events = nullptr;
  std::vector<AccessibleSpec> m_accessibleElements;
  // Made at a screen reader's first request; held until the window goes.
  FormAccessible* m_accessible = nullptr;
  bool m_hasKeyboard = false;
  bool m_busy = false;
  const TrayMenu* m_trayMenu = nullptr;
  std::function<void()> m_quit;
  // The tip's text as last asked for: the tooltip control reads it from here.
  std::wstring m_tipText;
};

} // namespace xiaoshi::win32
