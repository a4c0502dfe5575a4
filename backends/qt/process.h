// Leaving the program on Qt: the home page in the browser, and the end of the process.
#pragma once

#include <functional>
#include <string_view>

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
  // The desktop's opener started but then failed (no browser, none it could start): called
  // on the user-interface thread with the address it was given, since the click that
  // started it has long been answered.
  void onOpenFailed(std::function<void(std::string_view address)> handler) {
    m_onOpenFailed = std::move(handler);
  }

private:
  QtTray& m_tray;
  std::function<void()> m_onEnd;
  std::function<void(std::string_view)> m_onOpenFailed;
};

} // namespace xiaoshi::qt
