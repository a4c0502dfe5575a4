// The pictures, icon and cursor compiled into the program, and the readers Qt lacks for them.
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <map>
#include <optional>

#include "platform/canvas.h"

namespace xiaoshi::qt {

// Where a resource lives in the program's compiled-in resources.
QString resourcePath(ResourceId id);

// The hotspot a cursor file names: the little-endian 16-bit values at offsets
// 10 and 12 of its header. Qt reads the picture but not these.
std::optional<QPoint> cursorHotspot(const QByteArray& curFile);

// A picture decoded as the named format alone (Qt's short name: "jpeg", "ico"), without
// trying the other formats first; null if it is not one.
QImage decodeImage(const QByteArray& bytes, const char* format);

// An icon file's first image with its transparency mask applied; Qt's reader
// leaves the mask of 24-bit images unread.
QImage readIcon(const QByteArray& icoFile);

// The pictures, icon and cursor, loaded once at start-up.
class Resources {
public:
  Resources();

  // Empty for a resource that is no window picture.
  const QPixmap& picture(ResourceId id) const;
  const QIcon& clockIcon() const { return m_icon; }
  const QCursor& handCursor() const { return m_hand; }

private:
  std::map<ResourceId, QPixmap> m_pictures;
  QIcon m_icon;
  QCursor m_hand;
};

} // namespace xiaoshi::qt
