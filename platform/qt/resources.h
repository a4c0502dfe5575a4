// The pictures, icon and cursor compiled into the program (as PNG, see picture_files.h).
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
#include "platform/qt/picture_files.h"

namespace xiaoshi::qt {

// Where a resource lives in the program's compiled-in resources.
QString resourcePath(ResourceId id);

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
