// Leaving the program on Win32: the file browser for the home page, and ExitProcess.
#pragma once

#include <string>

#include "platform/process.h"

namespace xiaoshi::win32 {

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
