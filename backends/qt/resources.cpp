// The compiled-in resources.
#include "backends/qt/resources.h"

#include <algorithm>

#include "backends/host_support/host_support.h"

namespace xiaoshi::qt {

namespace {

// Linear search of the generated table; on duplicate ids the first entry wins. The pointer stays
// valid for the whole run, as the table is a static array.
const CompiledPicture* find(ResourceId id) {
  const auto pictures = compiledPictures();
  const auto it = std::find_if(pictures.begin(), pictures.end(),
                               [id](const CompiledPicture& p) { return p.id == id; });
  return it == pictures.end() ? nullptr : &*it;
}

} // namespace

// The image borrows the compiled array instead of copying it. Rows are packed 32-bit pixels, so a
// width of 10 gives a stride of 40 bytes.
QImage compiledPicture(ResourceId id) {
  const CompiledPicture* picture = find(id);
  if (!picture)
    return {};
  // Over read-only bytes QImage never writes: drawn from where they lie.
  return QImage(reinterpret_cast<const uchar*>(picture->pixels), picture->width, picture->height,
                picture->width * static_cast<qsizetype>(sizeof(std::uint32_t)),
                picture->alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

std::optional<QPoint> compiledHotspot(ResourceId id) {
  const CompiledPicture* picture = find(id);
  // The build step writes -1, -1 for pictures and icons; 0, 0 is a real hotspot.
  if (!picture || picture->hotspotX < 0 || picture->hotspotY < 0)
    return std::nullopt;
  return QPoint(picture->hotspotX, picture->hotspotY);
}

// Needs the application object to exist already, since QPixmap and QCursor depend on it.
Resources::Resources() {
  for (ResourceId id : WindowPictures)
    m_pictures[id] = compiledPicture(id);
  const QImage icon = compiledPicture(ResourceId::ClockIcon);
  if (!icon.isNull())
    m_icon = QIcon(QPixmap::fromImage(icon));

  const QImage cursor = compiledPicture(ResourceId::HandCursor);
  const QPoint hotspot = compiledHotspot(ResourceId::HandCursor).value_or(QPoint(0, 0));
  m_hand = cursor.isNull() ? QCursor(Qt::PointingHandCursor)
                           : QCursor(QPixmap::fromImage(cursor), hotspot.x(), hotspot.y());
}

const QImage& Resources::picture(ResourceId id) const {
  // Static, so the reference returned for an unknown id outlives the call.
  static const QImage none;
  const auto it = m_pictures.find(id);
  return it == m_pictures.end() ? none : it->second;
}

} // namespace xiaoshi::qt
