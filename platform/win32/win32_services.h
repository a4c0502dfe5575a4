// The Win32 runtime: elements and timers, the window, boxes, the pointer, the tray icon and the
// process.
#pragma once

#include "platform/win32/windows_headers.h"

#include <functional>
#include <map>
#include <string>

#include "platform/elements.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/process.h"
#include "platform/tray.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/window.h"
#include "window/element_texts.h"

namespace xiaoshi {
class EventRouter;
}

namespace xiaoshi::win32 {

// The elements as the layout creates them: fields and captions as texts, the
// timers as WM_TIMER timers of the window, numbered by their place in the layout.
class Win32Elements final : public Elements {
public:
  Win32Elements();

  Result<std::string> text(std::string_view field) const override;
  Status setText(std::string_view field, std::string_view text) override;
  Status setCaption(std::string_view label, std::string_view caption) override;
  Status setTimerEnabled(std::string_view timer, bool enabled) override;
  Status setTimerInterval(std::string_view timer, std::chrono::milliseconds interval) override;

  std::string caption(std::string_view label) const;
  // The timer's name for a WM_TIMER number, empty for none of ours.
  std::string_view timerName(UINT_PTR id) const;

  // Timers switched on before the window exists start once it does.
  void attach(HWND window);
  void onCaptionChanged(std::function<void()> handler) { m_onCaption = std::move(handler); }

private:
  struct Timer {
    UINT_PTR id = 0;
    UINT interval = 0;
    bool enabled = false;
  };
  Status apply(Timer& timer);

  ElementTexts m_texts;
  std::map<std::string, Timer, std::less<>> m_timers;
  HWND m_window = nullptr;
  std::function<void()> m_onCaption;
};

// The frameless window: a WS_POPUP with a taskbar button, painted by the core,
// its mouse messages routed by the core.
class FormWindow final : public Window {
public:
  FormWindow(HINSTANCE instance, const Resources& resources, Win32Elements& elements);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Creates the window, not yet shown, at the system's default place.
  Status create();
  void setRouter(EventRouter* router) { m_router = router; }
  HWND hwnd() const { return m_hwnd; }

  Status setLeft(float twips) override;
  Status setTop(float twips) override;
  Status setState(WindowState state) override;
  Status show() override;
  Status hide() override;
  std::uint32_t handle() const override;
  std::uint32_t iconHandle() const override;
  std::string caption() const override;

private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void mouseButton(UINT message, WPARAM wParam, LPARAM lParam);
  void mouseMove(WPARAM wParam, LPARAM lParam);
  bool setCursor();

  HINSTANCE m_instance;
  const Resources& m_resources;
  Win32Elements& m_elements;
  FontCache m_fonts;
  HWND m_hwnd = nullptr;
  EventRouter* m_router = nullptr;
  // Handlers that wait (a request, a box) let messages through; the mouse
  // must not start a second handler inside the first.
  int m_handlerDepth = 0;
};

class Win32MessageBox final : public MessageBox {
public:
  explicit Win32MessageBox(const FormWindow& owner) : m_owner(owner) {}
  Status show(std::string_view prompt, int buttons, std::optional<std::string_view> title) override;

private:
  const FormWindow& m_owner;
};

class Win32Pointer final : public Pointer {
public:
  Result<ScreenPoint> position() const override;
};

// Shell_NotifyIconA with the record as the core gives it.
class Win32Tray final : public Tray {
public:
  bool available() const override;
  Status notify(TrayMessage message, TrayRecordBytes& record) override;
};

// The link starts the system's file browser with the address; no shell.
class Win32Process final : public Process {
public:
  // The program to start; empty means explorer.exe in the Windows folder.
  explicit Win32Process(std::wstring program = {}) : m_program(std::move(program)) {}
  Status openInBrowser(std::string_view address) override;
  void endProcess() override;

  // The command line for an address: "explorer.exe " and the address.
  static std::wstring commandLine(std::string_view address);

private:
  std::wstring m_program;
};

} // namespace xiaoshi::win32
