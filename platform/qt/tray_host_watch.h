// Brings a hidden window back when the tray that holds its icon goes away.
#pragma once

#include <functional>
#include <memory>

#include "platform/tray.h"

class QDBusServiceWatcher;

namespace xiaoshi::qt {

// Stands between the core and the tray: while an icon it put up is shown, it watches the
// tray's host, the StatusNotifier watcher on the session bus or the XEmbed tray's
// selection owner, and reports once when that host is gone.
class TrayHostWatch final : public Tray {
public:
  explicit TrayHostWatch(Tray& tray);
  ~TrayHostWatch() override;
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  bool available() const override;
  Status notify(TrayMessage message, TrayRecordBytes& record) override;

  // Called on the user-interface thread, with the watch already ended.
  void onHostGone(std::function<void()> handler) { m_onGone = std::move(handler); }
  // Asks after the XEmbed tray, which has no signal of its own; called on the clock's
  // tick, so a hidden window wakes no more often than the clock does.
  void check();

private:
  void arm();
  void disarm();
  void gone();

  Tray& m_tray;
  std::function<void()> m_onGone;
  std::unique_ptr<QDBusServiceWatcher> m_watcher;
  // While an XEmbed tray holds the icon: Qt tracks its owner, which check() asks.
  bool m_asking = false;
};

} // namespace xiaoshi::qt
