// CreateProcessW of explorer.exe with the address, by its full path; ExitProcess.
#include "backends/win32/process.h"

#include "backends/win32/windows_headers.h"

#include "backends/win32/cp936_codec.h"
#include "platform/web_address.h"

namespace xiaoshi::win32 {

std::wstring Win32Process::commandLine(std::string_view address) {
  return L"explorer.exe " + wideOf(address);
}

Status Win32Process::openInBrowser(std::string_view address) {
  if (!isWebAddress(address))
    return makeError(ErrorKind::Failed, "not a web address");
  std::wstring program = m_program;
  if (program.empty()) {
    // The file browser in the Windows folder, by its full path: never one
    // that the program's own folder or the search path might hold.
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
      return makeError(ErrorKind::Failed, "cannot find the Windows folder");
    program = std::wstring(folder, length) + L"\\explorer.exe";
  }
  std::wstring command = commandLine(address);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    return makeError(ErrorKind::Failed, "cannot start the browser");
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

void Win32Process::endProcess() {
  ExitProcess(0);
}

} // namespace xiaoshi::win32
