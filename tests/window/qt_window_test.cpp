// The Qt window on the offscreen platform: its pixels, its resources, its elements and tray
// mapping.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "platform/linux/iconv_codec.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_services.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

// The window as the program builds it, rendered into an image.
class RenderedWindow : public testing::Test {
protected:
  // Renders the widget without showing it, into an image of its own size, so image pixel (x, y) is
  // window pixel (x, y). RGB32 carries no transparency, which lets the tests compare pixels as
  // plain colours.
  QImage render() {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows wherever nothing was painted
    widget.render(&image);
    return image;
  }
  // Looks the index up in the widget's own palette, so the expected colours follow whatever
  // palette the test runs under instead of fixed RGB values.
  QColor colour(SystemColour index) const { return qt::systemColour(index, widget.palette()); }
  // Converted to the same format as render(), so that pixel() values from both images can be
  // compared directly.
  static QImage picture(ResourceId id) {
    return QImage(qt::resourcePath(id)).convertToFormat(QImage::Format_RGB32);
  }

  // The order matters: members are built in the order they are declared, and widget is constructed
  // from the two before it. They are also destroyed after it.
  qt::Resources resources;
  qt::QtElements elements;
  qt::FormWidget widget{resources, elements};
};

TEST_F(RenderedWindow, SizeTitleAndFrameFromTheLayout) {
  EXPECT_EQ(widget.size(), QSize(325, 73));
  EXPECT_EQ(widget.minimumSize(), widget.maximumSize()); // the user cannot resize it
  EXPECT_EQ(widget.windowTitle(), QString::fromUtf8("澜岫时间校对器"));
  EXPECT_TRUE(widget.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(widget.windowFlags() & Qt::Window);
  EXPECT_FALSE(widget.windowIcon().isNull());
  // Without tracking, Qt delivers move events only while a mouse button is held down.
  EXPECT_TRUE(widget.hasMouseTracking());
}

TEST_F(RenderedWindow, OnePixelOutlineOnAllFourSides) {
  // The label's box reaches down to row 72, the outline's bottom row. An empty caption leaves only
  // pictures and outlines to look at.
  ASSERT_TRUE(elements.setCaption("Label1", ""));
  const QImage image = render();
  const QRgb frame = colour(6).rgb();      // the strip's border
  const QRgb windowText = colour(8).rgb(); // Shape1
  // Two outlines meet here. The strip's covers rows 0 to 24 and Shape1's rows 24 to 72, so row 24
  // belongs to both and must show the strip's colour, because the strip is painted later.
  for (int x = 0; x < 325; ++x) {
    ASSERT_EQ(image.pixel(x, 0), frame) << "top, column " << x;
    ASSERT_EQ(image.pixel(x, 24), frame) << "strip bottom over Shape1's top, column " << x;
    ASSERT_EQ(image.pixel(x, 72), windowText) << "bottom, column " << x;
  }
  for (int y = 0; y < 73; ++y) {
    // Row 24 counts as the strip's, for the same reason as in the loop over the columns.
    const QRgb expected = y <= 24 ? frame : windowText;
    ASSERT_EQ(image.pixel(0, y), expected) << "left, row " << y;
    ASSERT_EQ(image.pixel(324, y), expected) << "right, row " << y;
  }
}

TEST_F(RenderedWindow, ButtonsCarryAFrameOnTheirOutermostPixels) {
  const QImage image = render();
  const QRgb desktop = colour(1).rgb();
  for (const char* button : {"Image1", "Image2"}) {
    SCOPED_TRACE(button);
    const PixelRect box = layout::boxInWindow(layout::get(button));
    // One counter walks all four sides, which works because these boxes are square: 17x17, so i
    // runs from 0 to 16. right() and bottom() lie one past the box, hence the - 1 for the last
    // column and row.
    for (int i = 0; i < box.width; ++i) {
      EXPECT_EQ(image.pixel(box.x + i, box.y), desktop);
      EXPECT_EQ(image.pixel(box.x + i, box.bottom() - 1), desktop);
      EXPECT_EQ(image.pixel(box.x, box.y + i), desktop);
      EXPECT_EQ(image.pixel(box.right() - 1, box.y + i), desktop);
    }
    // Inside the frame the button's picture shows.
    const QImage face = picture(layout::get(button).picture);
    // Two samples, the second in column 1, directly beside the left frame. If the frame were two
    // pixels thick, or the picture were shifted to make room for it, that one would differ.
    EXPECT_EQ(image.pixel(box.x + 8, box.y + 4), face.pixel(8, 4));
    EXPECT_EQ(image.pixel(box.x + 1, box.y + 8), face.pixel(1, 8));
  }
}

TEST_F(RenderedWindow, PicturesAtNaturalSizeFromTheirCorners) {
  // The label lies over the window picture, so its text would spoil the comparison below.
  ASSERT_TRUE(elements.setCaption("Label1", ""));
  const QImage image = render();
  const QImage window = picture(ResourceId::WindowPicture);
  const QImage strip = picture(ResourceId::StripPicture);
  const QImage calibrate = picture(ResourceId::CalibratePicture);
  // Of the window picture, rows 25 to 72 show inside the outline.
  for (int y = 25; y < 72; ++y) {
    // Columns 0 and 324 are left out because the outline covers them.
    for (int x = 1; x < 324; ++x) {
      if (layout::boxInWindow(layout::get("Image3")).contains(x, y))
        continue;
      // The same coordinates serve both images because the picture starts at the window's corner
      // and is not scaled: it is 388x78, and the window cuts it to 325x73.
      ASSERT_EQ(image.pixel(x, y), window.pixel(x, y)) << x << "," << y;
    }
  }
  // The strip picture from the inner area's corner, cut at its right edge.
  for (QPoint p : {QPoint(1, 1), QPoint(150, 12), QPoint(200, 23), QPoint(323, 23)})
    EXPECT_EQ(image.pixel(p), strip.pixel(p - QPoint(1, 1))) << p.x() << "," << p.y();
  const PixelRect box = layout::boxInWindow(layout::get("Image3"));
  // Opposite corners and a point between them, in a 40x40 picture. A scaled or shifted drawing
  // would be likely to miss at least one of them.
  for (QPoint p : {QPoint(0, 0), QPoint(20, 12), QPoint(39, 39)})
    EXPECT_EQ(image.pixel(box.x + p.x(), box.y + p.y()), calibrate.pixel(p));
}

TEST_F(RenderedWindow, HiddenFieldsAreNeverDrawn) {
  ASSERT_TRUE(elements.setCaption("Label1", ""));
  const QImage before = render();
  for (const char* field : {"Th", "Tm", "Ts"})
    ASSERT_TRUE(elements.setText(field, "88"));
  // Compares the whole image, so a field's text appearing anywhere in the window would fail.
  EXPECT_EQ(render(), before);
  // Shows that the text was really stored; otherwise the images could be equal merely because the
  // writes had no effect.
  EXPECT_EQ(*elements.text("Th"), "88");
}

TEST_F(RenderedWindow, LabelTextStaysInsideItsBox) {
  ASSERT_TRUE(elements.setCaption("Label1", ""));
  // The two renders differ in nothing but the caption, so any pixel that differs between them was
  // changed by the label's text. The background needs no separate handling.
  const QImage empty = render();
  ASSERT_TRUE(
      elements.setCaption("Label1", "北京时间：2026-12-18 12:34:56 溢出的第三行 第四行 第五行"));
  const QImage full = render();
  const PixelRect box = layout::boxInWindow(layout::get("Label1"));
  int changedInside = 0;
  for (int y = 0; y < 73; ++y) {
    for (int x = 0; x < 325; ++x) {
      if (full.pixel(x, y) == empty.pixel(x, y))
        continue;
      // An assertion, so the test stops at the first stray pixel instead of reporting each one.
      ASSERT_TRUE(box.contains(x, y)) << "drawn outside the box at " << x << "," << y;
      ++changedInside;
      // The third line starts 32 rows down the 41-row box: only its top 9 rows can show.
    }
  }
  // Guards the loop above, which would also pass if no text were drawn at all.
  EXPECT_GT(changedInside, 0);
  // Something of the cut third line shows in the box's last rows.
  bool thirdLineShows = false;
  // The box starts at row 32, so these are window rows 64 to 72. Text that is cut must be cut by
  // the pixel, not dropped by the line.
  for (int y = box.y + 32; y < box.bottom(); ++y) {
    for (int x = box.x; x < box.right(); ++x)
      thirdLineShows = thirdLineShows || full.pixel(x, y) != empty.pixel(x, y);
  }
  EXPECT_TRUE(thirdLineShows);
}

TEST_F(RenderedWindow, DisplayLineTextInWindowTextColour) {
  ASSERT_TRUE(elements.setCaption("Label1", "北京时间：2026-12-18 12:34:56"));
  const QImage image = render();
  const PixelRect box = layout::boxInWindow(layout::get("Label1"));
  int exact = 0;
  for (int y = box.y; y < box.bottom(); ++y) {
    for (int x = box.x; x < box.right(); ++x)
      exact += image.pixel(x, y) == colour(8).rgb() ? 1 : 0;
  }
  EXPECT_GT(exact, 50); // glyph cores in the label's own colour
}

// The table and the pictures must agree: a box is its picture's natural size,
// and the two backgrounds cover their areas so no background colour shows.
TEST(LayoutTable, PicturesFitTheirBoxes) {
  for (const layout::Element& element : layout::elements()) {
    if (element.kind != layout::Kind::Image)
      continue;
    SCOPED_TRACE(std::string(element.name));
    const QImage image(qt::resourcePath(element.picture));
    // The table holds twips; pixels() turns the box into the unit the picture's size is given in.
    const PixelRect box = element.box.pixels();
    EXPECT_EQ(image.size(), QSize(box.width, box.height));
  }
  const PixelRect client = layout::innerArea(layout::form());
  // At least as large is enough here, since the picture is cut at the edge of the inner area: 388
  // columns for a window 325 wide.
  EXPECT_GE(QImage(qt::resourcePath(layout::form().picture)).width(), client.width);
  EXPECT_GE(QImage(qt::resourcePath(layout::form().picture)).height(), client.height);
  const layout::Element& strip = layout::get("Picture1");
  const QImage stripPicture(qt::resourcePath(strip.picture));
  EXPECT_GE(stripPicture.width(), layout::innerArea(strip).width);
  // The height must match exactly: the strip is 25 rows high and its border takes the top and
  // bottom one, which leaves the picture's 23. The width may exceed the area, as the right edge is
  // cut.
  EXPECT_EQ(stripPicture.height(), layout::innerArea(strip).height);
}

TEST(LayoutTable, EveryElementHasAPlaceInOneList) {
  std::set<std::string_view> names;
  // For each container, the order values its elements have taken. A set refuses duplicates, which
  // is what the insert check further down relies on.
  std::map<std::string_view, std::set<int>> orders;
  for (const layout::Element& element : layout::elements()) {
    SCOPED_TRACE(std::string(element.name));
    EXPECT_TRUE(names.insert(element.name).second) << "name used twice";
    for (int twips : {element.box.left, element.box.top, element.box.width, element.box.height})
      EXPECT_EQ(twips % layout::TwipsPerPixel, 0) << "not a whole pixel";
    if (element.kind == layout::Kind::Form) {
      // The form is the outermost element, so it has no container to look up and must leave the
      // loop before find() is called.
      EXPECT_TRUE(element.container.empty());
      continue;
    }
    const layout::Element* container = layout::find(element.container);
    // Must stop the test on failure, because the next check dereferences the pointer.
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->kind == layout::Kind::Form ||
                container->kind == layout::Kind::PictureBox);
    EXPECT_TRUE(orders[element.container].insert(element.order).second) << "place used twice";
  }
  EXPECT_EQ(names.size(), 17u); // the window and its sixteen elements
  // With duplicates already ruled out and places counted from 0, a list without gaps ends at its
  // size less one. Places {0, 1, 3} end at 3 while the size gives 2, so the gap at 2 is reported.
  for (const auto& [container, places] : orders)
    EXPECT_EQ(*places.rbegin(), int(places.size()) - 1) << container << ": a gap in the list";
  // A name that is not in the table gives a null pointer, so callers of find() have to check its
  // result.
  EXPECT_EQ(layout::find("Label4"), nullptr);
}

// The seven resource files.
struct ResourceCase {
  ResourceId id;
  // The name QImageReader reports for the file. The cursor is listed as "ico" too, since Qt reads
  // both through the same handler.
  const char* format;
  int width;
  int height;
};

class ResourceFiles : public testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceFiles, FormatAndSize) {
  const ResourceCase& c = GetParam();
  QImageReader reader(qt::resourcePath(c.id));
  EXPECT_EQ(reader.format(), QByteArray(c.format));
  const QImage image = reader.read();
  // Stops here if the file cannot be decoded, so the message carries the reader's own error
  // instead of a mere size mismatch.
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Files, ResourceFiles,
                         testing::Values(ResourceCase{ResourceId::WindowPicture, "jpeg", 388, 78},
                                         ResourceCase{ResourceId::StripPicture, "jpeg", 418, 23},
                                         ResourceCase{ResourceId::MinimisePicture, "jpeg", 17, 17},
                                         ResourceCase{ResourceId::ClosePicture, "jpeg", 17, 17},
                                         ResourceCase{ResourceId::CalibratePicture, "jpeg", 40, 40},
                                         ResourceCase{ResourceId::ClockIcon, "ico", 32, 32},
                                         ResourceCase{ResourceId::HandCursor, "ico", 32, 32}));

// Returns an empty array if the file cannot be opened. Callers therefore assert the size before
// they index into the bytes.
QByteArray fileBytes(ResourceId id) {
  QFile file(qt::resourcePath(id));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a 16-bit little-endian number: bytes 0x18 0x00 give 24. The casts are needed because char
// may be signed, and a byte of 0x80 or more would then turn negative and spoil the sum. The caller
// must make sure that offset + 1 is inside the array.
int word(const QByteArray& bytes, int offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

TEST(Resources, CursorIsMonochromeWithItsHotspotAtTheFingerTip) {
  const QByteArray bytes = fileBytes(ResourceId::HandCursor);
  // 6 bytes of file header and 16 for the one directory entry make 22, where the bitmap header of
  // 40 bytes starts. The check covers every offset read through word() below.
  ASSERT_GE(bytes.size(), 22 + 40);
  EXPECT_EQ(word(bytes, 2), 2);       // a cursor file
  EXPECT_EQ(word(bytes, 4), 1);       // one image
  EXPECT_EQ(word(bytes, 22 + 14), 1); // 1 bit per pixel
  EXPECT_EQ(qt::cursorHotspot(bytes), QPoint(5, 0));

  // ARGB32 keeps the mask as alpha, so transparent and opaque pixels can be told apart.
  const QImage hand = QImage::fromData(bytes, "ICO").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(hand.size(), QSize(32, 32));
  EXPECT_EQ(hand.pixel(5, 0), qRgba(0, 0, 0, 255)) << "the hotspot is on the black tip";
  EXPECT_EQ(qAlpha(hand.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(hand.pixel(31, 31)), 0);
  EXPECT_EQ(hand.pixel(5, 3), qRgba(255, 255, 255, 255)) << "white inside the finger";
  // The cursor object must carry the same hotspot as the file's header, so that clicks land where
  // the finger points.
  EXPECT_EQ(qt::Resources().handCursor().hotSpot(), QPoint(5, 0));
}

TEST(Resources, ClockIconIsTwentyFourBitWithAMask) {
  const QByteArray bytes = fileBytes(ResourceId::ClockIcon);
  ASSERT_GE(bytes.size(), 22 + 40);
  EXPECT_EQ(word(bytes, 2), 1);        // an icon file
  EXPECT_EQ(word(bytes, 4), 1);        // one image
  EXPECT_EQ(word(bytes, 22 + 14), 24); // 24 bits per pixel
  // Goes through readIcon(), the program's own reader, so the transparency checked below is what
  // that function produces.
  const QImage icon = qt::readIcon(bytes).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
    EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << "transparent outside the circle";
  EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
  const QColor dial = icon.pixelColor(22, 10);
  EXPECT_GT(dial.lightness(), 230) << "white dial";
}

struct HotspotCase {
  const char* name;
  QByteArray bytes;
  // Empty when the bytes are expected to be refused as a cursor.
  std::optional<QPoint> hotspot;
};

class Hotspots : public testing::TestWithParam<HotspotCase> {};

TEST_P(Hotspots, ReadFromTheHeader) {
  EXPECT_EQ(qt::cursorHotspot(GetParam().bytes), GetParam().hotspot);
}

// Builds the shortest header the hotspot reader accepts: 22 zero bytes with the type at 2, the
// count at 4, and x and y as little-endian pairs at 10 and 12. An x of 0x102 is stored as 0x02,
// 0x01.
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

// The refused cases each break one thing: the type, the count or the length, where 21 bytes is one
// short. LittleEndian uses coordinates whose two bytes differ, so reading them in the wrong order
// would turn 0x102 into 0x201 and fail.
INSTANTIATE_TEST_SUITE_P(
    Headers, Hotspots,
    testing::Values(HotspotCase{"Cursor", header(2, 1, 5, 0), QPoint(5, 0)},
                    HotspotCase{"LittleEndian", header(2, 1, 0x102, 0x201), QPoint(0x102, 0x201)},
                    HotspotCase{"IconIsNoCursor", header(1, 1, 5, 0), std::nullopt},
                    HotspotCase{"NoImages", header(2, 0, 5, 0), std::nullopt},
                    HotspotCase{"Truncated", header(2, 1, 5, 0).left(21), std::nullopt},
                    HotspotCase{"Empty", QByteArray(), std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// The elements as created.
TEST(QtElements, CreatedFromTheLayout) {
  qt::QtElements elements;
  EXPECT_EQ(*elements.text("Th"), "时");
  EXPECT_EQ(*elements.text("Tm"), "分");
  EXPECT_EQ(*elements.text("Ts"), "秒");
  EXPECT_EQ(elements.caption("Label1"), "time");
  EXPECT_EQ(elements.caption("Label2"), "澜岫时间校对器");
  EXPECT_FALSE(elements.timerEnabled("Timer1"));
  EXPECT_FALSE(elements.timerEnabled("TimerXY"));

  // Names that are not in the layout are errors, not silent stores.
  EXPECT_FALSE(elements.text("Label1"));
  // Label1 and Th do exist, but a label has a caption and a field has a text. Using the call meant
  // for the other kind must fail just as an unknown name does.
  EXPECT_FALSE(elements.setText("Label1", "x"));
  EXPECT_FALSE(elements.setCaption("Th", "x"));
  EXPECT_FALSE(elements.setTimerEnabled("Timer2", true));
  // The timer exists here; it is the negative interval that is refused.
  EXPECT_FALSE(elements.setTimerInterval("TimerXY", std::chrono::milliseconds(-1)));

  ASSERT_TRUE(elements.setTimerEnabled("TimerXY", true));
  EXPECT_TRUE(elements.timerEnabled("TimerXY"));
  ASSERT_TRUE(elements.setTimerEnabled("TimerXY", false));
  EXPECT_FALSE(elements.timerEnabled("TimerXY"));
}

TEST(QtElements, CaptionChangeAsksForARepaint) {
  qt::QtElements elements;
  int repaints = 0;
  // The callback has to run inside setCaption() itself: no event loop turns in this test, so a
  // queued call would leave the count at 0.
  elements.onCaptionChanged([&] { ++repaints; });
  ASSERT_TRUE(elements.setCaption("Label1", "北京时间："));
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(elements.caption("Label1"), "北京时间：");
}

// The window's edges: twips in, pixels out.
struct EdgeCase {
  const char* name;
  float twips;
  bool ok;
  // Read only when ok is true; the failing cases leave it at 0.
  int pixels;
};

class WindowEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(WindowEdges, TwipsBecomePixels) {
  qt::Resources resources;
  qt::QtElements elements;
  qt::FormWidget widget(resources, elements);
  qt::QtWindow window(widget, resources);
  const EdgeCase& c = GetParam();
  // Both edges get the same value, so one table of cases covers the two setters and the resulting
  // position lies on the diagonal.
  const Status left = window.setLeft(c.twips);
  const Status top = window.setTop(c.twips);
  EXPECT_EQ(left.ok(), c.ok);
  EXPECT_EQ(top.ok(), c.ok);
  if (c.ok)
    EXPECT_EQ(widget.pos(), QPoint(c.pixels, c.pixels));
  else
    EXPECT_EQ(left.error().kind, ErrorKind::Overflow);
}

// A pixel is 15 twips: 7725 gives 515, -45 gives -3, and 22, which is 1.47 pixels, gives 1. Huge
// would be 2e9 pixels, which still fits a 32-bit int, but 3e10 twips does not, and it must be
// refused like NaN and infinity.
INSTANTIATE_TEST_SUITE_P(
    Twips, WindowEdges,
    testing::Values(EdgeCase{"Whole", 7725, true, 515}, EdgeCase{"Negative", -45, true, -3},
                    EdgeCase{"Fraction", 22, true, 1}, EdgeCase{"Zero", 0, true, 0},
                    EdgeCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false, 0},
                    EdgeCase{"Infinite", std::numeric_limits<float>::infinity(), false, 0},
                    EdgeCase{"Huge", 3e10f, false, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QtWindow, CaptionAndHandles) {
  qt::Resources resources;
  qt::QtElements elements;
  qt::FormWidget widget(resources, elements);
  qt::QtWindow window(widget, resources);
  EXPECT_EQ(window.caption(), "澜岫时间校对器");
  // Asking twice must give the same handle, so a caller may fetch it again instead of keeping it.
  EXPECT_EQ(window.handle(), window.handle());
  EXPECT_EQ(window.iconHandle(), window.iconHandle());
  ASSERT_TRUE(window.show());
  EXPECT_TRUE(widget.isVisible());
  ASSERT_TRUE(window.hide());
  EXPECT_FALSE(widget.isVisible());
}

TEST(QtMessageBox, ButtonsReadInChinese) {
  QTranslator translator;
  ASSERT_TRUE(qt::installQtTranslation(translator));
  // Created after the translation is installed, because the button's text is looked up when the
  // button is made.
  QMessageBox box(QMessageBox::NoIcon, qt::applicationTitle(), QStringLiteral("x"),
                  QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  // A translator applies to the whole application, so it is taken out again before other tests
  // run.
  QCoreApplication::removeTranslator(&translator);
}

// The tray's activations as the mouse messages the restore handler reads.
struct ActivationCase {
  const char* name;
  QSystemTrayIcon::ActivationReason reason;
  bool statusNotifier;
  // In the order they are to be delivered; the vectors are compared element by element, so a
  // swapped pair fails.
  std::vector<unsigned> messages;
};

class TrayActivations : public testing::TestWithParam<ActivationCase> {};

TEST_P(TrayActivations, Messages) {
  const ActivationCase& c = GetParam();
  EXPECT_EQ(qt::QtTray::messagesFor(c.reason, c.statusNotifier), c.messages);
}

// The flag changes the result for Trigger alone: two messages without a StatusNotifier host, the
// double-click's single one with it. Context gives the same pair either way, and an unknown reason
// gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Reasons, TrayActivations,
    testing::Values(
        ActivationCase{"DoubleClick", QSystemTrayIcon::DoubleClick, false, {515}},
        ActivationCase{"SingleClick", QSystemTrayIcon::Trigger, false, {513, 514}},
        ActivationCase{"RightClick", QSystemTrayIcon::Context, false, {516, 517}},
        ActivationCase{"MiddleClick", QSystemTrayIcon::MiddleClick, false, {519, 520}},
        ActivationCase{"Unknown", QSystemTrayIcon::Unknown, false, {}},
        // A StatusNotifier host has no double-click; its activation stands for it.
        ActivationCase{"StatusNotifierActivation", QSystemTrayIcon::Trigger, true, {515}},
        ActivationCase{"StatusNotifierMenu", QSystemTrayIcon::Context, true, {516, 517}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QtTray, TipIsReadFromTheRecordThroughTheCodec) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  TrayRecordBytes record{};
  const auto tip = codec.textToAnsi("澜岫时间校对器");
  ASSERT_TRUE(tip);
  // The tip's text starts at byte 24 of the record. No terminator is copied: the zero after the
  // text is left over from the record's initialisation.
  std::copy(tip->begin(), tip->end(), record.begin() + 24);
  // Fills everything behind that terminator with spaces. A reader that ran on to the end of the
  // record instead of stopping at the zero would return a tip with trailing blanks.
  std::fill(record.begin() + 24 + static_cast<std::ptrdiff_t>(tip->size()) + 1, record.end(), ' ');
  EXPECT_TRUE(tray.notify(TrayMessage::Add, record));
  EXPECT_EQ(tray.icon().toolTip(), QString::fromUtf8("澜岫时间校对器"));
  EXPECT_FALSE(tray.icon().icon().isNull());
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  // A tip the codec cannot read is an error, not a garbled tip.
  record[24] = 0xFF;
  // Ends the tip after one byte, so the codec is given 0xFF alone and the rest of the earlier tip
  // plays no part.
  record[25] = 0x00;
  EXPECT_FALSE(tray.notify(TrayMessage::Add, record));
}

} // namespace
} // namespace xiaoshi
