// The pointer's place on the screen.
#include "platform/qt/pointer.h"

#include <QCursor>

namespace xiaoshi::qt {

Result<ScreenPoint> QtPointer::position() const {
  const QPoint p = QCursor::pos();
  return ScreenPoint{p.x(), p.y()};
}

} // namespace xiaoshi::qt
