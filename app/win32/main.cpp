// The Windows program: builds the window from its layout with Win32 and GDI, shows it, runs
// Form_Load.
#include "backends/win32/windows_headers.h"

#include <gdiplus.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/win32/single_instance.h"
#include "backends/win32/cp936_codec.h"
#include "backends/win32/elements.h"
#include "backends/win32/form_window.h"
#include "backends/win32/message_box.h"
#include "backends/win32/performance_clock.h"
#include "backends/win32/pointer.h"
#include "backends/win32/process.h"
#include "backends/win32/resources.h"
#include "backends/win32/system_time_clock.h"
#include "backends/win32/tool_tips.h"
#include "backends/win32/tray.h"
#include "backends/win32/xmlhttp.h"
#include "form/event_router.h"
#include "form/form_time.h"
#include "platform/services.h"
#include "window/layout.h"
#include "window/user_texts.h"
#ifdef XIAOSHI_RECORDING_CLOCK
#include "backends/win32/recording_clock.h"
#endif

namespace {

// Before there is a window to own it, a failure can only be told this way.
int fatal(std::string_view title, std::string_view message) {
  const std::wstring text = xiaoshi::win32::wideOf(message);
  const std::wstring wideTitle = xiaoshi::win32::wideOf(title);
  MessageBoxW(nullptr, text.c_str(), wideTitle.c_str(), MB_OK | MB_ICONERROR);
  return 1;
}

// COM for the request component, used on this one thread, and GDI+ for the pictures. What
// failed, in the user's words; none when both started.
std::optional<std::string_view> startLibraries() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return "无法初始化 COM";
  ULONG_PTR gdiplusToken = 0;
  const Gdiplus::GdiplusStartupInput gdiplusInput;
  if (Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok)
    return "无法初始化 GDI+";
  return std::nullopt;
}

// What the command line asks: /tray, in any case, or nothing. For any other argument the
// usage has been given and the program ends with `exitStatus` 2.
struct CommandLine {
  std::optional<int> exitStatus;
  bool tray = false;
};

// The text to standard error where there is one (a console in its own characters, a file or
// a pipe in UTF-8); a program started with none, as from the desktop, shows it in a box.
void tellUsage(std::string_view title, std::string_view text) {
  const std::wstring wide = xiaoshi::win32::wideOf(text);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE &&
      GetFileType(error) != FILE_TYPE_UNKNOWN) {
    if (GetConsoleMode(error, &mode)) {
      WriteConsoleW(error, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    return;
  }
  const std::wstring wideTitle = xiaoshi::win32::wideOf(title);
  MessageBoxW(nullptr, wide.c_str(), wideTitle.c_str(), MB_OK | MB_ICONERROR);
}

CommandLine readCommandLine(std::string_view title) {
  CommandLine result;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; words != nullptr && i < count; ++i) {
    if (lstrcmpiW(words[i], L"/tray") == 0) {
      result.tray = true;
      continue;
    }
    const auto argument = xiaoshi::win32::toUtf8(words[i]);
    tellUsage(title, xiaoshi::texts::windowsUnknownArgument(
                         "xiaoshi.exe", argument ? std::string_view(*argument) : "?"));
    result.exitStatus = 2;
    break;
  }
  LocalFree(words);
  return result;
}

// /tray: hidden in the notification area from the start, as the minimise button leaves the
// window, where there is one to take the icon; false when the window is to show as a normal
// start shows it.
bool startInTray(xiaoshi::EventRouter& router, const xiaoshi::win32::Win32Tray& tray) {
  if (!tray.available())
    return false;
  router.activate(xiaoshi::ElementId::MinimiseButton);
  return tray.iconShown();
}

// The thread's messages until the program ends; the exit code WM_QUIT carries.
int runMessages() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace xiaoshi;
  const FormSpec& form = layout::formSpec();
  const CommandLine commandLine = readCommandLine(form.title);
  if (commandLine.exitStatus)
    return *commandLine.exitStatus;
  // One program per session: a second start shows the first one's window and ends; a start
  // for the tray (at login) leaves a running window as it is.
  const win32_app::SingleInstance oneProgram;
  if (!oneProgram.first())
    return commandLine.tray ? 0 : oneProgram.askFirstToShow(form.title);
  if (const std::optional<std::string_view> failed = startLibraries())
    return fatal(form.title, *failed);

  auto resources = win32::Resources::load(instance);
  if (!resources) {
    return fatal(form.title, resources.error().kind == ErrorKind::Unavailable
                                 ? "程序缺少图片、图标或光标资源"
                                 : "无法读取程序的图片资源");
  }

  win32::PerformanceClock elapsed;
  win32::XmlHttp http(elapsed);
  win32::Cp936Codec codec;
#ifdef XIAOSHI_RECORDING_CLOCK
  win32::RecordingClock systemClock;
#else
  win32::SystemTimeClock systemClock;
#endif

  win32::Win32Elements elements(form);
  win32::FormWindow window(instance, form, **resources, elements);
  if (auto created = window.create(); !created)
    return fatal(form.title, "无法创建窗口");
  win32::Win32MessageBox messageBox(window, form.title);
  const win32::ToolTips toolTips(window.hwnd(), layout::toolTips());
  win32::Win32Tray tray;
  win32::Win32Pointer pointer;
  win32::Win32Process process;

  Services services{elements, window,  messageBox, systemClock, http,
                    codec,    elapsed, tray,       pointer,     process};
  FormTime formTime(services);
  EventRouter router(FormHandlers::of(formTime), elements, messageBox);
  window.setEvents(&router);
  router.tellBusyTo(window);
  // The icon's menu, as on Linux. Its quit takes the icon down first: an ended process would
  // leave it in the tray until the pointer passed over it.
  const win32::TrayMenu trayMenu(texts::TrayMenuShow, texts::TrayMenuQuit);
  window.setTrayMenu(trayMenu, [&tray, &process] {
    tray.removeIcon();
    process.endProcess();
  });

  // At the system's default place: the window is not moved before this. It is
  // painted before Form_Load, which pumps messages while its requests are out.
  if (!commandLine.tray || !startInTray(router, tray)) {
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    UpdateWindow(window.hwnd());
  }
  router.load();
  return runMessages();
}
