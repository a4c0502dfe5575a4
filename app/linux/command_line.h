// The two questions the program answers on its command line, --help and --version.
#pragma once

#include <optional>
#include <string_view>

namespace xiaoshi::linux_app {

// Answers --help or --version on standard output and gives the exit status; empty when
// the program is to start. Every other argument is ignored; nothing here needs a display.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::string_view version);

} // namespace xiaoshi::linux_app
