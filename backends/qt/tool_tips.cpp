// The window's tips through QToolTip, each over the box it belongs to.
#include "backends/qt/tool_tips.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "backends/qt/text.h"

namespace xiaoshi::qt {

ToolTips::ToolTips(QWidget& window, std::span<const ToolTipSpec> tips)
    : m_window(window), m_tips(tips) {
  // As on Windows, the tips show whether or not the window is the active one.
  m_window.setAttribute(Qt::WA_AlwaysShowToolTips);
  m_window.installEventFilter(this);
}

bool ToolTips::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &m_window || event->type() != QEvent::ToolTip)
    return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  for (const ToolTipSpec& tip : m_tips) {
    const QRect box(tip.box.x, tip.box.y, tip.box.width, tip.box.height);
    if (box.contains(help->pos()) && tip.text.empty()) {
      // The element's description: the window shows it, as the core last set it.
      return false;
    }
    if (box.contains(help->pos())) {
      // The tip goes once the pointer leaves the box.
      QToolTip::showText(help->globalPos(), toQString(tip.text), &m_window, box);
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

} // namespace xiaoshi::qt
