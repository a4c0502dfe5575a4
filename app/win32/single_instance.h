// One running program per Windows session: a named mutex, and the first one's window.
#pragma once

#include "backends/win32/windows_headers.h"

#include <string_view>

namespace xiaoshi::win32_app {

class SingleInstance {
public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the program to run: the first, or one that could not tell.
  bool first() const { return m_first; }
  // For a later start: asks the first one's window to come to the front, and gives the
  // exit status (0 once it did; 1, said in a box of that title, when it did not).
  int askFirstToShow(std::string_view title) const;

private:
  HANDLE m_mutex = nullptr;
  bool m_first = true;
};

} // namespace xiaoshi::win32_app
