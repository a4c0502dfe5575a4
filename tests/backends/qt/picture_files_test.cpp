// The cursor file's hotspot as the picture files' reader takes it from the header.
#include <QByteArray>
#include <QPoint>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backends/qt/picture_files.h"

namespace xiaoshi {
namespace {

// Hands cursorHotspot small headers made by hand and expects the stored point, or nothing where
// the header is no complete cursor header.
struct HotspotCase {
  const char* name;
  QByteArray bytes;
  std::optional<QPoint> hotspot;
};

class Hotspots : public testing::TestWithParam<HotspotCase> {};

TEST_P(Hotspots, ReadFromTheHeader) {
  EXPECT_EQ(qt::cursorHotspot(GetParam().bytes), GetParam().hotspot);
}

// A 6-byte file header and one 16-byte image entry make 22 bytes. Coordinates are stored low byte
// first: x = 0x102 becomes 02 at byte 10 and 01 at byte 11.
QByteArray header(int type, int count, int x, int y) {
  QByteArray b(22, '\0');
  b[2] = char(type);
  b[4] = char(count);
  b[10] = char(x & 0xFF);
  b[11] = char(x >> 8);
  b[12] = char(y & 0xFF);
  b[13] = char(y >> 8);
  return b;
}

// Each refused case spoils one thing: type 1, count 0, a header one byte short, or no bytes.
INSTANTIATE_TEST_SUITE_P(
    Headers, Hotspots,
    testing::Values(HotspotCase{"Cursor", header(2, 1, 5, 0), QPoint(5, 0)},
                    HotspotCase{"LittleEndian", header(2, 1, 0x102, 0x201), QPoint(0x102, 0x201)},
                    HotspotCase{"IconIsNoCursor", header(1, 1, 5, 0), std::nullopt},
                    HotspotCase{"NoImages", header(2, 0, 5, 0), std::nullopt},
                    HotspotCase{"Truncated", header(2, 1, 5, 0).left(21), std::nullopt},
                    HotspotCase{"Empty", QByteArray(), std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi
