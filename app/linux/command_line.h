// What the program is asked on its command line: --help, --version, --tray, and Qt's own options.
#pragma once

#include <optional>
#include <string_view>

namespace xiaoshi::linux_app {

struct CommandLine {
  // Set when the program ends at once with it: 0 once --help or --version is answered on
  // standard output, 2 for an argument it does not know (said on standard error, with the
  // usage), 1 when the answer could not be written.
  std::optional<int> exitStatus;
  // --tray: the window starts hidden in the notification area.
  bool tray = false;
};

// Reads the arguments; Qt's own options are left for QApplication. Nothing here needs a
// display.
CommandLine readCommandLine(int argc, const char* const* argv, std::string_view version);

} // namespace xiaoshi::linux_app
