// The tray icon: its tip from the record, its activations as mouse messages.
#include "backends/qt/tray.h"

#include <algorithm>
#include <span>
#include <string>

#include "backends/qt/resources.h"
#include "backends/qt/text.h"

namespace xiaoshi::qt {

QtTray::QtTray(const TextCodec& codec, const Resources& resources)
    : m_codec(codec), m_resources(resources) {}

QSystemTrayIcon& QtTray::icon() {
  if (m_icon)
    return *m_icon;
  m_icon = std::make_unique<QSystemTrayIcon>();
  m_icon->setIcon(m_resources.clockIcon());
  m_icon->setContextMenu(m_menu);
  QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     // StatusNotifier hosts report no double-click, only an activation.
                     for (unsigned message : messagesFor(reason, m_statusNotifier)) {
                       if (m_onReport)
                         m_onReport(message);
                     }
                   });
  return *m_icon;
}

void QtTray::setContextMenu(QMenu* menu) {
  m_menu = menu;
  if (m_icon)
    m_icon->setContextMenu(menu);
}

void QtTray::hideIcon() {
  if (m_icon)
    m_icon->hide();
}

std::vector<unsigned> QtTray::messagesFor(QSystemTrayIcon::ActivationReason reason,
                                          bool statusNotifier) {
  using namespace tray_report;
  switch (reason) {
  case QSystemTrayIcon::DoubleClick:
    return {LeftDoubleClick};
  case QSystemTrayIcon::Trigger:
    if (statusNotifier)
      return {LeftDoubleClick};
    return {LeftDown, LeftUp};
  case QSystemTrayIcon::Context:
    return {RightDown, RightUp};
  case QSystemTrayIcon::MiddleClick:
    return {MiddleDown, MiddleUp};
  default:
    return {};
  }
}

bool QtTray::available() const {
  // Qt's own check would ask the bus on this thread, without a bound.
  if (m_statusNotifier)
    return m_answers && m_answers();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

Status QtTray::notify(TrayMessage message, TrayRecordBytes& record) {
  if (message == TrayMessage::Delete) {
    hideIcon();
    return {};
  }
  // The tip runs up to its NUL or the record's end.
  const auto field = std::span<const std::uint8_t>(record).subspan(TrayTipOffset, TrayTipBytes);
  const auto end = std::ranges::find(field, std::uint8_t{0});
  const std::string tip = XIAOSHI_TRY(m_codec.ansiToText(std::span(field.begin(), end)));
  icon().setToolTip(toQString(tip));
  icon().show();
  return {};
}

} // namespace xiaoshi::qt
