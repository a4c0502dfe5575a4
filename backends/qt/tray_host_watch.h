// Brings a hidden window back when the tray that holds its icon goes away.
#pragma once

#include <functional>

#include "platform/tray.h"

namespace xiaoshi::qt {

// Stands between the core and the tray: while an icon it put up is shown, it watches the
// tray's host, the StatusNotifier watcher on the session bus or the XEmbed tray's
// selection owner, and reports once when that host is gone. It asks no bus itself: the
// program follows the watcher's name off the window's thread and says when it went.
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
  // Whether the icon is shown through the StatusNotifier watcher, as Qt chose at start-up.
  void watchStatusNotifier(bool yes) { m_statusNotifier = yes; }
  // The watcher's name left the session bus.
  void statusNotifierGone();

private:
  void arm();
  void disarm();
  void gone();

  Tray& m_tray;
  std::function<void()> m_onGone;
  bool m_statusNotifier = false;
  // While the StatusNotifier watcher holds the icon.
  bool m_watching = false;
  // While an XEmbed tray holds the icon: Qt tracks its owner, which check() asks.
  bool m_asking = false;
};

} // namespace xiaoshi::qt
