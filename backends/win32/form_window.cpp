// The window procedure: paint, mouse, keys, timers, the tray and screen readers handed to the core.
#include "backends/win32/form_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include "backends/host_support/host_support.h"
#include "backends/win32/cp936_codec.h"
#include "backends/win32/elements.h"
#include "backends/win32/resources.h"
#include "backends/win32/tool_tips.h"
#include "platform/tray.h"

namespace xiaoshi::win32 {

namespace {

constexpr wchar_t WindowClass[] = L"XiaoshiFormTime";
// Posted to itself: click an element, as a screen reader's default action asked.
constexpr UINT ActivateMessage = WM_APP + 1;

// The keys the window answers; none for the rest.
std::optional<Key> keyOf(WPARAM key) {
  switch (key) {
  case VK_TAB:
    return Key::Tab;
  case VK_RETURN:
    return Key::Enter;
  case VK_SPACE:
    return Key::Space;
  case VK_ESCAPE:
    return Key::Escape;
  default:
    return std::nullopt;
  }
}

// The modifiers held with a key, Shift 1, Ctrl 2, Alt 4.
int keyShift() {
  return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// Shift 1, Ctrl 2, Alt 4, as the handlers are given them.
int shiftOf(WPARAM keys) {
  return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

int buttonsOf(WPARAM keys) {
  return ((keys & MK_LBUTTON) ? LeftButton : 0) | ((keys & MK_RBUTTON) ? RightButton : 0) |
         ((keys & MK_MBUTTON) ? MiddleButton : 0);
}

HCURSOR arrowCursor() {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
}

// IDC_APPSTARTING, the arrow with the busy sign: the close button and a drag still work.
HCURSOR busyCursor() {
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(32650));
}

} // namespace

FormWindow::FormWindow(HINSTANCE instance, const FormSpec& form, const Resources& resources,
                       Win32Elements& elements)
    : m_instance(instance), m_title(wideOf(form.title)), m_width(form.width), m_height(form.height),
      m_resources(resources), m_elements(elements),
      m_accessibleElements(form.accessible.begin(), form.accessible.end()) {}

FormWindow::~FormWindow() {
  if (m_accessible != nullptr) {
    // A screen reader may hold it on; it answers that the window is gone.
    m_accessible->disconnect();
    m_accessible->Release();
  }
  if (m_hwnd != nullptr) {
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

Status FormWindow::create() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &FormWindow::procedure;
  windowClass.hInstance = m_instance;
  windowClass.hIcon = m_resources.clockIcon();
  windowClass.hIconSm = m_resources.smallClockIcon();
  windowClass.hCursor = arrowCursor();
  windowClass.lpszClassName = WindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return makeError(ErrorKind::Failed, "cannot register window class");

  // The system places only overlapped windows by default; a pop-up asked for
  // CW_USEDEFAULT lands at (0, 0). So the window is made overlapped, where the
  // system puts a new window, and then loses its frame before it is shown.
  m_hwnd =
      CreateWindowExW(WS_EX_APPWINDOW, WindowClass, m_title.c_str(), WS_OVERLAPPED, CW_USEDEFAULT,
                      CW_USEDEFAULT, m_width, m_height, nullptr, nullptr, m_instance, this);
  if (m_hwnd == nullptr)
    return makeError(ErrorKind::Failed, "cannot create window");
  SetWindowLongPtrW(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_MINIMIZEBOX));
  SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, WS_EX_APPWINDOW);
  SetWindowPos(m_hwnd, nullptr, 0, 0, m_width, m_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_resources.clockIcon()));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(m_resources.smallClockIcon()));
  m_elements.attach(m_hwnd);
  m_elements.onCaptionChanged([this](ElementId label) { captionChanged(label); });
  return {};
}

LRESULT CALLBACK FormWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->m_hwnd == nullptr)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

HWND FormWindow::findRunning() {
  return FindWindowW(WindowClass, nullptr);
}

UINT FormWindow::showRequest() {
  static const UINT message = RegisterWindowMessageW(L"com.example.lanxiu.xiaoshi.show");
  return message;
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == showRequest() && message != 0) {
    restore();
    return 1;
  }
  if (const std::optional<LRESULT> answer = input(message, wParam, lParam))
    return *answer;
  switch (message) {
  case WM_PAINT:
    paint();
    return 0;
  case WM_ERASEBKGND:
    // The window picture covers every pixel.
    return 1;
  case WM_TIMER:
    if (m_events != nullptr) {
      if (const auto timer = m_elements.timerMessage(wParam))
        m_events->tick(*timer);
      return 0;
    }
    break;
  case AimedTickMessage:
    if (const auto timer = m_elements.aimedTick(wParam); timer && m_events != nullptr)
      m_events->tick(*timer);
    return 0;
  case WM_NOTIFY:
    if (const auto answer = toolTipText(lParam))
      return *answer;
    break;
  case ActivateMessage:
    if (m_events != nullptr)
      m_events->activate(static_cast<ElementId>(wParam));
    return 0;
  case WM_GETOBJECT:
    return accessibleObject(wParam, lParam);
  case WM_CLOSE:
    // Closed from outside (the taskbar, Alt+F4): the program ends, as with the close button.
    PostQuitMessage(0);
    return 0;
  default:
    break;
  }
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

std::optional<LRESULT> FormWindow::input(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    mouseButton(message, wParam, lParam);
    return 0;
  case WM_MOUSEMOVE:
    mouseMove(wParam, lParam);
    return 0;
  case WM_SETCURSOR:
    if (LOWORD(lParam) == HTCLIENT && setCursor())
      return TRUE;
    break;
  case WM_KEYDOWN:
    if (keyDown(wParam, lParam))
      return 0;
    break;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    focusChanged(message == WM_SETFOCUS);
    return 0;
  default:
    break;
  }
  return std::nullopt;
}

void FormWindow::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hwnd, &ps);
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Drawn off screen first, so the strip never flickers over the background.
  HDC buffer = m_events ? CreateCompatibleDC(dc) : nullptr;
  HBITMAP bitmap = buffer ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
  if (buffer != nullptr && bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(buffer, bitmap);
    {
      GdiCanvas canvas(buffer, m_resources, m_fonts);
      m_events->paint(canvas, [this](ElementId label) { return m_elements.caption(label); });
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, previous);
  }
  if (bitmap != nullptr)
    DeleteObject(bitmap);
  if (buffer != nullptr)
    DeleteDC(buffer);
  EndPaint(m_hwnd, &ps);
}

void FormWindow::mouseButton(UINT message, WPARAM wParam, LPARAM lParam) {
  const PixelPoint point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int button = LeftButton;
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP)
    button = RightButton;
  else if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP)
    button = MiddleButton;
  const bool down =
      message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  // The window keeps the mouse from the first press to the last release, as
  // the core's routing expects.
  if (down)
    SetCapture(m_hwnd);
  else if (buttonsOf(wParam) == 0 && GetCapture() == m_hwnd)
    ReleaseCapture();
  // Every press and release goes to the core, also while a handler waits: it
  // decides what may run then (a drag and the close button may).
  if (m_events == nullptr)
    return;
  if (down) {
    // A release taken by a box or another window never came here: the core
    // learns which buttons are really held besides this one.
    m_events->syncHeldButtons(buttonsOf(wParam) & ~button);
    m_events->press(button, shiftOf(wParam), point);
  } else {
    m_events->release(button, shiftOf(wParam), point);
  }
  setCursor();
}

void FormWindow::mouseMove(WPARAM wParam, LPARAM lParam) {
  if (m_events == nullptr)
    return;
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  RECT client;
  GetClientRect(m_hwnd, &client);
  const bool overWindow = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
  // The icon reports its mouse actions as this same message, with the number
  // of the action where the pointer's X would be. A real move of the pointer
  // comes only while the window is shown, and lies over it unless the window
  // holds the mouse.
  if (IsWindowVisible(m_hwnd) && (overWindow || GetCapture() == m_hwnd)) {
    m_events->move(buttonsOf(wParam), shiftOf(wParam), {x, y});
    setCursor();
  } else {
    const unsigned report = LOWORD(lParam);
    m_events->trayReport(report);
    if (report == tray_report::RightUp)
      openTrayMenu();
  }
}

void FormWindow::restore() {
  // The core decides what the restore does while a handler runs.
  if (m_events != nullptr)
    m_events->trayReport(tray_report::LeftDoubleClick);
  SetForegroundWindow(m_hwnd);
}

void FormWindow::openTrayMenu() {
  if (m_trayMenu == nullptr)
    return;
  switch (m_trayMenu->open(m_hwnd)) {
  case TrayMenu::Choice::Show:
    restore();
    break;
  case TrayMenu::Choice::Quit:
    if (m_quit)
      m_quit();
    break;
  case TrayMenu::Choice::None:
    break;
  }
}

bool FormWindow::keyDown(WPARAM key, LPARAM flags) {
  const auto answered = keyOf(key);
  if (m_events == nullptr || !answered)
    return false;
  // A held key clicks once.
  if ((flags & (1L << 30)) != 0)
    return true;
  const auto before = m_events->focusedElement();
  const bool used = m_events->key(*answered, keyShift());
  if (m_events->focusedElement() != before)
    focusMoved();
  return used;
}

void FormWindow::focusChanged(bool hasFocus) {
  m_hasKeyboard = hasFocus;
  if (m_events != nullptr)
    m_events->keyboardFocus(hasFocus);
  InvalidateRect(m_hwnd, nullptr, FALSE);
  if (hasFocus)
    focusMoved();
}

void FormWindow::focusMoved() {
  InvalidateRect(m_hwnd, nullptr, FALSE);
  if (!m_hasKeyboard)
    return;
  const auto focused = focusedElement();
  LONG child = CHILDID_SELF;
  for (std::size_t i = 0; focused && i < m_accessibleElements.size(); ++i) {
    if (m_accessibleElements[i].element == *focused)
      child = static_cast<LONG>(i + 1);
  }
  NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hwnd, OBJID_CLIENT, child);
}

void FormWindow::captionChanged(ElementId label) {
  InvalidateRect(m_hwnd, nullptr, FALSE);
  // Asked on every change, so the core can count the clock's seconds.
  if (m_events == nullptr || !m_events->tellCaptionChange(label))
    return;
  for (std::size_t i = 0; i < m_accessibleElements.size(); ++i) {
    if (m_accessibleElements[i].element == label)
      NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_hwnd, OBJID_CLIENT, static_cast<LONG>(i + 1));
  }
}

std::optional<LRESULT> FormWindow::toolTipText(LPARAM lParam) {
  // A tip without text of its own asks for it as it shows: the element's description.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header == nullptr || header->code != TTN_GETDISPINFOW)
    return std::nullopt;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
  const std::optional<ElementId> element = ToolTips::elementOf(header->idFrom);
  m_tipText = element ? wideOf(m_elements.description(*element)) : std::wstring();
  info->hinst = nullptr;
  info->lpszText = m_tipText.data();
  return 0;
}

std::string_view FormWindow::description(ElementId label) const {
  return m_elements.description(label);
}

LRESULT FormWindow::accessibleObject(WPARAM wParam, LPARAM lParam) {
  // The client area is the window's own; the frame and the rest the system answers.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT)
    return DefWindowProcW(m_hwnd, WM_GETOBJECT, wParam, lParam);
  if (m_accessible == nullptr)
    m_accessible = new FormAccessible(m_hwnd, m_title, m_accessibleElements, *this);
  return LresultFromObject(IID_IAccessible, wParam, m_accessible);
}

std::string_view FormWindow::caption(ElementId label) const {
  return m_elements.caption(label);
}

std::optional<ElementId> FormWindow::focusedElement() const {
  return m_events ? m_events->focusedElement() : std::nullopt;
}

void FormWindow::activateLater(ElementId element) {
  // The screen reader has its answer before the handler waits for the network or a box.
  PostMessageW(m_hwnd, ActivateMessage, static_cast<WPARAM>(element), 0);
}

bool FormWindow::setCursor() {
  if (m_events == nullptr)
    return false;
  POINT pointer;
  if (!GetCursorPos(&pointer) || !ScreenToClient(m_hwnd, &pointer))
    return false;
  if (m_busy) {
    SetCursor(busyCursor());
    return true;
  }
  const bool hand = m_events->cursor({pointer.x, pointer.y}) == CursorKind::Hand;
  SetCursor(hand ? m_resources.handCursor() : arrowCursor());
  return true;
}

void FormWindow::setBusy(bool busy) {
  if (busy == m_busy)
    return;
  m_busy = busy;
  // At once where the pointer is over the window: the wait may bring no move to show it on.
  POINT pointer;
  if (GetCursorPos(&pointer) && WindowFromPoint(pointer) == m_hwnd)
    setCursor();
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, m_hwnd, OBJID_CLIENT, CHILDID_SELF);
}

Status FormWindow::moveTo(int x, int y) {
  if (!SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    return makeError(ErrorKind::Failed, "cannot move window");
  return {};
}

Status FormWindow::setLeft(float twips) {
  const int left = XIAOSHI_TRY(twipsToPixels(twips));
  RECT place;
  GetWindowRect(m_hwnd, &place);
  return moveTo(left, place.top);
}

Status FormWindow::setTop(float twips) {
  const int top = XIAOSHI_TRY(twipsToPixels(twips));
  RECT place;
  GetWindowRect(m_hwnd, &place);
  return moveTo(place.left, top);
}

Status FormWindow::setState(WindowState state) {
  switch (state) {
  case WindowState::Normal:
    if (IsIconic(m_hwnd) || IsZoomed(m_hwnd))
      ShowWindow(m_hwnd, SW_RESTORE);
    break;
  case WindowState::Minimized:
    ShowWindow(m_hwnd, SW_MINIMIZE);
    break;
  }
  return {};
}

Status FormWindow::show() {
  ShowWindow(m_hwnd, SW_SHOW);
  SetForegroundWindow(m_hwnd);
  UpdateWindow(m_hwnd);
  return {};
}

Status FormWindow::hide() {
  ShowWindow(m_hwnd, SW_HIDE);
  return {};
}

std::uint32_t FormWindow::handle() const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_hwnd));
}

std::uint32_t FormWindow::iconHandle() const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_resources.clockIcon()));
}

std::string FormWindow::caption() const {
  wchar_t text[256] = {};
  const int length = GetWindowTextW(m_hwnd, text, static_cast<int>(std::size(text)));
  auto utf8 = toUtf8(std::wstring_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
  return utf8 ? std::move(utf8).value() : std::string();
}

} // namespace xiaoshi::win32
