// The pictures, icon and cursor as the Qt backend loads them: the source files' formats and
// sizes, the compiled-in pixels against the decoded files, and the layout table's boxes.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPoint>
#include <QSize>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backends/host_support/host_support.h"
#include "backends/qt/picture_files.h"
#include "backends/qt/resources.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

// The table and the pictures must agree: a box is its picture's natural size,
// and the two backgrounds cover their areas so no background colour shows.
TEST(LayoutTable, PicturesFitTheirBoxes) {
  for (const layout::Element& element : layout::elements()) {
    if (element.kind != layout::Kind::Image)
      continue;
    SCOPED_TRACE(std::string(element.name));
    const QImage image = qt::compiledPicture(element.picture);
    const PixelRect box = element.box.pixels();
    EXPECT_EQ(image.size(), QSize(box.width, box.height));
  }
  const PixelRect client = layout::innerArea(layout::form());
  EXPECT_GE(qt::compiledPicture(layout::form().picture).width(), client.width);
  EXPECT_GE(qt::compiledPicture(layout::form().picture).height(), client.height);
  const layout::Element& strip = layout::get(ElementId::TitleStrip);
  const QImage stripPicture = qt::compiledPicture(strip.picture);
  EXPECT_GE(stripPicture.width(), layout::innerArea(strip).width);
  EXPECT_EQ(stripPicture.height(), layout::innerArea(strip).height);
}

// The seven resource files: each source file in its own format and design size, and the
// pixels compiled into the program, the very ones Qt decodes from the source.
struct ResourceCase {
  ResourceId id;
  const char* file;
  const char* format;
  int width;
  int height;
};

QString sourcePath(const char* file) {
  return QStringLiteral(XIAOSHI_RESOURCE_SOURCE_DIR "/") + QString::fromLatin1(file);
}

QByteArray sourceBytes(const char* file) {
  QFile source(sourcePath(file));
  return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

// What the program showed when it decoded the source files itself.
QImage decodedSource(const ResourceCase& c) {
  const QByteArray bytes = sourceBytes(c.file);
  if (c.id == ResourceId::ClockIcon)
    return qt::readIcon(bytes);
  return qt::decodeImage(bytes, c.format);
}

class ResourceFiles : public testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceFiles, FormatAndSize) {
  const ResourceCase& c = GetParam();
  QImageReader reader(sourcePath(c.file));
  EXPECT_EQ(reader.format(), QByteArray(c.format));
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(c.width, c.height));
}

TEST_P(ResourceFiles, CompiledInWithTheDecodedPixels) {
  const ResourceCase& c = GetParam();
  const QImage compiled = qt::compiledPicture(c.id);
  ASSERT_FALSE(compiled.isNull());
  const QImage source = decodedSource(c);
  ASSERT_FALSE(source.isNull());
  EXPECT_EQ(compiled.size(), QSize(c.width, c.height));
  EXPECT_EQ(compiled.hasAlphaChannel(), source.hasAlphaChannel());
  EXPECT_EQ(compiled.convertToFormat(QImage::Format_ARGB32),
            source.convertToFormat(QImage::Format_ARGB32));
  // Only the cursor has a hotspot, the one its file names.
  EXPECT_EQ(qt::compiledHotspot(c.id),
            c.id == ResourceId::HandCursor ? qt::cursorHotspot(sourceBytes(c.file)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ResourceFiles,
    testing::Values(ResourceCase{ResourceId::WindowPicture, "window.jpg", "jpeg", 388, 78},
                    ResourceCase{ResourceId::StripPicture, "strip.jpg", "jpeg", 418, 23},
                    ResourceCase{ResourceId::MinimisePicture, "minimise.jpg", "jpeg", 17, 17},
                    ResourceCase{ResourceId::ClosePicture, "close.jpg", "jpeg", 17, 17},
                    ResourceCase{ResourceId::CalibratePicture, "calibrate.jpg", "jpeg", 40, 40},
                    ResourceCase{ResourceId::ClockIcon, "clock.ico", "ico", 32, 32},
                    ResourceCase{ResourceId::HandCursor, "hand.cur", "ico", 32, 32}));

TEST(Resources, EveryWindowPictureIsLoaded) {
  const qt::Resources resources;
  for (ResourceId id : WindowPictures) {
    SCOPED_TRACE(int(id));
    EXPECT_EQ(resources.picture(id), qt::compiledPicture(id));
    // Drawn from the compiled pixels themselves, not from a copy.
    EXPECT_EQ(resources.picture(id).constBits(), qt::compiledPicture(id).constBits());
  }
  EXPECT_TRUE(resources.picture(ResourceId::ClockIcon).isNull()) << "no window picture";
}

QByteArray fileBytes(ResourceId id) {
  return sourceBytes(id == ResourceId::HandCursor ? "hand.cur" : "clock.ico");
}

int word(const QByteArray& bytes, int offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// A file of one image: its type (1 icon, 2 cursor) and the image's bits per pixel.
void expectOneImage(const QByteArray& bytes, int type, int bitsPerPixel) {
  ASSERT_GE(bytes.size(), 22 + 40);
  EXPECT_EQ(word(bytes, 2), type);
  EXPECT_EQ(word(bytes, 4), 1);
  EXPECT_EQ(word(bytes, 22 + 14), bitsPerPixel);
}

TEST(Resources, CursorIsMonochromeWithItsHotspotAtTheFingerTip) {
  const QByteArray bytes = fileBytes(ResourceId::HandCursor);
  ASSERT_NO_FATAL_FAILURE(expectOneImage(bytes, 2, 1)); // a monochrome cursor
  EXPECT_EQ(qt::cursorHotspot(bytes), QPoint(5, 0));

  const QImage hand = QImage::fromData(bytes, "ICO").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(hand.size(), QSize(32, 32));
  EXPECT_EQ(hand.pixel(5, 0), qRgba(0, 0, 0, 255)) << "the hotspot is on the black tip";
  EXPECT_EQ(qAlpha(hand.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(hand.pixel(31, 31)), 0);
  EXPECT_EQ(hand.pixel(5, 3), qRgba(255, 255, 255, 255)) << "white inside the finger";
  EXPECT_EQ(qt::Resources().handCursor().hotSpot(), QPoint(5, 0));
}

TEST(Resources, ClockIconIsTwentyFourBitWithAMask) {
  const QByteArray bytes = fileBytes(ResourceId::ClockIcon);
  ASSERT_NO_FATAL_FAILURE(expectOneImage(bytes, 1, 24)); // a 24-bit icon
  const QImage icon = qt::readIcon(bytes).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
    EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << "transparent outside the circle";
  EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
  const QColor dial = icon.pixelColor(22, 10);
  EXPECT_GT(dial.lightness(), 230) << "white dial";
}

} // namespace
} // namespace xiaoshi
