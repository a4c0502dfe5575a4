// The window pictures, the icon and the cursor, compiled into the program as the pixels
// it draws (written by the build step picture_pixels.cpp).
#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <optional>
#include <span>

#include "platform/canvas.h"

namespace xiaoshi::qt {

struct CompiledPicture {
  ResourceId id;
  int width;
  int height;
  // Premultiplied ARGB32 when it has transparency, else RGB32.
  bool alpha;
  // A cursor's hotspot; -1 for the other pictures.
  int hotspotX;
  int hotspotY;
  // `height` rows of `width` pixels, top first.
  const std::uint32_t* pixels;
};

// Every compiled-in picture.
std::span<const CompiledPicture> compiledPictures();

// The picture as an image over its compiled pixels, not a copy of them; null for an id
// that has no picture.
QImage compiledPicture(ResourceId id);

// The hotspot of a compiled-in cursor; nullopt for the other pictures.
std::optional<QPoint> compiledHotspot(ResourceId id);

} // namespace xiaoshi::qt
