// The pointer's place on the screen and the buttons held.
#include "backends/qt/pointer.h"

#include <QCursor>
#include <QGuiApplication>

#include "platform/window_events.h"

namespace xiaoshi::qt {

Result<ScreenPoint> QtPointer::position() const {
  const QPoint p = QCursor::pos();
  return ScreenPoint{p.x(), p.y()};
}

int QtPointer::heldButtons() const {
  // Qt keeps the buttons of every press and release it has read, the ones its
  // boxes took included.
  const Qt::MouseButtons held = QGuiApplication::mouseButtons();
  return (held & Qt::LeftButton ? LeftButton : 0) | (held & Qt::RightButton ? RightButton : 0) |
         (held & Qt::MiddleButton ? MiddleButton : 0);
}

} // namespace xiaoshi::qt
