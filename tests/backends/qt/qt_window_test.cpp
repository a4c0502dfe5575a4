// The Qt backend on the offscreen platform: its window's pixels and mouse, its resources, its
// elements and timers, boxes, tray mapping and browser.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "backends/fake/fake_platform.h"
#include "backends/linux/iconv_codec.h"
#include "backends/qt/canvas.h"
#include "backends/qt/classic_palette.h"
#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/message_box.h"
#include "backends/qt/picture_files.h"
#include "backends/qt/process.h"
#include "backends/qt/resources.h"
#include "backends/qt/tray.h"
#include "backends/qt/tray_host_watch.h"
#include "backends/qt/tray_menu.h"
#include "backends/qt/window.h"
#include "form/event_router.h"
#include "window/layout.h"
#include "window/user_texts.h"

namespace xiaoshi {
namespace {

// The window as the program builds it, painted by the core's router, rendered into an image.
class RenderedWindow : public testing::Test {
protected:
  // The widget paints nothing until it has events, so the router is set here, in the body, when
  // all the members it refers to exist.
  RenderedWindow() { widget.setEvents(&router); }

  // Draws the widget without showing it, at its own size, so that image coordinates are window
  // coordinates. RGB32 carries no transparency, which lets whole pixel values be compared.
  QImage render() {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows wherever nothing was painted
    widget.render(&image);
    return image;
  }
  // Expected colours come from the classic palette, not from the widget's, so they stay the same
  // whatever scheme the desktop has.
  QColor colour(SystemColour index) const { return qt::systemColour(index, qt::classicPalette()); }
  // Brings a compiled picture into the format render() uses; pixels of the two can then be
  // compared directly.
  static QImage picture(ResourceId id) {
    return qt::compiledPicture(id).convertToFormat(QImage::Format_RGB32);
  }

  // The order of these members matters: the widget is built from the resources and the elements,
  // the router from the elements and the platform's message box. They are destroyed in the reverse
  // order, users first.
  qt::Resources resources;
  qt::QtElements elements{layout::formSpec()};
  qt::FormWidget widget{layout::formSpec(), resources, elements};
  fake::FakePlatform platform;
  // The handlers are left empty, as these tests use the router for painting alone.
  EventRouter router{FormHandlers{}, elements, platform.messageBox};
};

TEST_F(RenderedWindow, SizeTitleAndFrameFromTheLayout) {
  EXPECT_EQ(widget.size(), QSize(325, 73));
  // Equal minimum and maximum sizes are what pins the window's size.
  EXPECT_EQ(widget.minimumSize(), widget.maximumSize()); // the user cannot resize it
  EXPECT_EQ(widget.windowTitle(), QString::fromUtf8("澜岫时间校对器"));
  EXPECT_TRUE(widget.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(widget.windowFlags() & Qt::Window);
  EXPECT_FALSE(widget.windowIcon().isNull());
  EXPECT_TRUE(widget.hasMouseTracking());
}

TEST_F(RenderedWindow, OnePixelOutlineOnAllFourSides) {
  // An empty caption takes the text out of the picture, leaving only frames and pictures to
  // compare.
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage image = render();
  const QRgb frame = colour(6).rgb();      // the strip's border
  const QRgb windowText = colour(8).rgb(); // the clock frame
  // ASSERT rather than EXPECT inside the loops: one wrong frame would otherwise report hundreds of
  // pixels, and the first already names the column.
  for (int x = 0; x < 325; ++x) {
    ASSERT_EQ(image.pixel(x, 0), frame) << "top, column " << x;
    ASSERT_EQ(image.pixel(x, 24), frame) << "strip bottom over the clock frame's top, column " << x;
    ASSERT_EQ(image.pixel(x, 72), windowText) << "bottom, column " << x;
  }
  for (int y = 0; y < 73; ++y) {
    // Row 24 belongs to both frames, and the strip's border wins there, so the sides change colour
    // between rows 24 and 25.
    const QRgb expected = y <= 24 ? frame : windowText;
    ASSERT_EQ(image.pixel(0, y), expected) << "left, row " << y;
    ASSERT_EQ(image.pixel(324, y), expected) << "right, row " << y;
  }
}

TEST_F(RenderedWindow, ButtonsCarryAFrameOnTheirOutermostPixels) {
  const QImage image = render();
  const QRgb desktop = colour(1).rgb();
  for (ElementId button : {ElementId::MinimiseButton, ElementId::CloseButton}) {
    SCOPED_TRACE(roleName(button));
    const PixelRect box = layout::boxInWindow(layout::get(button));
    // One index runs along the width and down the sides alike, which relies on the buttons being
    // square.
    for (int i = 0; i < box.width; ++i) {
      EXPECT_EQ(image.pixel(box.x + i, box.y), desktop);
      // bottom() and right() lie one past the last pixel, hence the - 1.
      EXPECT_EQ(image.pixel(box.x + i, box.bottom() - 1), desktop);
      EXPECT_EQ(image.pixel(box.x, box.y + i), desktop);
      EXPECT_EQ(image.pixel(box.right() - 1, box.y + i), desktop);
    }
    // Inside the frame the button's picture shows.
    const QImage face = picture(layout::get(button).picture);
    // The same offset is read in the window and in the picture: the picture starts at the box's
    // own corner and the frame covers its outermost pixels instead of pushing it inwards.
    EXPECT_EQ(image.pixel(box.x + 8, box.y + 4), face.pixel(8, 4));
    // Column 1 is the first one inside the frame, so a frame two pixels wide would fail here.
    EXPECT_EQ(image.pixel(box.x + 1, box.y + 8), face.pixel(1, 8));
  }
}

TEST_F(RenderedWindow, PicturesAtNaturalSizeFromTheirCorners) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage image = render();
  const QImage window = picture(ResourceId::WindowPicture);
  const QImage strip = picture(ResourceId::StripPicture);
  const QImage calibrate = picture(ResourceId::CalibratePicture);
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::CalibrateButton));
  // Of the window picture, rows 25 to 72 show inside the outline.
  for (int y = 25; y < 72; ++y) {
    // Columns 0 and 324 and row 72 are the outline, so the loops stop just short of them.
    for (int x = 1; x < 324; ++x) {
      // The calibrate button lies over the window picture and is compared with its own picture
      // further down.
      if (box.contains(x, y))
        continue;
      // Both sides use the same x and y, so the window picture starts at the window's corner,
      // under the outline, unlike the strip picture, which starts at (1, 1).
      ASSERT_EQ(image.pixel(x, y), window.pixel(x, y)) << x << "," << y;
    }
  }
  // The strip picture from the inner area's corner, cut at its right edge.
  for (QPoint p : {QPoint(1, 1), QPoint(150, 12), QPoint(200, 23), QPoint(323, 23)})
    EXPECT_EQ(image.pixel(p), strip.pixel(p - QPoint(1, 1))) << p.x() << "," << p.y();
  // The first, a middle and the last pixel of a 40 x 40 picture: a scaled, shifted or cut picture
  // would show at one of them.
  for (QPoint p : {QPoint(0, 0), QPoint(20, 12), QPoint(39, 39)})
    EXPECT_EQ(image.pixel(box.x + p.x(), box.y + p.y()), calibrate.pixel(p));
}

TEST_F(RenderedWindow, HiddenFieldsAreNeverDrawn) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  // The reference for both halves of the test; a field that drew anything, by either way, would
  // make a later image differ from it.
  const QImage before = render();
  const std::vector<ElementId> fields{ElementId::HourField, ElementId::MinuteField,
                                      ElementId::SecondField};
  // The host holds no caption for a field...
  for (ElementId field : fields)
    EXPECT_FALSE(elements.setCaption(field, "88"));
  EXPECT_EQ(render(), before);
  // ...and a paint that offers the fields one still passes them over.
  QImage offered(widget.size(), QImage::Format_RGB32);
  offered.fill(Qt::magenta);
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // comparison.
    QPainter painter(&offered);
    const QPalette palette = widget.palette();
    qt::PainterCanvas canvas(painter, resources, palette);
    // The router asks this function for captions. It answers "88" for the three fields and the
    // stored caption for the rest, so the only thing that can keep the fields off the image is the
    // router itself.
    router.paint(canvas, [&](ElementId label) -> std::string_view {
      return std::ranges::find(fields, label) != fields.end() ? "88" : elements.caption(label);
    });
  }
  EXPECT_EQ(offered, before);
}

TEST_F(RenderedWindow, LabelTextStaysInsideItsBox) {
  // The same window is drawn without and with text; whatever differs between the two images is the
  // text.
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage empty = render();
  // The caption is far too long for the box, so that both the clipping at its edges and the
  // dropping of a cut line are put to the test.
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine,
                                  "北京时间：2026-12-18 12:34:56 溢出的第三行 第四行 第五行"));
  const QImage full = render();
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  int changedInside = 0;
  for (int y = 0; y < 73; ++y) {
    for (int x = 0; x < 325; ++x) {
      if (full.pixel(x, y) == empty.pixel(x, y))
        continue;
      ASSERT_TRUE(box.contains(x, y)) << "drawn outside the box at " << x << "," << y;
      ++changedInside;
    }
  }
  // Without this, a label that drew nothing would pass the loop above.
  EXPECT_GT(changedInside, 0);
  // The third line would start 32 rows down the 41-row box and show only its top 9 rows,
  // stray marks under the second: nothing of it is drawn.
  for (int y = box.y + 32; y < box.bottom(); ++y) {
    // The box's 41 rows less the 32 taken by two lines leave 9 rows, and each of them must equal
    // the empty rendering.
    for (int x = box.x; x < box.right(); ++x)
      ASSERT_EQ(full.pixel(x, y), empty.pixel(x, y))
          << "the cut third line drew at " << x << "," << y;
  }
}

TEST_F(RenderedWindow, DisplayLineTextInWindowTextColour) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:56"));
  const QImage image = render();
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  // Smoothed glyph edges blend with the picture behind them, so pixels in the exact text colour
  // are counted rather than expected at given places.
  int exact = 0;
  for (int y = box.y; y < box.bottom(); ++y) {
    for (int x = box.x; x < box.right(); ++x)
      exact += image.pixel(x, y) == colour(8).rgb() ? 1 : 0;
  }
  EXPECT_GT(exact, 50); // glyph cores in the label's own colour
}

// A dark desktop scheme: light text on dark grounds, as a dark kdeglobals gives.
QPalette darkPalette() {
  // setColor without a colour group sets the active, inactive and disabled groups together, so the
  // scheme holds whether or not the window has the focus.
  QPalette dark;
  for (QPalette::ColorRole role :
       {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
    dark.setColor(role, QColor(0x23, 0x26, 0x29));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                   QPalette::HighlightedText, QPalette::BrightText})
    dark.setColor(role, QColor(0xef, 0xf0, 0xf1));
  dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  return dark;
}

TEST_F(RenderedWindow, ADarkDesktopSchemeLeavesEveryPixelAsItWas) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:56"));
  // The palette belongs to the whole application, so the old one is kept to be put back.
  const QPalette desktop = QApplication::palette();
  const QImage light = render();
  QApplication::setPalette(darkPalette());
  // Lets any palette change still waiting in the event queue reach the widget before it is drawn.
  QCoreApplication::processEvents();
  // A precondition: were the widget still on the old palette, the two images would be equal for
  // the wrong reason.
  ASSERT_EQ(widget.palette().color(QPalette::Active, QPalette::Text), QColor(0xef, 0xf0, 0xf1))
      << "the window does see the dark scheme";
  const QImage dark = render();
  // Put back before the images are compared, so a mismatch does not leave the dark scheme to the
  // tests that follow.
  QApplication::setPalette(desktop);
  EXPECT_EQ(dark, light);
  // The display line's text is the classic dark on the pale picture.
  EXPECT_EQ(colour(8), QColor(0, 0, 0));
}

TEST_F(RenderedWindow, NothingIsPaintedBeforeTheEventsAreSet) {
  // A second widget on the fixture's resources and elements, but without setEvents().
  qt::FormWidget bare(layout::formSpec(), resources, elements);
  QImage image(bare.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  bare.render(&image);
  QImage untouched(bare.size(), QImage::Format_RGB32);
  untouched.fill(Qt::magenta);
  // The fill colour has to survive on every pixel, so not even a background may be painted.
  EXPECT_EQ(image, untouched);
}

// The window's own face, cut from the installed Song face at build time, draws each text
// of the window exactly as the installed face draws it; what it lacks, a caption from the
// network may hold, comes from the installed face and then from the system's fonts.
struct FaceCase {
  // Becomes the last part of the test's name, which is why it holds letters only.
  const char* name;
  // Says which element's font draws the text, as windowFontOf() looks it up in the layout.
  ElementId element;
  std::string text;
  // Characters of the text that the window's own face lacks, so they are drawn by others.
  std::u32string lacked;
};

// A note's text as its lines are drawn: each on its own, so the line end is no glyph.
std::string drawnLines(std::string_view text) {
  // Going byte by byte does not break the Chinese text, because in UTF-8 the bytes of a longer
  // character are all 0x80 or above and cannot equal a line end. "a\r\nb" becomes "ab".
  std::string drawn;
  for (char c : text) {
    if (c != '\n' && c != '\r')
      drawn += c;
  }
  return drawn;
}

const std::vector<FaceCase>& textsTheInstalledFaceHolds() {
  // Built on the first call and kept for the program's life, so the returned reference stays valid
  // for whoever holds it.
  static const std::vector<FaceCase> cases{
      {"DisplayLine", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + "2026-12-18 12:34:56", U""},
      {"EveryDigit", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + "1987/03/04 07:08:09.", U""},
      {"FetchingNote", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + drawnLines(texts::FetchingNote), U""},
      {"NoTimeNote", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + drawnLines(texts::NoTimeNote), U""},
      {"BadTimeNote", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + drawnLines(texts::BadTimeNote), U""},
      {"ChineseDate", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + "2026年12月18日 12:34:56", U""},
      {"Title", ElementId::TitleText, std::string(layout::get(ElementId::TitleText).caption), U""},
      {"Link", ElementId::HomePageLink, std::string(layout::get(ElementId::HomePageLink).caption),
       U""},
      // From the network: characters only the installed face has.
      {"InTheInstalledFaceOnly", ElementId::DisplayLine,
       std::string(texts::LinePrefix) + "龘鱻 2026-12-18", U"龘鱻"},
  };
  return cases;
}

// Characters the installed face lacks too come from the system's fallback fonts.
const std::vector<FaceCase>& everyText() {
  static const std::vector<FaceCase> cases = [] {
    // Starts from a copy, so the shared list stays as it is. The added text is left out of the
    // pixel test, since the installed face cannot draw it alone and there is no single face to
    // compare with.
    std::vector<FaceCase> all = textsTheInstalledFaceHolds();
    // The lacked characters name the three Greek letters and the Arabic one; the space between
    // them is not listed, so it is not expected to be missing.
    all.push_back({"InNeitherFace", ElementId::DisplayLine,
                   std::string(texts::LinePrefix) + "αβγ ب", U"αβγب"});
    return all;
  }();
  return cases;
}

QFont windowFontOf(const FaceCase& c) {
  // Goes the way from layout to font that the window's elements define, so size and weight are
  // those of the element and not picked by the test.
  return qt::toQFont(layout::fontOf(layout::get(c.element)));
}

QImage drawnIn(const QFont& font, const QString& text) {
  // A fixed strip, large enough for one line; two texts drawn with equal metrics land on the same
  // pixels and the images can be compared whole.
  QImage image(320, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The point is the start of the baseline, not the top left corner: row 18 of 24 leaves room for
  // the parts that hang below.
  painter.drawText(QPoint(2, 18), text);
  return image;
}

class WindowFacePixels : public testing::TestWithParam<FaceCase> {};

TEST_P(WindowFacePixels, DrawnAsTheInstalledFaceDrawsThem) {
  const FaceCase& c = GetParam();
  const QFont window = windowFontOf(c);
  // QFontInfo tells the font that was really matched, while QFont only tells the one asked for.
  // Without this check a missing window face could fall back to the installed one and the
  // comparison would pass by itself.
  ASSERT_EQ(QFontInfo(window).family(), qt::windowFontFamily())
      << "the window's face is not in use";
  // A copy keeps size, weight and all other settings; only the family is changed, so a difference
  // in pixels can only come from the face.
  QFont installed = window;
  installed.setFamilies({QStringLiteral("AR PL UMing CN")});
  // The same check for the other side: the test needs this face installed on the machine and stops
  // here when it is not.
  ASSERT_EQ(QFontInfo(installed).family(), QStringLiteral("AR PL UMing CN"));
  const QString text = QString::fromStdString(c.text);
  // Holds for the case with lacked characters as well, because the window's font hands those to
  // the installed face.
  EXPECT_EQ(drawnIn(window, text), drawnIn(installed, text));
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowFacePixels, testing::ValuesIn(textsTheInstalledFaceHolds()),
                         [](const auto& test) { return std::string(test.param.name); });

class WindowFaceGlyphs : public testing::TestWithParam<FaceCase> {};

TEST_P(WindowFaceGlyphs, EveryCharacterFindsOne) {
  const FaceCase& c = GetParam();
  const QFont window = windowFontOf(c);
  // A raw font is one face without fallback, so supportsCharacter() answers for the window's face
  // alone.
  const QRawFont own = QRawFont::fromFont(window);
  ASSERT_EQ(own.familyName(), qt::windowFontFamily());
  // Proves that the case does what it is listed for: if the window's face gained one of these
  // characters, the fallback would no longer be exercised.
  for (char32_t lacked : c.lacked)
    EXPECT_FALSE(own.supportsCharacter(static_cast<uint>(lacked)))
        << "U+" << std::hex << unsigned(lacked);

  // The layout, unlike the raw font, does look for fallback fonts and gives a separate glyph run
  // for each font it used.
  QTextLayout line(QString::fromStdString(c.text), window);
  line.beginLayout();
  line.createLine();
  line.endLayout();
  qsizetype glyphs = 0;
  for (const QGlyphRun& run : line.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) {
      // Glyph 0 is by convention a font's sign for a missing character, so a zero means that no
      // font had it.
      EXPECT_NE(index, 0u) << "a missing glyph in " << run.rawFont().familyName().toStdString();
      ++glyphs;
    }
    // Only what the window's face lacks is drawn by another face.
    if (run.rawFont().familyName() != qt::windowFontFamily()) {
      // The check goes by the case and not by the character: in a text with nothing lacked, a
      // single run from another face fails.
      EXPECT_FALSE(c.lacked.empty()) << run.rawFont().familyName().toStdString();
    }
  }
  // Counted in code points rather than in QString's 16-bit units, so that a character outside the
  // basic plane would count once. Equal counts show that no character was dropped or joined with
  // another.
  EXPECT_EQ(glyphs, QString::fromStdString(c.text).toUcs4().size());
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowFaceGlyphs, testing::ValuesIn(everyText()),
                         [](const auto& test) { return std::string(test.param.name); });

// The seven resource files: each source file in its own format and design size, and the
// pixels compiled into the program, the very ones Qt decodes from the source.
struct ResourceCase {
  // One row for each resource: where its pixels come from and what they must look like, in the
  // compiled program and in the source tree.
  ResourceId id;
  const char* file;
  // The name Qt's image reader gives the format. The cursor has "ico" too, since the same reader
  // handles both kinds of file.
  const char* format;
  int width;
  int height;
};

QString sourcePath(const char* file) {
  // The directory is a macro set by the build and joined to the slash at compile time, so the
  // tests read the source tree and not an installed copy.
  return QStringLiteral(XIAOSHI_RESOURCE_SOURCE_DIR "/") + QString::fromLatin1(file);
}

QByteArray sourceBytes(const char* file) {
  QFile source(sourcePath(file));
  // A file that cannot be opened gives an empty array and no failure of its own; the size or null
  // checks of the callers have to notice it.
  return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

// What the program showed when it decoded the source files itself.
QImage decodedSource(const ResourceCase& c) {
  const QByteArray bytes = sourceBytes(c.file);
  // The icon goes through a reader of its own; the other files are decoded by the format named in
  // the table.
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
  // Stops with the reader's own error text, as the size of a null image would tell nothing about
  // the cause.
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(c.width, c.height));
}

// Ties the compiled pixels to the files in the source tree: when a picture is changed without
// compiling its pixels anew, this fails.
TEST_P(ResourceFiles, CompiledInWithTheDecodedPixels) {
  const ResourceCase& c = GetParam();
  const QImage compiled = qt::compiledPicture(c.id);
  ASSERT_FALSE(compiled.isNull());
  const QImage source = decodedSource(c);
  ASSERT_FALSE(source.isNull());
  EXPECT_EQ(compiled.size(), QSize(c.width, c.height));
  // Compared before the conversion below, which gives both images an alpha channel and would hide
  // a difference.
  EXPECT_EQ(compiled.hasAlphaChannel(), source.hasAlphaChannel());
  // One common format on both sides, so that the colours decide and not the way each image stores
  // them.
  EXPECT_EQ(compiled.convertToFormat(QImage::Format_ARGB32),
            source.convertToFormat(QImage::Format_ARGB32));
  // Only the cursor has a hotspot, the one its file names.
  EXPECT_EQ(qt::compiledHotspot(c.id),
            c.id == ResourceId::HandCursor ? qt::cursorHotspot(sourceBytes(c.file)) : std::nullopt);
}

// The sizes are written out as numbers, so a picture replaced by one of another size fails even if
// the compiled copy agrees with it.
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
  // The clock icon is not among the window pictures, and asking for it gives a null image instead
  // of an error.
  EXPECT_TRUE(resources.picture(ResourceId::ClockIcon).isNull()) << "no window picture";
}

QByteArray fileBytes(ResourceId id) {
  // Only the cursor and the icon are asked for here; any other id would get the icon's bytes.
  return sourceBytes(id == ResourceId::HandCursor ? "hand.cur" : "clock.ico");
}

// Reads two bytes, low byte first. The casts to unsigned char keep a byte of 0x80 or more from
// turning negative: FF 01 gives 0xFF + 0x100 = 511. The caller makes sure that offset + 1 lies
// inside the array.
int word(const QByteArray& bytes, int offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// A file of one image: its type (1 icon, 2 cursor) and the image's bits per pixel.
void expectOneImage(const QByteArray& bytes, int type, int bitsPerPixel) {
  // 22 bytes of file header and image entry, then the 40-byte bitmap header. The length is
  // asserted first because the reads below do not check it.
  ASSERT_GE(bytes.size(), 22 + 40);
  EXPECT_EQ(word(bytes, 2), type);
  EXPECT_EQ(word(bytes, 4), 1);
  // The bits per pixel stand 14 bytes into the bitmap header, which in a file of one image follows
  // directly on the 22 bytes.
  EXPECT_EQ(word(bytes, 22 + 14), bitsPerPixel);
}

TEST(Resources, CursorIsMonochromeWithItsHotspotAtTheFingerTip) {
  const QByteArray bytes = fileBytes(ResourceId::HandCursor);
  // A failed ASSERT in a helper leaves only the helper; this wrapper makes it end the test too,
  // before pixels of a broken file are read.
  ASSERT_NO_FATAL_FAILURE(expectOneImage(bytes, 2, 1)); // a monochrome cursor
  EXPECT_EQ(qt::cursorHotspot(bytes), QPoint(5, 0));

  // Converted to ARGB32 so that the transparent parts can be told by their alpha.
  const QImage hand = QImage::fromData(bytes, "ICO").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(hand.size(), QSize(32, 32));
  EXPECT_EQ(hand.pixel(5, 0), qRgba(0, 0, 0, 255)) << "the hotspot is on the black tip";
  // Two opposite corners must be see-through, which shows that the mask was applied and the cursor
  // is no filled square.
  EXPECT_EQ(qAlpha(hand.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(hand.pixel(31, 31)), 0);
  EXPECT_EQ(hand.pixel(5, 3), qRgba(255, 255, 255, 255)) << "white inside the finger";
  // The last step of the chain: the hotspot read from the file is also the one the finished cursor
  // carries.
  EXPECT_EQ(qt::Resources().handCursor().hotSpot(), QPoint(5, 0));
}

TEST(Resources, ClockIconIsTwentyFourBitWithAMask) {
  const QByteArray bytes = fileBytes(ResourceId::ClockIcon);
  ASSERT_NO_FATAL_FAILURE(expectOneImage(bytes, 1, 24)); // a 24-bit icon
  const QImage icon = qt::readIcon(bytes).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  // All four corners lie outside the round clock, so the mask has to clear each one.
  for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
    EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << "transparent outside the circle";
  EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
  // A single point beside the middle, away from the centre tested above. Lightness runs from 0 to
  // 255, so above 230 allows for shades close to white.
  const QColor dial = icon.pixelColor(22, 10);
  EXPECT_GT(dial.lightness(), 230) << "white dial";
}

// An empty hotspot means that the bytes must be refused.
struct HotspotCase {
  const char* name;
  QByteArray bytes;
  std::optional<QPoint> hotspot;
};

class Hotspots : public testing::TestWithParam<HotspotCase> {};

TEST_P(Hotspots, ReadFromTheHeader) {
  EXPECT_EQ(qt::cursorHotspot(GetParam().bytes), GetParam().hotspot);
}

// Builds the smallest complete header, 22 bytes, all zero but for the fields given. Type and count
// fit one byte here, while x and y are split into a low and a high byte.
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

// In LittleEndian x and y have different bytes in both places (0x102 is 02 01, 0x201 is 01 02), so
// swapping the bytes or the coordinates gives a wrong point.
INSTANTIATE_TEST_SUITE_P(
    Headers, Hotspots,
    testing::Values(HotspotCase{"Cursor", header(2, 1, 5, 0), QPoint(5, 0)},
                    HotspotCase{"LittleEndian", header(2, 1, 0x102, 0x201), QPoint(0x102, 0x201)},
                    HotspotCase{"IconIsNoCursor", header(1, 1, 5, 0), std::nullopt},
                    HotspotCase{"NoImages", header(2, 0, 5, 0), std::nullopt},
                    HotspotCase{"Truncated", header(2, 1, 5, 0).left(21), std::nullopt},
                    HotspotCase{"Empty", QByteArray(), std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// Runs Qt's events until the condition holds or five seconds pass.
template <class Condition> bool processEventsUntil(Condition condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 5000) {
    // Gives timers a moment to fall due and keeps the loop from using up a processor while it
    // waits.
    QThread::msleep(1);
    QCoreApplication::processEvents();
  }
  // Asked once more, so that a condition met by the very last round of events still counts after
  // the time has run out.
  return condition();
}

// A new caption repaints the label's box alone, and leaves there what a whole repaint draws.
TEST_F(RenderedWindow, ANewCaptionRepaintsItsBoxAlone) {
  // An event filter sees each paint event before the widget does. It notes the region and returns
  // false, which lets the widget go on and paint.
  struct PaintRegions final : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint)
        regions.push_back(static_cast<QPaintEvent*>(event)->region());
      return false;
    }
  } painted;
  widget.installEventFilter(&painted);
  // Joins the two halves under test: the elements tell which label changed, and the widget asks
  // for a repaint of that label.
  elements.onCaptionChanged([this](ElementId label) { widget.repaintLabel(label); });
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:56"));
  widget.show();
  // The first showing paints the window as a whole, so it is waited for and then cleared away;
  // only what the next caption causes is left in the list.
  ASSERT_TRUE(processEventsUntil([&] { return !painted.regions.empty(); }));
  painted.regions.clear();

  // Only the last digit differs from the caption before, yet the whole box of the label is
  // expected to be repainted, not just the changed glyph.
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:57"));
  ASSERT_TRUE(processEventsUntil([&] { return !painted.regions.empty(); }));
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  // The first region after the change is compared as a whole, so neither a larger nor a smaller
  // area passes.
  EXPECT_EQ(painted.regions.front(), QRegion(box.x, box.y, box.width, box.height));
  // The offscreen screen reads the window's backing store.
  const QImage shown =
      widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  // What was put together from the old window and the new box must equal a window drawn in one go;
  // old text left standing would show here.
  EXPECT_EQ(shown, render());
  widget.hide();
}

// The elements as created.
TEST(QtElements, CreatedFromTheLayout) {
  qt::QtElements elements(layout::formSpec());
  // The caption the layout gives the line at the start, before any time has been written to it.
  EXPECT_EQ(elements.caption(ElementId::DisplayLine), "time");
  EXPECT_EQ(elements.caption(ElementId::TitleText), "澜岫时间校对器");
  EXPECT_FALSE(elements.timerEnabled(ElementId::ClockTimer));
  EXPECT_FALSE(elements.timerEnabled(ElementId::DragTimer));

  // Elements of another kind are errors, not silent stores.
  EXPECT_FALSE(elements.setCaption(ElementId::HourField, "x"));
  EXPECT_FALSE(elements.setCaption(ElementId::ClockTimer, "x"));
  EXPECT_FALSE(elements.setTimerEnabled(ElementId::DisplayLine, true));

  // Switched on and off without running the event loop, so the state must come from the element
  // itself and not from a tick.
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, true));
  EXPECT_TRUE(elements.timerEnabled(ElementId::DragTimer));
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, false));
  EXPECT_FALSE(elements.timerEnabled(ElementId::DragTimer));
}

TEST(QtElements, CaptionChangeAsksForARepaint) {
  qt::QtElements elements(layout::formSpec());
  std::vector<ElementId> repaints;
  elements.onCaptionChanged([&](ElementId label) { repaints.push_back(label); });
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间："));
  // Exactly one entry: a single change asks for a single repaint and names the label it is for.
  EXPECT_EQ(repaints, std::vector<ElementId>{ElementId::DisplayLine});
  // The new text can be read back after the call, so a repaint that asks for the caption finds the
  // new one.
  EXPECT_EQ(elements.caption(ElementId::DisplayLine), "北京时间：");
}

TEST(QtElements, ATimerSwitchedOnTicksUntilSwitchedOff) {
  qt::QtElements elements(layout::formSpec());
  std::vector<ElementId> ticks;
  elements.onTick([&](ElementId timer) { ticks.push_back(timer); });
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, true));
  // Three ticks, as a timer that fires only once would already satisfy a wait for the first.
  ASSERT_TRUE(processEventsUntil([&] { return ticks.size() >= 3; }));
  // All ticks carry the drag timer's id, so the clock timer, which was not switched on, has stayed
  // silent.
  EXPECT_EQ(std::ranges::count(ticks, ElementId::DragTimer), std::ssize(ticks));

  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, false));
  // Cleared after the switch-off, so that what is found below can only have come later.
  ticks.clear();
  // The drag timer's interval is 1 ms: were it still on, twenty of them would be due.
  QThread::msleep(20);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ticks.empty());
}

TEST(QtElements, ATimerOnFromTheStartTicksAtOnce) {
  // Two timers with the same interval of 1 ms that differ only in being on or off at the start;
  // the ticks then show which of them runs.
  const std::vector<TimerSpec> timers{{ElementId::ClockTimer, 1, true},
                                      {ElementId::DragTimer, 1, false}};
  const FormSpec form{
      .title = "t", .width = 10, .height = 10, .timers = timers, .labels = {}, .accessible = {}};
  qt::QtElements elements(form);
  std::vector<ElementId> ticks;
  // Set in time although the timer is already on: Qt delivers timer events only when the event
  // loop runs, and that first happens in the wait below.
  elements.onTick([&](ElementId timer) { ticks.push_back(timer); });
  EXPECT_TRUE(elements.timerEnabled(ElementId::ClockTimer));
  ASSERT_TRUE(processEventsUntil([&] { return ticks.size() >= 2; }));
  // A tick of the second timer would make the count smaller than the size of the list.
  EXPECT_EQ(std::ranges::count(ticks, ElementId::ClockTimer), std::ssize(ticks));
}

// The window's mouse as the core is told it.
class RecordingEvents final : public WindowEvents {
public:
  // Each call is written down as one line of text, so a test can compare kind, numbers and order
  // of the calls in a single step.
  void press(int button, int shift, PixelPoint p) override { log("press", button, shift, p); }
  void release(int button, int shift, PixelPoint p) override { log("release", button, shift, p); }
  void move(int buttons, int shift, PixelPoint p) override { log("move", buttons, shift, p); }
  void syncHeldButtons(int others) override { calls.push_back("held " + std::to_string(others)); }
  void tick(ElementId timer) override { calls.push_back("tick " + std::string(roleName(timer))); }
  void trayReport(unsigned message) override { calls.push_back("tray " + std::to_string(message)); }
  // Draws nothing, as the tests that use this class look at input and not at pixels.
  void paint(Canvas&, const CaptionOf&) const override {}
  // A hand left of x = 100.
  CursorKind cursor(PixelPoint p) const override {
    // The limit itself counts as outside: 99 gives the hand, 100 the arrow.
    return p.x < 100 ? CursorKind::Hand : CursorKind::Arrow;
  }
  bool key(Key key, int shift) override {
    calls.push_back("key " + std::to_string(int(key)) + " " + std::to_string(shift));
    // The answer says whether the core used the key. Refusing Escape lets a test see what the
    // widget does with a key that is not wanted.
    return key != Key::Escape;
  }
  void keyboardFocus(bool hasFocus) override {
    calls.push_back(hasFocus ? "focus in" : "focus out");
  }
  std::optional<ElementId> focusedElement() const override { return std::nullopt; }
  void activate(ElementId element) override {
    calls.push_back("activate " + std::string(roleName(element)));
  }
  bool tellCaptionChange(ElementId) override { return true; }

  // Calls in the order they came, which matters where a press must be preceded by the buttons
  // still held.
  std::vector<std::string> calls;

private:
  // Button or buttons first, then the shift state, then the point: a left press at (181, 11) reads
  // "press 1 0 181,11".
  void log(const char* what, int button, int shift, PixelPoint p) {
    calls.push_back(std::string(what) + " " + std::to_string(button) + " " + std::to_string(shift) +
                    " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
};

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  bool autoRepeat;
  std::vector<std::string> calls;
  // Whether the widget must have kept the event for itself; this is separate from the calls, as a
  // repeat is kept without being told to the core.
  bool accepted;
};

// GoogleTest finds this overload by its name and prints the case's name in messages, instead of
// the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class WidgetKeys : public testing::TestWithParam<KeyCase> {};

// The window's keys reach the core, Tab and Shift+Tab too (no widget takes them to move
// the focus elsewhere); a held key's repeats and the other keys do not.
TEST_P(WidgetKeys, ReachTheCore) {
  const KeyCase& c = GetParam();
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  // Sent straight to the widget, so neither a window on the screen nor the keyboard focus is
  // needed.
  QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
  // A new key event counts as accepted. The mark is taken off first, so that finding it afterwards
  // means the widget set it.
  event.setAccepted(false);
  QCoreApplication::sendEvent(&widget, &event);
  EXPECT_EQ(events.calls, c.calls);
  EXPECT_EQ(event.isAccepted(), c.accepted);
}

// The first number is the core's key, the second the modifiers: CtrlSpace gives "key 2 2". Return
// and the keypad's Enter give the same call, and the keypad modifier adds nothing to the second
// number.
INSTANTIATE_TEST_SUITE_P(
    Events, WidgetKeys,
    testing::Values(
        KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, false, {"key 0 0"}, true},
        KeyCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, false, {"key 0 1"}, true},
        KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, false, {"key 1 0"}, true},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false, {"key 1 0"}, true},
        KeyCase{"CtrlSpace", Qt::Key_Space, Qt::ControlModifier, false, {"key 2 2"}, true},
        KeyCase{"HeldSpaceRepeats", Qt::Key_Space, Qt::NoModifier, true, {}, true},
        // Not used: passed on.
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, false, {"key 3 0"}, false},
        KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, false, {}, false}),
    [](const auto& test) { return std::string(test.param.name); });

// One mouse event as Qt describes it, and the calls it must turn into.
struct MouseCase {
  const char* name;
  QEvent::Type type;
  // The button that caused the event, which for a move is none; the buttons that are merely down
  // stand in the next field.
  Qt::MouseButton button;
  Qt::MouseButtons buttons; // held after the event
  Qt::KeyboardModifiers modifiers;
  QPoint point;
  std::vector<std::string> calls;
};

// Serves failure messages in the same way as the printer for key cases.
void PrintTo(const MouseCase& c, std::ostream* os) {
  *os << c.name;
}

class WidgetMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(WidgetMouse, ReachesTheCore) {
  const MouseCase& c = GetParam();
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  // Qt wants the position twice, within the widget and on the screen; the second is worked out
  // from the first so that the two agree.
  QMouseEvent event(c.type, QPointF(c.point), widget.mapToGlobal(QPointF(c.point)), c.button,
                    c.buttons, c.modifiers);
  QCoreApplication::sendEvent(&widget, &event);
  EXPECT_EQ(events.calls, c.calls);
}

// Left counts 1, right 2 and middle 4. A right press with left and middle down first tells the
// others, 1 + 4 = 5, without the button just pressed. Shift, Ctrl and Alt together give 7. The
// point (-3, 80) lies outside the 325 x 73 window and is passed on unclipped.
INSTANTIATE_TEST_SUITE_P(
    Events, WidgetMouse,
    testing::Values(MouseCase{"LeftPress",
                              QEvent::MouseButtonPress,
                              Qt::LeftButton,
                              Qt::LeftButton,
                              Qt::NoModifier,
                              {181, 11},
                              {"held 0", "press 1 0 181,11"}},
                    // The other buttons held tell the core of releases it never saw.
                    MouseCase{"RightPressWhileLeftAndMiddleHeld",
                              QEvent::MouseButtonPress,
                              Qt::RightButton,
                              Qt::LeftButton | Qt::RightButton | Qt::MiddleButton,
                              Qt::NoModifier,
                              {5, 6},
                              {"held 5", "press 2 0 5,6"}},
                    MouseCase{"MiddleReleaseWithShiftCtrlAlt",
                              QEvent::MouseButtonRelease,
                              Qt::MiddleButton,
                              Qt::NoButton,
                              Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                              {300, 9},
                              {"release 4 7 300,9"}},
                    MouseCase{"MoveWithButtonsHeld",
                              QEvent::MouseMove,
                              Qt::NoButton,
                              Qt::LeftButton | Qt::RightButton,
                              Qt::ControlModifier,
                              {-3, 80},
                              {"move 3 2 -3,80"}},
                    MouseCase{"MoveWithNoButton",
                              QEvent::MouseMove,
                              Qt::NoButton,
                              Qt::NoButton,
                              Qt::NoModifier,
                              {10, 50},
                              {"move 0 0 10,50"}},
                    // Buttons the handlers have no number for are not passed on.
                    MouseCase{"BackButtonIsNoPress",
                              QEvent::MouseButtonPress,
                              Qt::BackButton,
                              Qt::BackButton,
                              Qt::NoModifier,
                              {10, 50},
                              {}},
                    MouseCase{"BackButtonIsNoRelease",
                              QEvent::MouseButtonRelease,
                              Qt::BackButton,
                              Qt::NoButton,
                              Qt::NoModifier,
                              {10, 50},
                              {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WidgetCursor, TheCoreChoosesTheHand) {
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  // Sends a move with no button down; the widget asks the core for the cursor at that point.
  auto moveTo = [&](QPoint point) {
    QMouseEvent event(QEvent::MouseMove, QPointF(point), widget.mapToGlobal(QPointF(point)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
  };
  // x = 50 is left of the recorder's limit of 100, so the hand is expected, and x = 150 further
  // down brings the arrow back.
  moveTo({50, 10});
  EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
  // A bitmap shape alone could be any picture; the hotspot ties it to the hand from the resources.
  EXPECT_EQ(widget.cursor().hotSpot(), resources.handCursor().hotSpot());
  moveTo({150, 10});
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

// The window's edges: twips in, pixels out.
struct EdgeCase {
  // One value is used for both edges, so a case needs only one expected number.
  const char* name;
  float twips;
  // Where this is false the pixels are not looked at; the widget must then stay at its starting
  // place.
  bool ok;
  int pixels;
};

class WindowEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(WindowEdges, TwipsBecomePixels) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::QtWindow window(widget, resources);
  const EdgeCase& c = GetParam();
  // Both edges are set before anything is checked, so that the position below shows the result of
  // the two calls together.
  const Status left = window.setLeft(c.twips);
  const Status top = window.setTop(c.twips);
  EXPECT_EQ(left.ok(), c.ok);
  EXPECT_EQ(top.ok(), c.ok);
  // A good value moves the window; a bad one must name the same kind of error for each edge and
  // move nothing.
  if (c.ok) {
    EXPECT_EQ(widget.pos(), QPoint(c.pixels, c.pixels));
  } else {
    EXPECT_EQ(left.error().kind, ErrorKind::Overflow);
    EXPECT_EQ(top.error().kind, ErrorKind::Overflow);
    EXPECT_EQ(widget.pos(), QPoint(0, 0)) << "a failed move leaves the window where it is";
  }
}

// One pixel is 15 twips: 7725 / 15 = 515 and -45 / 15 = -3, so places left of or above the screen
// are allowed. 22 / 15 is about 1.47 and gives 1. The values that are not finite, and 3e10, come
// back as an overflow.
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
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::QtWindow window(widget, resources);
  EXPECT_EQ(window.caption(), "澜岫时间校对器");
  // Two calls must give the same handle; a caller may therefore ask again instead of keeping it.
  EXPECT_EQ(window.handle(), window.handle());
  EXPECT_EQ(window.iconHandle(), window.iconHandle());
  ASSERT_TRUE(window.show());
  // The visibility is asked of the widget, which shows that the window object acts on it and does
  // not just report success.
  EXPECT_TRUE(widget.isVisible());
  ASSERT_TRUE(window.hide());
  EXPECT_FALSE(widget.isVisible());
}

TEST(QtWindow, MinimisedAndBack) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::QtWindow window(widget, resources);
  ASSERT_TRUE(window.setState(WindowState::Minimized));
  // windowState() is a set of flags, so the one bit is tested and other states do not disturb the
  // result.
  EXPECT_TRUE(widget.windowState() & Qt::WindowMinimized);
  ASSERT_TRUE(window.setState(WindowState::Normal));
  EXPECT_FALSE(widget.windowState() & Qt::WindowMinimized);
}

TEST(QtMessageBox, OneOkButtonInChineseUnderTheFormsTitle) {
  QTranslator translator;
  ASSERT_TRUE(qt::installQtTranslation(translator));
  const qt::Resources resources;
  // A form of its own with a title found nowhere else: with no title given to build(), the box has
  // to take it from here.
  const FormSpec form{
      .title = "窗口标题", .width = 1, .height = 1, .timers = {}, .labels = {}, .accessible = {}};
  const qt::QtMessageBox boxes(form, resources);

  const auto box = boxes.build("网络时间获取失败", std::nullopt);
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("窗口标题"));
  EXPECT_EQ(box->text(), QString::fromUtf8("网络时间获取失败"));
  // The count comes first, since finding an OK button would not rule out a second one beside it.
  ASSERT_EQ(box->buttons().size(), 1);
  ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_FALSE(box->windowIcon().isNull());
  // A title that is given takes the place of the form's.
  EXPECT_EQ(boxes.build("x", "校对")->windowTitle(), QString::fromUtf8("校对"));
  // Ends the Chinese texts of Qt's own buttons for the tests that follow, as a translator works
  // for the whole application.
  QCoreApplication::removeTranslator(&translator);
}

// The question: its two buttons, the first the default, the second what Escape and the close
// button give; a box shown and answered through each.
TEST(QtMessageBox, AQuestionWithTwoButtonsOfItsOwn) {
  const qt::Resources resources;
  const qt::QtMessageBox boxes(layout::formSpec(), resources);
  // Only built and not run, so the buttons can be looked at without an event loop.
  const auto box =
      boxes.buildQuestion("本机时间与网络时间相差超过15小时。", "校时确认", "校准", "取消");
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("校时确认"));
  ASSERT_EQ(box->buttons().size(), 2);
  // The pointers are asserted before their texts are read; a box without a default or an escape
  // button would otherwise crash the test.
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8("校准"));
  ASSERT_NE(box->escapeButton(), nullptr);
  EXPECT_EQ(box->escapeButton()->text(), QString::fromUtf8("取消"));

  qt::QtMessageBox asking(layout::formSpec(), resources);
  // Return takes the default button and gives true, Escape the other one and gives false. The same
  // object asks twice, so an answer left over from the first question would show in the second.
  for (const auto& [key, yes] :
       {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
    // Queued before ask(), which does not return until the box is closed. The 100 ms run out
    // inside the box's event loop, when the box is up and can be found as the active modal widget.
    QTimer::singleShot(100, [key] {
      QWidget* shown = QApplication::activeModalWidget();
      ASSERT_NE(shown, nullptr);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(shown, &press);
    });
    const Result<bool> answer = asking.ask("问题", "校时确认", "校准", "取消");
    // The result has two layers: ok() says that the question could be asked at all, the value says
    // which button was chosen.
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, yes);
  }
}

// The faces a text is drawn in, with the weights they have.
std::vector<std::pair<QString, int>> facesOf(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  // One line is enough and needs no width, since only the fonts are of interest and not the
  // breaks.
  layout.createLine();
  layout.endLayout();
  std::vector<std::pair<QString, int>> faces;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    // Family and weight are compared as a pair, so the same face in two weights counts as two.
    const std::pair<QString, int> face{run.rawFont().familyName(), run.rawFont().weight()};
    if (std::ranges::find(faces, face) == faces.end())
      faces.push_back(face);
  }
  return faces;
}

// Returns null when no label shows the box's text, which the callers check before they use it. The
// label belongs to the box and must not be used after it.
QLabel* promptLabel(QMessageBox& box) {
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text() == box.text())
      return label;
  }
  return nullptr;
}

TEST(QtMessageBox, ChineseAndDigitsInOneFaceAndWeight) {
  const qt::Resources resources;
  const qt::QtMessageBox boxes(layout::formSpec(), resources);
  // The prompt mixes Chinese characters, digits and punctuation, the mixture in which a second
  // font would be drawn in.
  const auto box = boxes.build("网络时间：2026-12-18 12:34:56现在已经校准！", "澜岫提示");
  // Shown before the label's font is read, as Qt finishes a widget's style and font when it is
  // first shown.
  box->show();
  QLabel* label = promptLabel(*box);
  ASSERT_NE(label, nullptr);
  const auto faces = facesOf(label->text(), label->font());
  ASSERT_EQ(faces.size(), 1u) << "faces: " << faces.size() << ", the first "
                              << faces.front().first.toStdString();
  EXPECT_EQ(faces.front().first, QString::fromLatin1("AR PL UMing CN"));
}

TEST(QtMessageBox, TheCommandToTypeStaysOnOneLine) {
  const qt::Resources resources;
  const qt::QtMessageBox boxes(layout::formSpec(), resources);
  // The prompt for a busy clock is the one that holds a command for the user to type.
  const auto box = boxes.build(texts::clockRefusal(ErrorKind::Busy), std::nullopt);
  box->show();
  QCoreApplication::processEvents();
  QLabel* label = promptLabel(*box);
  ASSERT_NE(label, nullptr);
  // The label's text laid out at the label's width as the label wraps it.
  const QString text = label->text();
  const qsizetype start = text.indexOf(QLatin1String("timedatectl set-ntp false"));
  ASSERT_GE(start, 0);
  // Points at the last of the command's 25 characters, start + 24, so that both ends are tested as
  // characters that lie in a line.
  const qsizetype end = start + qsizetype(std::strlen("timedatectl set-ntp false")) - 1;
  // -1 and -2 can never be equal, so a command that was found in no line fails the test instead of
  // passing it.
  int lineOfStart = -1;
  int lineOfEnd = -2;
  int lineNumber = 0;
  // Each paragraph gets a layout of its own, because QTextLayout handles one paragraph and does
  // not break at a line feed. The line number runs on across them, so two paragraphs cannot share
  // a number.
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    // Turns positions in the paragraph into positions in the whole prompt.
    const qsizetype offset = text.indexOf(paragraph);
    QTextLayout layout(paragraph, label->font());
    QTextOption option;
    // Follows the label's own setting: a label that does not wrap must not be given breaks here.
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Set before the start and length are used, as the width decides how much text the line
      // takes.
      line.setLineWidth(label->contentsRect().width());
      const qsizetype from = offset + line.textStart();
      const qsizetype to = from + line.textLength();
      // A line covers from up to but not including to, so each character falls into one line of
      // its paragraph at most.
      if (start >= from && start < to)
        lineOfStart = lineNumber;
      if (end >= from && end < to)
        lineOfEnd = lineNumber;
      ++lineNumber;
    }
    layout.endLayout();
  }
  EXPECT_EQ(lineOfStart, lineOfEnd) << "the command is broken across lines";
}

TEST(QtMessageBox, OpensOverTheWindow) {
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  // Away from the middle of the offscreen platform's 800 x 600 screen.
  widget.move(150, 120);
  // The box is placed by its parent's position, so the parent is moved and shown before the box is
  // built.
  widget.show();
  const qt::QtMessageBox boxes(layout::formSpec(), resources, &widget);
  const auto box = boxes.build("网络校时失败，请稍后再尝试！", std::nullopt);
  EXPECT_EQ(box->parentWidget(), &widget);
  box->show();
  // Lets the events of showing the box be handled before its place is read.
  QCoreApplication::processEvents();
  const QPoint middle = box->frameGeometry().center();
  // Centres are compared with two pixels to spare, as halving an odd size rounds.
  EXPECT_LE(std::abs(middle.x() - widget.frameGeometry().center().x()), 2);
  EXPECT_LE(std::abs(middle.y() - widget.frameGeometry().center().y()), 2);
  // Having a parent would by itself make a widget part of that parent's area; the box must still
  // be a window of its own.
  EXPECT_TRUE(box->isWindow());
  EXPECT_EQ(box->textFormat(), Qt::PlainText) << "a prompt is never read as markup";
}

TEST(TrayMenu, TheTwoEntriesDoWhatTheySay) {
  qt::TrayMenu menu("显示窗口", "退出");
  std::vector<std::string> done;
  menu.onShow([&] { done.push_back("show"); });
  menu.onQuit([&] { done.push_back("quit"); });
  // The order of the actions is the order in the menu, so the indexes below also fix which entry
  // stands first.
  const QList<QAction*> actions = menu.menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QString::fromUtf8("显示窗口"));
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("退出"));
  // Triggered in code, which runs the same handlers as a click but needs no open menu.
  actions[0]->trigger();
  actions[1]->trigger();
  EXPECT_EQ(done, (std::vector<std::string>{"show", "quit"}));
}

// The offscreen platform has no tray at all: an icon put up there has lost its host.
TEST(TrayHostWatch, ReportsOnceWhenTheHostIsGoneWhileTheIconIsUp) {
  fake::CallLog log;
  // The watch wraps another tray and passes the messages on; the fake records whether the icon
  // would be up.
  fake::FakeTray inner(log);
  qt::TrayHostWatch tray(inner);
  int reports = 0;
  tray.onHostGone([&] { ++reports; });
  // All zero is enough here: the test is about the icon being added or deleted, not about what the
  // record says.
  TrayRecordBytes record{};
  // No icon, nothing to watch: the clock's ticks ask nothing.
  tray.check();
  EXPECT_EQ(reports, 0);
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  // Shows that the message went through the watch to the tray inside.
  EXPECT_TRUE(inner.iconShown);
  // Now there is an icon to lose and no tray to hold it, so this check makes the report.
  tray.check();
  EXPECT_EQ(reports, 1);
  tray.check();
  // Runs whatever may have been queued, so that a second report arriving late would be counted as
  // well.
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, 1) << "one report for one loss";
}

TEST(TrayHostWatch, AnIconTakenDownIsNoLongerWatched) {
  fake::CallLog log;
  fake::FakeTray inner(log);
  qt::TrayHostWatch tray(inner);
  int reports = 0;
  tray.onHostGone([&] { ++reports; });
  TrayRecordBytes record{};
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  // Deleted before any check is made: the missing tray must not be reported once the icon is down.
  ASSERT_TRUE(tray.notify(TrayMessage::Delete, record));
  EXPECT_FALSE(inner.iconShown);
  tray.check();
  EXPECT_EQ(reports, 0);
}

// Through a StatusNotifier watcher, the watch waits to be told the watcher's name went,
// and the XEmbed check on the clock's tick asks nothing (offscreen has no tray at all).
TEST(TrayHostWatch, AStatusNotifierHostIsGoneOnlyWhenItsNameGoesWhileTheIconIsUp) {
  fake::CallLog log;
  fake::FakeTray inner(log);
  qt::TrayHostWatch tray(inner);
  // Switches the watch from asking on each check to waiting for statusNotifierGone().
  tray.watchStatusNotifier(true);
  int reports = 0;
  tray.onHostGone([&] { ++reports; });
  TrayRecordBytes record{};
  // Comes before any icon is up, so it must be passed over.
  tray.statusNotifierGone();
  EXPECT_EQ(reports, 0) << "no icon up, nothing lost";
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  tray.check();
  EXPECT_EQ(reports, 0) << "the tick does not ask a StatusNotifier tray";
  // Called twice in a row: the first call reports the loss, and the second finds nothing left to
  // lose.
  tray.statusNotifierGone();
  tray.statusNotifierGone();
  EXPECT_EQ(reports, 1) << "one report for one loss";
  // Adding the icon again starts a new watch after the reported loss, and deleting it ends that
  // watch, so the count stays at 1.
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  ASSERT_TRUE(tray.notify(TrayMessage::Delete, record));
  tray.statusNotifierGone();
  EXPECT_EQ(reports, 1) << "an icon taken down is no longer watched";
}

// The tray's activations as the mouse messages the restore handler reads.
struct ActivationCase {
  const char* name;
  QSystemTrayIcon::ActivationReason reason;
  // The same reason can mean something else under a StatusNotifier host, so both inputs belong to
  // a case.
  bool statusNotifier;
  // The order counts, since the messages are to be handed on one after the other.
  std::vector<unsigned> messages;
};

class TrayActivations : public testing::TestWithParam<ActivationCase> {};

TEST_P(TrayActivations, Messages) {
  const ActivationCase& c = GetParam();
  EXPECT_EQ(qt::QtTray::messagesFor(c.reason, c.statusNotifier), c.messages);
}

// Trigger is the reason that depends on the host: 513 and 514 without a StatusNotifier, 515 alone
// with one, the same as a double-click. Context gives 516 and 517 either way, and an unknown
// reason gives an empty list.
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
  // The record holds the tip in the codec's byte encoding and not in UTF-8, so the text is
  // converted before it is copied in.
  const auto tip = codec.textToAnsi("澜岫时间校对器");
  ASSERT_TRUE(tip);
  const auto tipStart = record.begin() + TrayTipOffset;
  std::copy(tip->begin(), tip->end(), tipStart);
  // Leaves the one zero byte that ends the tip and fills the rest of the record with spaces;
  // reading past the zero would then show as a longer tip.
  std::fill(tipStart + std::ssize(*tip) + 1, record.end(), ' ');
  EXPECT_TRUE(tray.notify(TrayMessage::Add, record));
  EXPECT_EQ(tray.icon().toolTip(), QString::fromUtf8("澜岫时间校对器"));
  EXPECT_FALSE(tray.icon().icon().isNull());
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  // A tip the codec cannot read is an error, not a garbled tip.
  record[TrayTipOffset] = 0xFF;
  // The zero ends the tip after a single byte, so the codec is given 0xFF alone and has to refuse
  // it.
  record[TrayTipOffset + 1] = 0x00;
  EXPECT_FALSE(tray.notify(TrayMessage::Add, record));
}

// No icon is made before the first hide; taking down one never put up makes none.
TEST(QtTray, IconMadeOnFirstUse) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  EXPECT_FALSE(tray.iconMade());
  TrayRecordBytes record{};
  // Succeeds although there is nothing to take down, so a caller need not know whether an icon was
  // ever put up.
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  tray.hideIcon();
  EXPECT_FALSE(tray.iconMade());
  EXPECT_TRUE(tray.notify(TrayMessage::Add, record));
  // Asserted before icon() is used below, which needs an icon that has been made.
  ASSERT_TRUE(tray.iconMade());
  EXPECT_TRUE(tray.icon().isVisible());
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  // Deleting hides the icon but keeps the object, which can still be asked here.
  EXPECT_FALSE(tray.icon().isVisible());
}

TEST(QtTray, TipWithoutItsNulEndsWithTheRecord) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  TrayRecordBytes record{};
  // No zero byte anywhere, so only the fixed size of the tip field can end the text.
  std::fill(record.begin(), record.end(), 'x');
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  // Exactly TrayTipBytes characters: one more would mean that the reading went on beyond the
  // field.
  EXPECT_EQ(tray.icon().toolTip(), QString(int(TrayTipBytes), QLatin1Char('x')));
}

// Addresses the browser is never given; none of them opens anything.
class RefusedAddresses : public testing::TestWithParam<const char*> {};

TEST_P(RefusedAddresses, AreErrors) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  // The process object is built on the tray, which therefore has to exist first and outlive it.
  qt::QtProcess process(tray);
  const Status opened = process.openInBrowser(GetParam());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, ErrorKind::Failed);
  // The message is checked along with the kind, because a browser that failed to start could be a
  // plain failure as well; this text shows that the address itself was refused.
  EXPECT_EQ(opened.error().message, "invalid web address");
}

// Covers an empty address, schemes other than http and https, an address without a scheme, a space
// inside the host, and an IPv6 host whose bracket is not closed.
INSTANTIATE_TEST_SUITE_P(Addresses, RefusedAddresses,
                         testing::Values("", "ftp://example.com/", "file:///etc/passwd",
                                         "javascript:alert(1)", "example.com",
                                         "http://exa mple.com/", "https://[::1/"));

} // namespace
} // namespace xiaoshi
