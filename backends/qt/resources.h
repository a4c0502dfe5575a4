// The pictures, icon and cursor compiled into the program (see compiled_pictures.h).
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>

#include <map>

#include "backends/qt/compiled_pictures.h"
#include "platform/canvas.h"

namespace xiaoshi::qt {

// The pictures, icon and cursor, loaded once at start-up.
class Resources {
public:
  Resources();

  // Null for a resource that is no window picture; drawn from the compiled pixels.
  const QImage& picture(ResourceId id) const;
  const QIcon& clockIcon() const { return m_icon; }
  const QCursor& handCursor() const { return m_hand; }

private:
  std::map<ResourceId, QImage> m_pictures;
  QIcon m_icon;
  QCursor m_hand;
};

} // namespace xiaoshi::qt
