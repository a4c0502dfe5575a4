// The Qt canvas's fonts: the window's own face, drawn as the installed face draws it, the Song
// cells the layout was drawn for, and the core's label breaking with the real faces' advances.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "backends/qt/canvas.h"
#include "backends/qt/resources.h"
#include "platform/element_id.h"
#include "tests/window/window_fixture.h"
#include "window/label_layout.h"
#include "window/layout.h"
#include "window/user_texts.h"

namespace xiaoshi {
namespace {

using test::texts;

// The real canvas on an offscreen image, for Qt's font metrics.
class RealCanvas {
public:
  RealCanvas() : m_image(325, 73, QImage::Format_RGB32), m_painter(&m_image) {}
  Canvas& canvas() { return m_canvas; }

private:
  qt::Resources m_resources;
  QImage m_image;
  QPainter m_painter;
  QPalette m_palette;
  qt::PainterCanvas m_canvas{m_painter, m_resources, m_palette};
};

std::vector<int> tops(const std::vector<LabelLine>& lines) {
  std::vector<int> result;
  for (const auto& line : lines)
    result.push_back(line.y);
  return result;
}

// The Song faces' cells at the layout's sizes: what the label boxes were drawn for.
TEST(FontMetrics, SubstitutedFacesKeepTheSongCells) {
  RealCanvas real;
  Canvas& canvas = real.canvas();
  struct Case {
    ElementId element;
    int fullWidth;
    int halfWidth;
  };
  for (const Case& c : {Case{ElementId::DisplayLine, 16, 8}, Case{ElementId::TitleText, 14, 7}}) {
    SCOPED_TRACE(roleName(c.element));
    const FontSpec& font = layout::fontOf(layout::get(c.element));
    EXPECT_EQ(canvas.measureText(font, "北"), c.fullWidth);
    EXPECT_EQ(canvas.measureText(font, "："), c.fullWidth);
    EXPECT_EQ(canvas.measureText(font, "2"), c.halfWidth);
    EXPECT_EQ(canvas.measureText(font, " "), c.halfWidth);
    EXPECT_EQ(canvas.lineHeight(font), c.fullWidth);
  }
  // The link's default font still fits "推荐" into its box.
  const layout::Element& link = layout::get(ElementId::HomePageLink);
  EXPECT_LE(canvas.measureText(layout::fontOf(link), "推荐"), link.box.pixels().width);
  EXPECT_LE(canvas.lineHeight(layout::fontOf(link)), link.box.pixels().height);
}

struct RealLabelCase {
  const char* name;
  ElementId element;
  const char* caption;
  std::vector<std::string> lines;
  std::vector<int> tops;
};

class RealLabelLayout : public testing::TestWithParam<RealLabelCase> {};

TEST_P(RealLabelLayout, BreaksInsideTheBox) {
  const RealLabelCase& c = GetParam();
  RealCanvas real;
  Canvas& canvas = real.canvas();
  const layout::Element& label = layout::get(c.element);
  const FontSpec& font = layout::fontOf(label);
  const PixelRect box = label.box.pixels();
  const auto lines = layoutLabel(c.caption, box.width, box.height, canvas.lineHeight(font),
                                 [&](std::string_view t) { return canvas.measureText(font, t); });
  EXPECT_EQ(texts(lines), c.lines);
  EXPECT_EQ(tops(lines), c.tops);
  for (const auto& line : lines)
    EXPECT_LE(canvas.measureText(font, line.text), box.width) << line.text;
}

INSTANTIATE_TEST_SUITE_P(
    Captions, RealLabelLayout,
    testing::Values(
        // 232 px on one line; the blank is the last break that fits.
        RealLabelCase{"DisplayLineBreaksAtTheBlank",
                      ElementId::DisplayLine,
                      "北京时间：2026-12-18 12:34:56",
                      {"北京时间：2026-12-18", "12:34:56"},
                      {0, 16}},
        // 98 px in 89: six characters fit; the seventh would wrap onto a line the 17-px box
        // mostly cuts, so it is not drawn at all.
        RealLabelCase{"TitleWrapsItsSeventhCharacterOutOfTheBox",
                      ElementId::TitleText,
                      "澜岫时间校对器",
                      {"澜岫时间校对"},
                      {0}},
        // A third line would start at row 32 of 41 and show only its top 9 px: it is not drawn,
        // nor anything below it.
        RealLabelCase{
            "ALineTheBoxWouldCutIsNotDrawn",
            ElementId::DisplayLine,
            "北京时间：2026-12-18 AAAAAAAAAAAAAAAAAAAA BBBBBBBBBBBBBBBBBBBB CCCCCCCCCCCCCCCCCCCC",
            {"北京时间：2026-12-18", "AAAAAAAAAAAAAAAAAAAA"},
            {0, 16}},
        RealLabelCase{"ChineseRunBreaksBetweenAnyTwoCharacters",
                      ElementId::DisplayLine,
                      "北京时间：网络时间获取失败",
                      {"北京时间：网络时间获取失", "败"},
                      {0, 16}},
        RealLabelCase{"ShortCaptionStaysOnOneLine", ElementId::HomePageLink, "推荐", {"推荐"}, {0}},
        RealLabelCase{"CrLfEndsTheLine",
                      ElementId::DisplayLine,
                      "北京时间：2026-12-18\r\n12:34:56",
                      {"北京时间：2026-12-18", "12:34:56"},
                      {0, 16}}),
    [](const auto& test) { return std::string(test.param.name); });

// Every text the program writes into the display line, through Qt's own metrics: each
// breaks where a reader expects (the prefix and the date on a line, the time or the note on
// the next) and every line lies wholly inside the 201 x 41 box.
struct DisplayLineCase {
  const char* name;
  std::string caption;
  std::vector<std::string> lines;
};

class DisplayLineTexts : public testing::TestWithParam<DisplayLineCase> {};

TEST_P(DisplayLineTexts, BreakWhereAReaderExpects) {
  const DisplayLineCase& c = GetParam();
  RealCanvas real;
  Canvas& canvas = real.canvas();
  const layout::Element& label = layout::get(ElementId::DisplayLine);
  const FontSpec& font = layout::fontOf(label);
  const PixelRect box = label.box.pixels();
  const int lineHeight = canvas.lineHeight(font);
  const auto lines = layoutLabel(c.caption, box.width, box.height, lineHeight,
                                 [&](std::string_view t) { return canvas.measureText(font, t); });
  EXPECT_EQ(texts(lines), c.lines);
  for (const auto& line : lines) {
    EXPECT_LE(canvas.measureText(font, line.text), box.width) << line.text;
    EXPECT_LE(line.y + lineHeight, box.height) << line.text;
  }
}

const std::string Prefix(texts::LinePrefix);
std::string withoutLineEnd(std::string_view note) {
  return std::string(note.substr(note.find_first_not_of('\n')));
}

INSTANTIATE_TEST_SUITE_P(
    EveryText, DisplayLineTexts,
    testing::Values(
        DisplayLineCase{"Fetching",
                        Prefix + std::string(texts::FetchingNote),
                        {Prefix, withoutLineEnd(texts::FetchingNote)}},
        DisplayLineCase{"NoTime",
                        Prefix + std::string(texts::NoTimeNote),
                        {Prefix, withoutLineEnd(texts::NoTimeNote)}},
        DisplayLineCase{"BadTime",
                        Prefix + std::string(texts::BadTimeNote),
                        {Prefix, withoutLineEnd(texts::BadTimeNote)}},
        DisplayLineCase{
            "Running", Prefix + "2026-12-18 12:34:56", {Prefix + "2026-12-18", "12:34:56"}},
        DisplayLineCase{"OneDigitFields", Prefix + "2026-1-8 9:5:08", {Prefix + "2026-1-8 9:5:08"}},
        DisplayLineCase{"ChineseDate",
                        Prefix + "2026年12月18日 12:34:56",
                        {Prefix + "2026年12月18日", "12:34:56"}},
        DisplayLineCase{
            "SlashedDate", Prefix + "2026/12/18 12:34:56", {Prefix + "2026/12/18", "12:34:56"}},
        // A time alone: the empty date leaves the blank.
        DisplayLineCase{"TimeAlone", Prefix + " 12:34:56", {Prefix + " 12:34:56"}},
        // The start-up's first line: the date and the time as fetched together.
        DisplayLineCase{"FetchedTogether",
                        Prefix + "2026-12-18 12:34:56",
                        {Prefix + "2026-12-18", "12:34:56"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The canvas takes a text's width from its characters' advances where the face allows it;
// every width must still be the one Qt's shaping gives. Checked for each font of the layout
// over what the labels measure: every start of every display line of a day (a date, every
// 97th second), the program's own texts, and random texts of the face's characters.
TEST(MeasuredWidths, AreTheShapedWidths) {
  std::vector<std::string> samples;
  const auto withStarts = [&samples](const std::string& text) {
    std::size_t end = 0;
    while (end < text.size()) {
      end += 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
      samples.push_back(text.substr(0, end));
    }
  };
  for (int second = 0; second < 86400; second += 97) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    withStarts(Prefix + "2026-12-18 " + time);
    withStarts(Prefix + "2026年1月8日 " + time);
  }
  for (std::string_view text : {texts::FetchingNote, texts::NoTimeNote, texts::BadTimeNote})
    withStarts(Prefix + std::string(text.substr(1)));
  for (const layout::Element& element : layout::elements())
    withStarts(std::string(element.caption));
  // Characters the face has, and some it lacks or that shaping treats apart (a tab, a
  // fraction slash, a combining mark, a Greek letter), mixed at random.
  const std::vector<std::string> pieces = {
      "0",  "9",  ":",  "-",  " ",  "/",  "A",  "z",  "~",  "北", "京",      "时", "间", "：", "年",
      "月", "日", "校", "对", "推", "荐", "，", "。", "\t", "⁄",  "e\u0301", "α",  "ｗ", "　"};
  std::mt19937 random(20261219);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 30);
    for (int j = 0; j < length; ++j)
      text += pieces[random() % pieces.size()];
    samples.push_back(text);
  }

  RealCanvas real;
  Canvas& canvas = real.canvas();
  std::vector<const FontSpec*> fonts;
  for (const layout::Element& element : layout::elements()) {
    if (element.kind == layout::Kind::Label)
      fonts.push_back(&layout::fontOf(element));
  }
  ASSERT_FALSE(fonts.empty());
  for (const FontSpec* font : fonts) {
    const QFontMetrics shaped(qt::toQFont(*font));
    int differing = 0;
    for (const std::string& text : samples) {
      const int expected = shaped.horizontalAdvance(QString::fromStdString(text));
      if (canvas.measureText(*font, text) != expected && ++differing <= 5)
        ADD_FAILURE() << font->points << " pt: \"" << text << "\" measured "
                      << canvas.measureText(*font, text) << ", shaped " << expected;
    }
    EXPECT_EQ(differing, 0) << font->points << " pt";
  }
}

// A date answer padded with 65,000 carriage returns, through Qt's own metrics:
// the date shows, the returns are empty lines, and the layout ends at the box.
TEST(RealLabelLayoutCost, PaddedDateStopsAtTheBox) {
  RealCanvas real;
  Canvas& canvas = real.canvas();
  const layout::Element& label = layout::get(ElementId::DisplayLine);
  const FontSpec& font = layout::fontOf(label);
  const PixelRect box = label.box.pixels();
  int calls = 0;
  const auto lines =
      layoutLabel("北京时间：2026-12-18" + std::string(65000, '\r') + " 12:34:56", box.width,
                  box.height, canvas.lineHeight(font), [&](std::string_view t) {
                    ++calls;
                    return canvas.measureText(font, t);
                  });
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"北京时间：2026-12-18", ""}));
  EXPECT_LE(calls, 16);
}

// The window's own face, cut from the installed Song face at build time, draws each text
// of the window exactly as the installed face draws it; what it lacks, a caption from the
// network may hold, comes from the installed face and then from the system's fonts.
struct FaceCase {
  const char* name;
  ElementId element;
  std::string text;
  // Characters of the text that the window's own face lacks, so they are drawn by others.
  std::u32string lacked;
};

// A note's text as its lines are drawn: each on its own, so the line end is no glyph.
std::string drawnLines(std::string_view text) {
  std::string drawn;
  for (char c : text) {
    if (c != '\n' && c != '\r')
      drawn += c;
  }
  return drawn;
}

const std::vector<FaceCase>& textsTheInstalledFaceHolds() {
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
    std::vector<FaceCase> all = textsTheInstalledFaceHolds();
    all.push_back({"InNeitherFace", ElementId::DisplayLine,
                   std::string(texts::LinePrefix) + "αβγ ب", U"αβγب"});
    return all;
  }();
  return cases;
}

QFont windowFontOf(const FaceCase& c) {
  return qt::toQFont(layout::fontOf(layout::get(c.element)));
}

QImage drawnIn(const QFont& font, const QString& text) {
  QImage image(320, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(2, 18), text);
  return image;
}

class WindowFacePixels : public testing::TestWithParam<FaceCase> {};

TEST_P(WindowFacePixels, DrawnAsTheInstalledFaceDrawsThem) {
  const FaceCase& c = GetParam();
  const QFont window = windowFontOf(c);
  ASSERT_EQ(QFontInfo(window).family(), qt::windowFontFamily())
      << "the window's face is not in use";
  QFont installed = window;
  installed.setFamilies({QStringLiteral("AR PL UMing CN")});
  ASSERT_EQ(QFontInfo(installed).family(), QStringLiteral("AR PL UMing CN"));
  const QString text = QString::fromStdString(c.text);
  EXPECT_EQ(drawnIn(window, text), drawnIn(installed, text));
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowFacePixels, testing::ValuesIn(textsTheInstalledFaceHolds()),
                         [](const auto& test) { return std::string(test.param.name); });

class WindowFaceGlyphs : public testing::TestWithParam<FaceCase> {};

TEST_P(WindowFaceGlyphs, EveryCharacterFindsOne) {
  const FaceCase& c = GetParam();
  const QFont window = windowFontOf(c);
  const QRawFont own = QRawFont::fromFont(window);
  ASSERT_EQ(own.familyName(), qt::windowFontFamily());
  for (char32_t lacked : c.lacked)
    EXPECT_FALSE(own.supportsCharacter(static_cast<uint>(lacked)))
        << "U+" << std::hex << unsigned(lacked);

  QTextLayout line(QString::fromStdString(c.text), window);
  line.beginLayout();
  line.createLine();
  line.endLayout();
  qsizetype glyphs = 0;
  for (const QGlyphRun& run : line.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) {
      EXPECT_NE(index, 0u) << "a missing glyph in " << run.rawFont().familyName().toStdString();
      ++glyphs;
    }
    // Only what the window's face lacks is drawn by another face.
    if (run.rawFont().familyName() != qt::windowFontFamily()) {
      EXPECT_FALSE(c.lacked.empty()) << run.rawFont().familyName().toStdString();
    }
  }
  EXPECT_EQ(glyphs, QString::fromStdString(c.text).toUcs4().size());
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowFaceGlyphs, testing::ValuesIn(everyText()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi
