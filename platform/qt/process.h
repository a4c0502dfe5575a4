// Leaving the program on Qt: the home page in the browser, and the end of the process.
#pragma once

#include "platform/process.h"

namespace xiaoshi::qt {

class QtTray;

class QtProcess final : public Process {
public:
  explicit QtProcess(QtTray& tray) : m_tray(tray) {}

  Status openInBrowser(std::string_view address) override;
  void endProcess() override;

private:
  QtTray& m_tray;
};

} // namespace xiaoshi::qt
