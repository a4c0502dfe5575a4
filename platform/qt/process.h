// Leaving the program on Qt: the home page in the browser, and the end of the process.
#pragma once

#include <functional>

#include "platform/process.h"

namespace xiaoshi::qt {

class QtTray;

class QtProcess final : public Process {
public:
  explicit QtProcess(QtTray& tray) : m_tray(tray) {}

  Status openInBrowser(std::string_view address) override;
  void endProcess() override;
  // Runs just before the process ends, after the icon is taken down.
  void onEnd(std::function<void()> last) { m_onEnd = std::move(last); }

private:
  QtTray& m_tray;
  std::function<void()> m_onEnd;
};

} // namespace xiaoshi::qt
