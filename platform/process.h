// Leaving the program: the browser for the home page, and the end of the process.
#pragma once

#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

class Process {
public:
  virtual ~Process() = default;

  // Hands a web address to the user's browser, in a normal, focused window.
  // Never through a shell.
  virtual Status openInBrowser(std::string_view address) = 0;
  // Ends the process at once; no further handler runs.
  virtual void endProcess() = 0;
};

} // namespace xiaoshi
