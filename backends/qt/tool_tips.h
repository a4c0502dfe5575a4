// The tips of the window's buttons and link on Qt.
#pragma once

#include <QObject>

#include <span>

#include "platform/tool_tip.h"

class QWidget;

namespace xiaoshi::qt {

// Shows a tip while the pointer rests on one of the boxes the form names; the window
// itself draws its elements, so Qt knows no widget to ask. A tip with no text of its own is
// left to the window, which shows the element's description.
class ToolTips final : public QObject {
public:
  ToolTips(QWidget& window, std::span<const ToolTipSpec> tips);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget& m_window;
  std::span<const ToolTipSpec> m_tips;
};

} // namespace xiaoshi::qt
