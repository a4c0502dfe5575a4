// Readers for the picture files the window is drawn from, for the build step that
// compiles their pixels in; only Qt Gui.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace xiaoshi::qt {

// The hotspot a cursor file names: the little-endian 16-bit values at offsets
// 10 and 12 of its header. Qt reads the picture but not these.
std::optional<QPoint> cursorHotspot(const QByteArray& curFile);

// A picture decoded as the named format alone (Qt's short name: "jpeg", "ico", "png"),
// without trying the other formats first; null if it is not one.
QImage decodeImage(const QByteArray& bytes, const char* format);

// An icon file's first image with its transparency mask applied; Qt's reader
// leaves the mask of 24-bit images unread.
QImage readIcon(const QByteArray& icoFile);

} // namespace xiaoshi::qt
