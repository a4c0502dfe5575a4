// The Win32 runtime: elements, the window and its procedure, boxes, pointer, tray icon, process.
#include "platform/win32/win32_services.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cmath>
#include <cstring>

#include "platform/win32/cp936_codec.h"
#include "window/event_router.h"
#include "window/form_time.h"
#include "window/layout.h"
#include "window/paint.h"

namespace xiaoshi::win32 {

namespace {

constexpr wchar_t WindowClass[] = L"XiaoshiFormTime";

Result<int> twipsToPixels(float twips) {
  // Under the default rounding mode halves go to the even number: 2.5 pixels become 2 and 3.5
  // become 4. The check below turns away NaN, infinity and anything beyond a million before the
  // cast, which would be undefined for a value outside int.
  const double pixels = std::nearbyint(static_cast<double>(twips) / layout::TwipsPerPixel);
  if (!std::isfinite(pixels) || std::abs(pixels) > 1e6)
    return makeError(ErrorKind::Overflow, "窗口位置超出范围");
  return static_cast<int>(pixels);
}

// Shift 1, Ctrl 2, Alt 4, as the handlers are given them.
int shiftOf(WPARAM keys) {
  // The mouse message's key flags hold Shift and Ctrl but not Alt, so Alt is asked of GetKeyState,
  // which is negative while the key is down. Shift with Alt gives 1 | 4 = 5.
  return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

int buttonsOf(WPARAM keys) {
  // The flags describe the buttons after the event: in a button-up message the released button is
  // already missing, so 0 there means that the last one was let go.
  return ((keys & MK_LBUTTON) ? LeftButton : 0) | ((keys & MK_RBUTTON) ? RightButton : 0) |
         ((keys & MK_MBUTTON) ? MiddleButton : 0);
}

// Counts a handler as running for as long as the scope lasts.
class Depth {
public:
  // The guard has to be a named local; a temporary would lower the count again at once. Being a
  // count and not a flag, it stays above zero when an inner handler ends inside an outer one.
  explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
  ~Depth() { --m_depth; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;

private:
  int& m_depth;
};

} // namespace

// Elements.

Win32Elements::Win32Elements() {
  // Ids start at 1 because SetTimer needs a nonzero id for a window's timer. Nothing runs yet: the
  // timers are only noted down until attach() has a window for them.
  UINT_PTR nextId = 1;
  for (const layout::Element& element : layout::elements()) {
    switch (element.kind) {
    case layout::Kind::Timer:
      m_timers[std::string(element.name)] =
          Timer{nextId++, static_cast<UINT>(element.intervalMs), element.enabled};
      break;
    default:
      break;
    }
  }
}

Result<std::string> Win32Elements::text(std::string_view field) const {
  return m_texts.text(field);
}

Status Win32Elements::setText(std::string_view field, std::string_view text) {
  return m_texts.setText(field, text);
}

Status Win32Elements::setCaption(std::string_view label, std::string_view caption) {
  // A failed change returns here, so the callback below runs only when the caption was really
  // stored.
  XIAOSHI_TRY(m_texts.setCaption(label, caption));
  if (m_onCaption)
    m_onCaption();
  return {};
}

// Brings the system's timer into line with the record. Before attach() there is no window and this
// succeeds without doing anything; attach() then starts whatever is enabled. SetTimer with an id
// already running replaces that timer and begins its period anew.
Status Win32Elements::apply(Timer& timer) {
  if (m_window == nullptr)
    return {};
  if (!timer.enabled) {
    KillTimer(m_window, timer.id);
    return {};
  }
  // Windows raises intervals below its minimum (about 10 ms) to that minimum.
  if (SetTimer(m_window, timer.id, timer.interval, nullptr) == 0)
    return makeError(ErrorKind::Failed, "无法启动计时器");
  return {};
}

Status Win32Elements::setTimerEnabled(std::string_view timer, bool enabled) {
  const auto it = m_timers.find(timer);
  if (it == m_timers.end())
    return noSuchElement("计时器", timer);
  // Switching on a running timer leaves its rhythm alone.
  if (it->second.enabled == enabled)
    return {};
  it->second.enabled = enabled;
  return apply(it->second);
}

Status Win32Elements::setTimerInterval(std::string_view timer, std::chrono::milliseconds interval) {
  const auto it = m_timers.find(timer);
  if (it == m_timers.end())
    return noSuchElement("计时器", timer);
  // The upper bound also keeps the cast to UINT exact. Zero is accepted.
  if (interval.count() < 0 || interval.count() > USER_TIMER_MAXIMUM)
    return makeError(ErrorKind::Overflow, "计时器间隔超出范围");
  it->second.interval = static_cast<UINT>(interval.count());
  // A timer that is switched off only remembers the interval, and setTimerEnabled uses it later. A
  // running one restarts with it.
  return it->second.enabled ? apply(it->second) : Status{};
}

std::string Win32Elements::caption(std::string_view label) const {
  return m_texts.caption(label);
}

std::string_view Win32Elements::timerName(UINT_PTR id) const {
  // An id that is not in the map gives an empty name, which the WM_TIMER case takes as nothing to
  // tick. The returned view points into the map's key.
  for (const auto& [name, timer] : m_timers) {
    if (timer.id == id)
      return name;
  }
  return {};
}

void Win32Elements::attach(HWND window) {
  // The handle must be stored before the loop, since apply() does nothing while it is null.
  m_window = window;
  for (auto& [name, timer] : m_timers) {
    if (timer.enabled)
      (void)apply(timer);
  }
}

// The window.

FormWindow::FormWindow(HINSTANCE instance, const Resources& resources, Win32Elements& elements)
    : m_instance(instance), m_resources(resources), m_elements(elements) {}

FormWindow::~FormWindow() {
  if (m_hwnd != nullptr) {
    // DestroyWindow sends further messages to the procedure. With the pointer cleared first they
    // go to DefWindowProcW and not into an object that is being destroyed.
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
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
  windowClass.lpszClassName = WindowClass;
  // A class left registered by an earlier window of this process is reused, so that error is not a
  // failure.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return makeError(ErrorKind::Failed, "无法注册窗口类");

  const layout::Element& form = layout::form();
  const PixelRect client = layout::innerArea(form);
  const std::wstring caption = wideOf(form.caption);
  // The system places only overlapped windows by default; a pop-up asked for
  // CW_USEDEFAULT lands at (0, 0). So the window is made overlapped, where the
  // system puts a new window, and then loses its frame before it is shown.
  m_hwnd = CreateWindowExW(WS_EX_APPWINDOW, WindowClass, caption.c_str(), WS_OVERLAPPED,
                           CW_USEDEFAULT, CW_USEDEFAULT, client.width, client.height, nullptr,
                           nullptr, m_instance, this);
  if (m_hwnd == nullptr)
    return makeError(ErrorKind::Failed, "无法创建窗口");
  // The system keeps the old frame's measurements until SWP_FRAMECHANGED makes it work them out
  // again, so the styles come first and SetWindowPos after them. SWP_NOMOVE keeps the place the
  // system chose. Neither style has WS_VISIBLE: the window stays hidden until it is shown.
  SetWindowLongPtrW(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_MINIMIZEBOX));
  SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, WS_EX_APPWINDOW);
  SetWindowPos(m_hwnd, nullptr, 0, 0, client.width, client.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_resources.clockIcon()));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(m_resources.smallClockIcon()));
  // This starts the enabled timers, so it has to follow the creation of the window. Ticks that
  // arrive before a router is set fall through to DefWindowProcW.
  m_elements.attach(m_hwnd);
  // InvalidateRect only marks the window as stale. Several caption changes in one handler
  // therefore end in a single WM_PAINT.
  m_elements.onCaptionChanged([this] { InvalidateRect(m_hwnd, nullptr, FALSE); });
  return {};
}

LRESULT CALLBACK FormWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The last argument of CreateWindowExW arrives here as lpCreateParams; it is the FormWindow that
  // later messages are looked up by.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // m_hwnd is assigned only after CreateWindowExW returns, so messages sent during creation get
  // the default treatment, including WM_NCCREATE, whose default answer lets creation go on.
  if (self == nullptr || self->m_hwnd == nullptr)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT:
    paint();
    return 0;
  case WM_ERASEBKGND:
    // The window picture covers every pixel.
    return 1;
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
    // Outside the client area, or when setCursor cannot decide, the default procedure picks the
    // cursor.
    if (LOWORD(lParam) == HTCLIENT && setCursor())
      return TRUE;
    break;
  case WM_TIMER:
    // Unlike the mouse handlers, a tick is not held back by m_handlerDepth: timers go on while
    // another handler is inside a message box. The tick raises the depth itself, so mouse input
    // arriving meanwhile does not reach the router.
    if (m_router != nullptr) {
      const std::string_view timer = m_elements.timerName(wParam);
      if (!timer.empty()) {
        const Depth depth(m_handlerDepth);
        m_router->tick(timer);
      }
      return 0;
    }
    break;
  case WM_CLOSE:
    // Closed from outside (the taskbar, Alt+F4): the program ends, as with the close button.
    PostQuitMessage(0);
    return 0;
  default:
    break;
  }
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

void FormWindow::paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint must both run even if the buffer cannot be made; otherwise the area
  // stays invalid and WM_PAINT keeps coming.
  HDC dc = BeginPaint(m_hwnd, &ps);
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Drawn off screen first, so the strip never flickers over the background.
  HDC buffer = CreateCompatibleDC(dc);
  // The bitmap is made to match the window's DC and not the buffer: a new memory DC holds a
  // monochrome bitmap, and one made to match it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  if (buffer != nullptr && bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(buffer, bitmap);
    {
      GdiCanvas canvas(buffer, m_resources, m_fonts);
      // Captions are looked up during the painting, so the picture shows the text as it stands
      // now, not as it stood when the window was invalidated.
      paintWindow(canvas, [this](std::string_view label) { return m_elements.caption(label); });
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before DeleteObject, which fails on one that is still
    // selected.
    SelectObject(buffer, previous);
  }
  if (bitmap != nullptr)
    DeleteObject(bitmap);
  if (buffer != nullptr)
    DeleteDC(buffer);
  EndPaint(m_hwnd, &ps);
}

void FormWindow::mouseButton(UINT message, WPARAM wParam, LPARAM lParam) {
  // With the mouse captured, points left of or above the window are negative. These macros keep
  // the sign; LOWORD would turn -5 into 65531.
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
  // This test comes after the capture handling, so a release that arrives during a running handler
  // still frees the mouse, though the router is not told of it.
  if (m_router == nullptr || m_handlerDepth > 0)
    return;
  const Depth depth(m_handlerDepth);
  if (down)
    m_router->press(button, shiftOf(wParam), point);
  else
    m_router->release(button, shiftOf(wParam), point);
  // The handler may have changed what lies under the pointer, and WM_SETCURSOR is not sent while
  // the mouse is captured.
  setCursor();
}

void FormWindow::mouseMove(WPARAM wParam, LPARAM lParam) {
  if (m_router == nullptr || m_handlerDepth > 0)
    return;
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  RECT client;
  GetClientRect(m_hwnd, &client);
  const bool overWindow = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
  const Depth depth(m_handlerDepth);
  // The icon reports its mouse actions as this same message, with the number
  // of the action where the pointer's X would be. A real move of the pointer
  // comes only while the window is shown, and lies over it unless the window
  // holds the mouse.
  if (IsWindowVisible(m_hwnd) && (overWindow || GetCapture() == m_hwnd)) {
    m_router->move(buttonsOf(wParam), shiftOf(wParam), {x, y});
    setCursor();
  } else {
    // For example, WM_LBUTTONUP on the icon arrives with lParam 0x0202, which reads as x = 514, y
    // = 0. With the window hidden it comes here, and LOWORD gives back 514 as the action.
    m_router->trayMessage(LOWORD(lParam));
  }
}

bool FormWindow::setCursor() {
  if (m_router == nullptr)
    return false;
  POINT pointer;
  // The pointer is read afresh and not taken from a message, so the answer fits its place after a
  // handler that may have moved the window.
  if (!GetCursorPos(&pointer) || !ScreenToClient(m_hwnd, &pointer))
    return false;
  const bool hand = m_router->cursor({pointer.x, pointer.y}) == layout::CursorKind::Hand;
  SetCursor(hand ? m_resources.handCursor() : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
  return true;
}

Status FormWindow::setLeft(float twips) {
  const auto pixels = twipsToPixels(twips);
  // A value that does not convert returns before the window is touched.
  if (!pixels)
    return pixels.error();
  // SetWindowPos takes both coordinates, so the present top is read and passed back unchanged. The
  // zero width and height are ignored because of SWP_NOSIZE.
  RECT place;
  GetWindowRect(m_hwnd, &place);
  if (!SetWindowPos(m_hwnd, nullptr, *pixels, place.top, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    return makeError(ErrorKind::Failed, "无法移动窗口");
  return {};
}

Status FormWindow::setTop(float twips) {
  const auto pixels = twipsToPixels(twips);
  if (!pixels)
    return pixels.error();
  // The mirror of setLeft: here the present left edge is kept.
  RECT place;
  GetWindowRect(m_hwnd, &place);
  if (!SetWindowPos(m_hwnd, nullptr, place.left, *pixels, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    return makeError(ErrorKind::Failed, "无法移动窗口");
  return {};
}

Status FormWindow::setState(WindowState state) {
  switch (state) {
  case WindowState::Normal:
    // SW_RESTORE would also show and activate a hidden window, so it is used only to leave the
    // minimised or maximised state. For a window that is merely hidden, Normal changes nothing.
    if (IsIconic(m_hwnd) || IsZoomed(m_hwnd))
      ShowWindow(m_hwnd, SW_RESTORE);
    break;
  case WindowState::Minimized:
    ShowWindow(m_hwnd, SW_MINIMIZE);
    break;
  case WindowState::Maximized:
    ShowWindow(m_hwnd, SW_MAXIMIZE);
    break;
  }
  return {};
}

Status FormWindow::show() {
  ShowWindow(m_hwnd, SW_SHOW);
  SetForegroundWindow(m_hwnd);
  // Sends the pending WM_PAINT at once, so the window has its picture before control returns to
  // the message loop.
  UpdateWindow(m_hwnd);
  return {};
}

Status FormWindow::hide() {
  ShowWindow(m_hwnd, SW_HIDE);
  return {};
}

std::uint32_t FormWindow::handle() const {
  // Window and icon handles have only 32 significant bits even in a 64-bit process, so the
  // narrowing loses nothing.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_hwnd));
}

std::uint32_t FormWindow::iconHandle() const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_resources.clockIcon()));
}

std::string FormWindow::caption() const {
  wchar_t text[256] = {};
  // The buffer includes the terminator, so a caption longer than 255 characters is cut. An empty
  // caption, a failed read and text that does not convert all give an empty string.
  const int length = GetWindowTextW(m_hwnd, text, static_cast<int>(std::size(text)));
  auto utf8 = toUtf8(std::wstring_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
  return utf8 ? std::move(utf8).value() : std::string();
}

// Message boxes.

Status Win32MessageBox::show(std::string_view prompt, int, std::optional<std::string_view> title) {
  // A prompt that does not convert is reported as an error and no box appears.
  auto widePrompt = toWide(prompt);
  if (!widePrompt)
    return widePrompt.error();
  const std::wstring wideTitle = wideOf(title ? *title : layout::form().caption);
  // Every box here has one OK button, whatever else it is asked for.
  if (MessageBoxW(m_owner.hwnd(), widePrompt->c_str(), wideTitle.c_str(), MB_OK) == 0)
    return makeError(ErrorKind::Failed, "无法显示消息框");
  return {};
}

Result<ScreenPoint> Win32Pointer::position() const {
  POINT point{};
  if (!GetCursorPos(&point))
    return makeError(ErrorKind::Failed, "无法读取指针位置");
  return ScreenPoint{point.x, point.y};
}

// The notification-area icon.

bool Win32Tray::available() const {
  // This is the class of the taskbar's window; without a running shell there is none, and the
  // answer is false.
  return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

Status Win32Tray::notify(TrayMessage message, TrayRecordBytes& record) {
  static_assert(sizeof(NOTIFYICONDATAA) >= std::tuple_size_v<TrayRecordBytes>);
  // The record is the first, 88-byte form of the structure; its cbSize says so.
  NOTIFYICONDATAA data;
  // The record fills only the front of the structure, so the rest must be zero and not leftovers
  // from the stack.
  std::memset(&data, 0, sizeof data);
  std::memcpy(&data, record.data(), record.size());
  const BOOL done = Shell_NotifyIconA(static_cast<DWORD>(message), &data);
  // The record is copied back before the result is tested, so the caller gets the structure as the
  // call left it, on failure too.
  std::memcpy(record.data(), &data, record.size());
  if (!done)
    return makeError(ErrorKind::Failed, "无法更改通知区域图标");
  return {};
}

// Leaving the program.

std::wstring Win32Process::commandLine(std::string_view address) {
  // The first word only fills the program-name place of the command line. What is started is
  // decided by the path given to CreateProcessW, even if m_program names something else.
  return L"explorer.exe " + wideOf(address);
}

Status Win32Process::openInBrowser(std::string_view address) {
  if (!(address.starts_with("http://") || address.starts_with("https://")))
    return makeError(ErrorKind::Failed, "网页地址无效");
  std::wstring program = m_program;
  if (program.empty()) {
    // The file browser in the Windows folder, by its full path: never one
    // that the program's own folder or the search path might hold.
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // If the buffer is too small, GetWindowsDirectoryW returns the size it needs, so a length of
    // MAX_PATH or more means the folder was not written.
    if (length == 0 || length >= MAX_PATH)
      return makeError(ErrorKind::Failed, "找不到 Windows 目录");
    program = std::wstring(folder, length) + L"\\explorer.exe";
  }
  // CreateProcessW may write into its command line, so it gets a modifiable string of its own.
  std::wstring command = commandLine(address);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    return makeError(ErrorKind::Failed, "无法打开浏览器");
  // Closing the handles does not end the new process; nobody waits for it. Success means that it
  // started, not that the page opened.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

void Win32Process::endProcess() {
  // This does not return, and destructors of objects on the stack do not run. Anything to be
  // undone, such as the tray icon, must be undone before the call.
  ExitProcess(0);
}

} // namespace xiaoshi::win32
