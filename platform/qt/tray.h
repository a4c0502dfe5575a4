// The notification-area icon on Qt; its mouse actions are reported as the
// numbers of the mouse messages they stand for.
#pragma once

#include <QSystemTrayIcon>

#include <functional>
#include <vector>

#include "platform/text_codec.h"
#include "platform/tray.h"

namespace xiaoshi::qt {

class Resources;

class QtTray final : public Tray {
public:
  QtTray(const TextCodec& codec, const Resources& resources);

  bool available() const override;
  Status notify(TrayMessage message, TrayRecordBytes& record) override;

  void onReport(std::function<void(unsigned message)> handler) { m_onReport = std::move(handler); }
  void hideIcon() { m_icon.hide(); }
  // The menu a right click opens (a StatusNotifier host shows nothing without one).
  void setContextMenu(QMenu* menu) { m_icon.setContextMenu(menu); }
  const QSystemTrayIcon& icon() const { return m_icon; }

  // The messages an activation stands for.
  static std::vector<unsigned> messagesFor(QSystemTrayIcon::ActivationReason reason,
                                           bool statusNotifier);

private:
  const TextCodec& m_codec;
  QSystemTrayIcon m_icon;
  std::function<void(unsigned)> m_onReport;
};

} // namespace xiaoshi::qt
