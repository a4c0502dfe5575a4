// The compiled-in resources.
#include "platform/qt/resources.h"

#include <QFile>
#include <QImageReader>

#include "platform/host_support.h"

namespace xiaoshi::qt {

// An id becomes a compiled-in path, readPicture decodes the PNG there, and the Resources
// constructor keeps the results, so later lookups read no file. A failed read travels on as a null
// image, not as an error.
QString resourcePath(ResourceId id) {
  switch (id) {
  case ResourceId::WindowPicture:
    return QStringLiteral(":/xiaoshi/window.png");
  case ResourceId::StripPicture:
    return QStringLiteral(":/xiaoshi/strip.png");
  case ResourceId::MinimisePicture:
    return QStringLiteral(":/xiaoshi/minimise.png");
  case ResourceId::ClosePicture:
    return QStringLiteral(":/xiaoshi/close.png");
  case ResourceId::CalibratePicture:
    return QStringLiteral(":/xiaoshi/calibrate.png");
  case ResourceId::ClockIcon:
    return QStringLiteral(":/xiaoshi/clock.png");
  case ResourceId::HandCursor:
    return QStringLiteral(":/xiaoshi/hand.png");
  case ResourceId::None:
    break;
  }
  return {};
}

namespace {

// PNG is read by Qt Gui itself; naming it keeps the plug-ins from being asked.
QImage readPicture(ResourceId id) {
  QFile file(resourcePath(id));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QImageReader reader(&file, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

} // namespace

Resources::Resources() {
  // QPixmap needs the GUI application object, so that must exist before a Resources is
  // constructed.
  for (ResourceId id : WindowPictures)
    m_pictures[id] = QPixmap::fromImage(readPicture(id));
  const QImage icon = readPicture(ResourceId::ClockIcon);
  if (!icon.isNull())
    m_icon = QIcon(QPixmap::fromImage(icon));

  const QImage cursor = readPicture(ResourceId::HandCursor);
  // With no hotspot found, the cursor points with its top left pixel, (0, 0).
  const QPoint hotspot = pictureHotspot(cursor).value_or(QPoint(0, 0));
  // An unreadable picture falls back to the system's pointing hand.
  m_hand = cursor.isNull() ? QCursor(Qt::PointingHandCursor)
                           : QCursor(QPixmap::fromImage(cursor), hotspot.x(), hotspot.y());
}

const QPixmap& Resources::picture(ResourceId id) const {
  // Static because a reference to it is returned and must outlive the call.
  static const QPixmap none;
  const auto it = m_pictures.find(id);
  return it == m_pictures.end() ? none : it->second;
}

} // namespace xiaoshi::qt
