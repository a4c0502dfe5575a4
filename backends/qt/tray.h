// The notification-area icon on Qt; its mouse actions are reported as the
// numbers of the mouse messages they stand for.
#pragma once

#include <QSystemTrayIcon>

class QMenu;

#include <functional>
#include <memory>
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
  void hideIcon();
  // The menu a right click opens (a StatusNotifier host shows nothing without one).
  void setContextMenu(QMenu* menu);
  // The icon, made on first use.
  QSystemTrayIcon& icon();
  // Qt shows the icon through the StatusNotifier watcher (its choice at start-up, which the
  // program made sure it took from a bus that answered). Such a tray is there only while
  // the watcher is and the bus answers, which ANSWERS tells without waiting long.
  void useStatusNotifier(std::function<bool()> answers) {
    m_statusNotifier = true;
    m_answers = std::move(answers);
  }
  bool statusNotifier() const { return m_statusNotifier; }
  bool iconMade() const { return m_icon != nullptr; }
  // Whether the icon is up now.
  bool iconShown() const { return m_icon && m_icon->isVisible(); }

  // The messages an activation stands for.
  static std::vector<unsigned> messagesFor(QSystemTrayIcon::ActivationReason reason,
                                           bool statusNotifier);

private:
  const TextCodec& m_codec;
  const Resources& m_resources;
  // Made when the window first hides: making one asks the desktop's tray over D-Bus,
  // which a start-up need not wait for.
  std::unique_ptr<QSystemTrayIcon> m_icon;
  QMenu* m_menu = nullptr;
  bool m_statusNotifier = false;
  std::function<bool()> m_answers;
  std::function<void(unsigned)> m_onReport;
};

} // namespace xiaoshi::qt
