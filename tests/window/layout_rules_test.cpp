// The core's drawing and mouse rules over the layout table: the table itself, label
// breaking, hit-testing and cursors, the paint sequence, and the routing of mouse events.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "form/event_router.h"
#include "form/form_time.h"
#include "platform/fake/fake_platform.h"
#include "platform/qt/canvas.h"
#include "platform/qt/resources.h"
#include "window/hit_test.h"
#include "window/label_layout.h"
#include "window/layout.h"
#include "window/paint.h"
#include "window/utf8.h"

namespace xiaoshi {
namespace {

// The real canvas on an offscreen image, for Qt's font metrics.
class RealCanvas {
public:
  // The image has the window's own size, 325 x 73 px. Nothing here looks at its pixels; the
  // painter needs a device to draw on, and the tests want only text measures.
  RealCanvas() : m_image(325, 73, QImage::Format_RGB32), m_painter(&m_image) {}
  Canvas& canvas() { return m_canvas; }

private:
  // Declaration order matters from here to m_canvas. Members are built from top to bottom and
  // destroyed in reverse, so the painter finds its image ready and is gone before the image is.
  // QPainter must not outlive the device it paints on.
  qt::Resources m_resources;
  QImage m_image;
  QPainter m_painter;
  QPalette m_palette;
  // Stays last because its initialiser takes the painter, the resources and the palette, which
  // must all be built by then.
  qt::PainterCanvas m_canvas{m_painter, m_resources, m_palette};
};

// Lets a test compare a layout's texts with a plain list of strings. Order and empty lines are
// kept, so a missing or extra line shows up as a difference.
std::vector<std::string> texts(const std::vector<LabelLine>& lines) {
  std::vector<std::string> result;
  for (const auto& line : lines)
    result.push_back(line.text);
  return result;
}

// The counterpart of texts() for the lines' y, counted from the top of the label's box: 0, 16, 32
// for three lines of 16 px.
std::vector<int> tops(const std::vector<LabelLine>& lines) {
  std::vector<int> result;
  for (const auto& line : lines)
    result.push_back(line.y);
  return result;
}

// The table and the pictures must agree: a box is its picture's natural size,
// and the two backgrounds cover their areas so no background colour shows.
TEST(LayoutTable, PicturesFitTheirBoxes) {
  for (const layout::Element& element : layout::elements()) {
    // Only pictures in Image elements must match their box exactly. The window's and the strip's
    // backgrounds are checked after the loop by a looser rule.
    if (element.kind != layout::Kind::Image)
      continue;
    SCOPED_TRACE(std::string(element.name));
    // A picture that can't be loaded gives a null image of size 0 x 0 and no exception, so the
    // size comparison below also catches a wrong resource path.
    const QImage image(qt::resourcePath(element.picture));
    const PixelRect box = element.box.pixels();
    EXPECT_EQ(image.size(), QSize(box.width, box.height));
  }
  const PixelRect client = layout::innerArea(layout::form());
  // At least as wide and as high is enough for a background, since the surplus is clipped when it
  // is drawn.
  EXPECT_GE(QImage(qt::resourcePath(layout::form().picture)).width(), client.width);
  EXPECT_GE(QImage(qt::resourcePath(layout::form().picture)).height(), client.height);
  const layout::Element& strip = layout::get(ElementId::TitleStrip);
  const QImage stripPicture(qt::resourcePath(strip.picture));
  EXPECT_GE(stripPicture.width(), layout::innerArea(strip).width);
  // The strip's picture may be wider than the inner area but must have exactly its height.
  EXPECT_EQ(stripPicture.height(), layout::innerArea(strip).height);
}

TEST(LayoutTable, EveryElementHasAPlaceInOneList) {
  std::set<std::string_view> names;
  // The places already taken in each container's list. Every container numbers its own elements,
  // so the same place may occur in two containers but not twice in one.
  std::map<ElementId, std::set<int>> orders;
  for (const layout::Element& element : layout::elements()) {
    SCOPED_TRACE(std::string(element.name));
    EXPECT_TRUE(names.insert(element.name).second) << "name used twice";
    // Boxes are stored in twips, 15 to a pixel. A left of 30 is pixel 2, while 31 would fall
    // between two pixels and fail here.
    for (int twips : {element.box.left, element.box.top, element.box.width, element.box.height})
      EXPECT_EQ(twips % TwipsPerPixel, 0) << "not a whole pixel";
    if (element.kind == layout::Kind::Form) {
      // The window alone is in no list, and it comes first.
      EXPECT_EQ(&element, &layout::elements().front());
      // Addresses are compared, not contents: form() must return the table's own entry and not a
      // copy of it.
      EXPECT_EQ(&element, &layout::form());
      // The window has no container to look up, so it must leave the loop before the next lines
      // read one.
      continue;
    }
    const layout::Element& container = layout::get(element.container);
    // Only the window and a picture box may hold other elements. An element placed inside a label
    // or an image fails here.
    EXPECT_TRUE(container.kind == layout::Kind::Form || container.kind == layout::Kind::PictureBox);
    EXPECT_TRUE(orders[element.container].insert(element.order).second) << "place used twice";
  }
  EXPECT_EQ(names.size(), 17u); // the window and its sixteen elements
  // A set is sorted, so rbegin() is the highest place. Duplicates are ruled out above, so
  // numbering from 0 without a gap makes the highest place one less than the count. Places 0, 1, 3
  // would give 3 against an expected 2.
  for (const auto& [container, places] : orders)
    EXPECT_EQ(*places.rbegin(), int(places.size()) - 1)
        << roleName(container) << ": a gap in the list";
}

// Every role stands in the table exactly once, and get() finds that entry.
TEST(LayoutTable, EveryRoleHasExactlyOneEntry) {
  // An assertion, because the per-role checks below mean little when the table's size is wrong.
  // With the size right, one entry for each role also leaves no room for a stray one.
  ASSERT_EQ(layout::elements().size(), std::size_t(ElementCount));
  // Roles are walked by number, which needs ElementId to run from 0 to ElementCount - 1 without
  // holes.
  for (int index = 0; index < ElementCount; ++index) {
    const auto id = static_cast<ElementId>(index);
    SCOPED_TRACE(roleName(id));
    EXPECT_EQ(std::ranges::count_if(layout::elements(),
                                    [id](const layout::Element& e) { return e.id == id; }),
              1);
    EXPECT_EQ(layout::get(id).id, id);
  }
}

// The Song faces' cells at the layout's sizes: what the label boxes were drawn for.
TEST(FontMetrics, SubstitutedFacesKeepTheSongCells) {
  RealCanvas real;
  Canvas& canvas = real.canvas();
  // Expected advances in pixels: fullWidth for Chinese characters and full-width punctuation,
  // halfWidth for digits and blanks.
  struct Case {
    ElementId element;
    int fullWidth;
    int halfWidth;
  };
  // The label tests below rest on these numbers. At 14 px a character, for instance, the seven
  // characters of the title need 98 px, more than their box has.
  for (const Case& c : {Case{ElementId::DisplayLine, 16, 8}, Case{ElementId::TitleText, 14, 7}}) {
    SCOPED_TRACE(roleName(c.element));
    const FontSpec& font = layout::fontOf(layout::get(c.element));
    EXPECT_EQ(canvas.measureText(font, "北"), c.fullWidth);
    EXPECT_EQ(canvas.measureText(font, "："), c.fullWidth);
    EXPECT_EQ(canvas.measureText(font, "2"), c.halfWidth);
    EXPECT_EQ(canvas.measureText(font, " "), c.halfWidth);
    // The cells are square: a line is as high as a Chinese character is wide, so the second line
    // starts at 16 or 14.
    EXPECT_EQ(canvas.lineHeight(font), c.fullWidth);
  }
  // The link's default font still fits "推荐" into its box.
  const layout::Element& link = layout::get(ElementId::HomePageLink);
  // The link's face has no fixed cell to compare with, so only the fit is required, in both
  // directions.
  EXPECT_LE(canvas.measureText(layout::fontOf(link), "推荐"), link.box.pixels().width);
  EXPECT_LE(canvas.lineHeight(layout::fontOf(link)), link.box.pixels().height);
}

// One caption laid out in the box of a real element. lines and tops run in parallel: tops[i] is
// the y of lines[i].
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
  // layoutLabel() knows no fonts. It gets the line height as a number and the width through this
  // callback, which is how the same function can run on Qt's metrics here and on fixed widths
  // further down.
  const auto lines = layoutLabel(c.caption, box.width, box.height, canvas.lineHeight(font),
                                 [&](std::string_view t) { return canvas.measureText(font, t); });
  EXPECT_EQ(texts(lines), c.lines);
  EXPECT_EQ(tops(lines), c.tops);
  // The expected texts alone would not show a line that sticks out of its box, so each one is
  // measured again with the real font.
  for (const auto& line : lines)
    EXPECT_LE(canvas.measureText(font, line.text), box.width) << line.text;
}

// The display line's box is 201 px wide. "北京时间：" takes 5 x 16 = 80 px, the date 10 x 8 = 80, the
// blank 8 and the time 64, together 232; breaking at the blank leaves 160 on the first line. The
// thirteen Chinese characters of the failure message need 208 px, so twelve (192 px) stay and the
// last one wraps.
INSTANTIATE_TEST_SUITE_P(
    Captions, RealLabelLayout,
    testing::Values(
        // 232 px on one line; the blank is the last break that fits.
        RealLabelCase{"DisplayLineBreaksAtTheBlank",
                      ElementId::DisplayLine,
                      "北京时间：2026-12-18 12:34:56",
                      {"北京时间：2026-12-18", "12:34:56"},
                      {0, 16}},
        // 98 px in 89: six characters fit, the seventh wraps onto a line the box mostly cuts.
        RealLabelCase{"TitleWrapsItsSeventhCharacter",
                      ElementId::TitleText,
                      "澜岫时间校对器",
                      {"澜岫时间校对", "器"},
                      {0, 14}},
        // A third line starts at row 32 of 41, so only its top 9 px show; a fourth is never drawn.
        RealLabelCase{
            "ThirdLineIsCutFourthIsGone",
            ElementId::DisplayLine,
            "北京时间：2026-12-18 AAAAAAAAAAAAAAAAAAAA BBBBBBBBBBBBBBBBBBBB CCCCCCCCCCCCCCCCCCCC",
            {"北京时间：2026-12-18", "AAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBB"},
            {0, 16, 32}},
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

// A date answer padded with 65,000 carriage returns, through Qt's own metrics:
// the date shows, the returns are empty lines, and the layout ends at the box.
TEST(RealLabelLayoutCost, PaddedDateStopsAtTheBox) {
  RealCanvas real;
  Canvas& canvas = real.canvas();
  const layout::Element& label = layout::get(ElementId::DisplayLine);
  const FontSpec& font = layout::fontOf(label);
  const PixelRect box = label.box.pixels();
  // Counts the measures, because a layout that walked through all the returns would give the same
  // three lines and differ only in cost.
  int calls = 0;
  const auto lines =
      layoutLabel("北京时间：2026-12-18" + std::string(65000, '\r') + " 12:34:56", box.width,
                  box.height, canvas.lineHeight(font), [&](std::string_view t) {
                    ++calls;
                    return canvas.measureText(font, t);
                  });
  // The first return ends the date's line, and the next two end empty lines at y 16 and 32. A
  // fourth line would start at 48, below the 41 px box, so the time is never reached.
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"北京时间：2026-12-18", "", ""}));
  EXPECT_LE(calls, 16);
}

// The breaking rules with a fixed advance of 8 px a character (16 for Chinese).
struct LabelCase {
  // width and height are the box in pixels. Most cases use 99 where a side should not matter: with
  // 16 px lines, a height of 99 has room for seven line starts, 0 to 96.
  const char* name;
  const char* caption;
  int width;
  int height;
  std::vector<std::string> lines;
};

// Adds up advances by looking only at UTF-8 lead bytes: "ab北" is 8 + 8 + 16 = 32. A stray
// continuation byte counts as one character of 8 px. A sequence cut off at the end may push i past
// the size, which simply ends the loop, as the text is read only at its start.
int fixedWidth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    width += length >= 3 ? 16 : 8;
    i += length;
  }
  return width;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages,
// instead of a dump of the struct's bytes.
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class LabelBreaking : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelBreaking, Lines) {
  const LabelCase& c = GetParam();
  // The line height is fixed at 16, so a caption's lines start at 0, 16, 32 and so on.
  EXPECT_EQ(texts(layoutLabel(c.caption, c.width, c.height, 16, fixedWidth)), c.lines);
}

// Seven Latin characters fit in 56 px, so "aa bb c" would just fit, but the word goes on and the
// line ends at the blank before it. In 40 px "aaaaa" fills the line, and the blank after it is
// dropped without needing room. "ab 北京" takes 56 of 64 px and breaks inside the Chinese run, not
// at the earlier blank. With a height of 17 a line may still start at 16, but not at 32.
INSTANTIATE_TEST_SUITE_P(
    Rules, LabelBreaking,
    testing::Values(
        LabelCase{"LastBlankThatFits", "aa bb cc dd", 56, 99, {"aa bb", "cc dd"}},
        LabelCase{"RunOfBlanksIsDropped", "aaa   bbb", 40, 99, {"aaa", "bbb"}},
        LabelCase{"TrailingBlankNeedNotFit", "aaaaa bb", 40, 99, {"aaaaa", "bb"}},
        LabelCase{
            "WordWiderThanTheBoxBreaksAtTheEdge", "abcdefghij", 32, 99, {"abcd", "efgh", "ij"}},
        LabelCase{"NarrowBoxStillTakesOneCharacterALine", "abc", 4, 99, {"a", "b", "c"}},
        LabelCase{"LatinBesideChineseDoesNotBreak", "ab北京", 40, 99, {"ab北", "京"}},
        LabelCase{"LineEndBreaks", "ab\ncd", 99, 99, {"ab", "cd"}},
        LabelCase{"CarriageReturnBreaks", "ab\rcd", 99, 99, {"ab", "cd"}},
        LabelCase{"CrLfIsOneLineEnd", "ab\r\ncd", 99, 99, {"ab", "cd"}},
        LabelCase{"LfCrIsTwo", "ab\n\rcd", 99, 99, {"ab", "", "cd"}},
        LabelCase{"CrRunGivesEmptyLines", "ab\r\r\rcd", 99, 99, {"ab", "", "", "cd"}},
        LabelCase{"CrLfPairsGiveEmptyLines", "ab\r\n\r\ncd", 99, 99, {"ab", "", "cd"}},
        LabelCase{"LeadingLineEnd", "\r\nab", 99, 99, {"", "ab"}},
        LabelCase{"TrailingLineEndAddsNoLine", "ab\r\n", 99, 99, {"ab"}},
        LabelCase{"LineEndAfterAWrap", "aaaa bbbb\rcc", 56, 99, {"aaaa", "bbbb", "cc"}},
        LabelCase{"BlanksBeforeALineEndNeedNotFit", "aaa      \rbb", 24, 99, {"aaa", "bb"}},
        LabelCase{"BlanksAfterALineEndStay", "aa\r  bb", 99, 99, {"aa", "  bb"}},
        LabelCase{"LineEndBetweenChinese", "北京\r时间", 99, 99, {"北京", "时间"}},
        LabelCase{
            "LastBlankBeforeTheEdgeOfAChineseRun", "ab 北京时间", 64, 99, {"ab 北京", "时间"}},
        LabelCase{"WideFirstCharacterStays", "北a", 8, 99, {"北", "a"}},
        LabelCase{"EmptyCaption", "", 99, 99, {""}},
        LabelCase{"StrayBytesStandForThemselves", "a\x80\x81 b", 24, 99, {"a\x80\x81", "b"}},
        LabelCase{"LinesBelowTheBoxAreLeftOut", "aa bb cc dd", 24, 17, {"aa", "bb"}},
        LabelCase{"NoLineWhenTheBoxHasNoHeight", "aa", 24, 0, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// Captions from outside may be long and odd: a label's layout costs a few
// measures a line, each of a text about as long as the line, however long the
// caption. The display line's box, 201 x 41 px, shows three lines of 16 px.
struct CostCase {
  // The caption is a std::string because the long ones are put together at run time.
  const char* name;
  std::string caption;
  std::vector<std::string> lines;
  bool boundedByBox; // every character measured takes room, so the box alone bounds the work
};

void PrintTo(const CostCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds a caption from many copies of a piece that may be longer than one byte. Counts are given
// as a size divided by the piece's length, so "时" repeated 65536 / 3 = 21845 times gives 65535
// bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i)
    result += piece;
  return result;
}

constexpr std::size_t SixtyFourKiB = 64 * 1024;
// Fifteen characters in 25 bytes, 160 px wide in the measure below. It fits the 201 px box, so it
// is the first line wherever a caption starts with it and a break follows.
const std::string Date = "北京时间：2026-12-18";
const std::string ZeroWidthSpace = "\u200B";

class LabelCost : public testing::TestWithParam<CostCase> {};

TEST_P(LabelCost, FewMeasuresOfShortTexts) {
  const CostCase& c = GetParam();
  int calls = 0;
  std::size_t measuredBytes = 0;
  // Past its budget the measure says "too wide", which ends any layout at
  // once, so a slow layout fails here instead of running for minutes.
  const int budget = 10000;
  const MeasureText measure = [&](std::string_view text) {
    ++calls;
    measuredBytes += text.size();
    // The answer, about a million pixels, is wider than the box whatever the text. It comes before
    // the loop, so calls past the budget cost next to nothing.
    if (calls > budget)
      return 1 << 20;
    // As the Song face draws them: line ends and the zero-width space take no room.
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
      // Progress depends on the decoder returning a length of at least 1, for stray bytes too.
      const Utf8Char ch = decodeUtf8At(text, i);
      if (ch.code != U'\r' && ch.code != U'\n' && ch.code != 0x200B)
        width += isChineseCharacter(ch.code) ? 16 : 8;
      i += ch.length;
    }
    return width;
  };
  const auto lines = layoutLabel(c.caption, 201, 41, 16, measure);
  EXPECT_EQ(texts(lines), c.lines);

  // A few measures for each line shown: a doubling search and its halving.
  int steps = 0;
  // Counts the halvings until nothing is left, which is 17 for 65536 bytes. Three lines may then
  // take 3 x (2 x 17 + 2) = 108 measures, against tens of thousands for a layout that tries one
  // character after another.
  for (std::size_t n = c.caption.size(); n > 0; n /= 2)
    ++steps;
  EXPECT_LE(calls, int(c.lines.size()) * (2 * steps + 2));
  if (c.boundedByBox) {
    // Three lines of at most 25 characters of up to three bytes, each measured a few times.
    EXPECT_LE(measuredBytes, std::size_t(4096));
  } else {
    // When nothing takes room, the search has to reach the end of the caption. Texts that double
    // up to its full size add up to less than twice that size, so four times leaves room for the
    // halving, while a quadratic layout goes far beyond it.
    EXPECT_LE(measuredBytes, 4 * c.caption.size());
  }
}

// In 201 px, 25 Latin characters (200 px) or 12 Chinese ones (192 px) fit. Two times with a blank
// between take 17 x 8 = 136 px, and a third would make 208, so each line holds two. The long run
// of blanks between "a" and "b" vanishes at the break, and the byte limit means it can't be
// measured as a whole.
INSTANTIATE_TEST_SUITE_P(
    HostileCaptions, LabelCost,
    testing::Values(
        CostCase{"DateThenCarriageReturns",
                 Date + std::string(65000, '\r') + " 12:34:56",
                 {Date, "", ""},
                 true},
        CostCase{"CarriageReturnsAlone", std::string(SixtyFourKiB, '\r'), {"", "", ""}, true},
        CostCase{"LineFeeds", Date + std::string(SixtyFourKiB, '\n'), {Date, "", ""}, true},
        CostCase{"CrLfPairs", Date + repeated("\r\n", SixtyFourKiB / 2), {Date, "", ""}, true},
        CostCase{"OneLatinCharacter",
                 std::string(SixtyFourKiB, 'a'),
                 {std::string(25, 'a'), std::string(25, 'a'), std::string(25, 'a')},
                 true},
        CostCase{"OneChineseCharacter",
                 repeated("时", SixtyFourKiB / 3),
                 {repeated("时", 12), repeated("时", 12), repeated("时", 12)},
                 true},
        CostCase{
            "OneWord",
            repeated("abcdefghijklmnopqrstuvwxyz0123456789", SixtyFourKiB / 36),
            {"abcdefghijklmnopqrstuvwxy", "z0123456789abcdefghijklmn", "opqrstuvwxyz0123456789abc"},
            true},
        CostCase{"WordsAfterTheDate",
                 Date + repeated(" 12:34:56", SixtyFourKiB / 9),
                 {Date, "12:34:56 12:34:56", "12:34:56 12:34:56"},
                 true},
        CostCase{"BlanksAfterAWord", "a" + std::string(SixtyFourKiB, ' ') + "b", {"a", "b"}, true},
        // Nothing in the caption takes room: one line holds it all.
        CostCase{"ZeroWidthCharacters",
                 repeated(ZeroWidthSpace, SixtyFourKiB / 3),
                 {repeated(ZeroWidthSpace, SixtyFourKiB / 3)},
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

// Hit-testing and cursors, in window pixels.
struct HitCase {
  // receiver is the element that gets the mouse at the point, and cursor is the shape shown there.
  // Both are checked for the same point because they come from separate functions.
  const char* name;
  PixelPoint point;
  std::optional<ElementId> receiver; // none: outside the window
  CursorKind cursor;
};

class HitTesting : public testing::TestWithParam<HitCase> {};

TEST_P(HitTesting, ReceiverAndCursor) {
  const HitCase& c = GetParam();
  const layout::Element* element = hitTest(c.point);
  // hitTest() returns null outside the window, which becomes nullopt so that it can be compared
  // with the case. The element's id is read only when there is one.
  EXPECT_EQ(element ? std::optional(element->id) : std::nullopt, c.receiver);
  EXPECT_EQ(cursorAt(c.point), c.cursor);
}

// Boxes include their left and top pixel and exclude the one after their last. The minimise frame
// is 17 x 17 at (273, 1), so (289, 17) is its last pixel and row 20 is the strip again. The strip
// takes rows 0 to 24, and the window ends at (324, 72), which makes 325 and 73 the first
// coordinates outside.
INSTANTIATE_TEST_SUITE_P(
    Points, HitTesting,
    testing::Values(
        // The strip's elements sit at window pixel (1, 1) plus their box.
        HitCase{"TitleTextTakesItsPress", {30, 8}, ElementId::TitleText, CursorKind::Arrow},
        HitCase{"TitleBoxBeyondItsText", {110, 20}, ElementId::TitleText, CursorKind::Arrow},
        HitCase{"Link", {250, 10}, ElementId::HomePageLink, CursorKind::Hand},
        HitCase{"MinimiseFrameTopLeftGoesToTheButton",
                {273, 1},
                ElementId::MinimiseButton,
                CursorKind::Hand},
        HitCase{"MinimiseFrameBottomRight", {289, 17}, ElementId::MinimiseButton, CursorKind::Hand},
        HitCase{"CloseFrame", {297, 17}, ElementId::CloseButton, CursorKind::Hand},
        HitCase{"CloseMiddle", {305, 9}, ElementId::CloseButton, CursorKind::Hand},
        HitCase{"StripBelowTheButtons", {280, 20}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"StripBetweenTitleAndLink", {180, 10}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"StripBorderIsTheStrip", {0, 0}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"StripBottomBorder", {100, 24}, ElementId::TitleStrip, CursorKind::Arrow},
        HitCase{"WindowBelowTheStrip", {10, 50}, ElementId::Window, CursorKind::Arrow},
        HitCase{"ClockFrameOutlineIsTheWindow", {0, 60}, ElementId::Window, CursorKind::Arrow},
        HitCase{"DisplayLine", {40, 40}, ElementId::DisplayLine, CursorKind::Arrow},
        HitCase{"HiddenFieldsTakeNothing", {120, 60}, ElementId::DisplayLine, CursorKind::Arrow},
        HitCase{"Calibrate", {290, 45}, ElementId::CalibrateButton, CursorKind::Hand},
        HitCase{"RightOfCalibrate", {318, 45}, ElementId::Window, CursorKind::Arrow},
        HitCase{"LastPixel", {324, 72}, ElementId::Window, CursorKind::Arrow},
        HitCase{"RightOfTheWindow", {325, 10}, std::nullopt, CursorKind::Arrow},
        HitCase{"BelowTheWindow", {10, 73}, std::nullopt, CursorKind::Arrow},
        HitCase{"LeftOfTheWindow", {-1, 10}, std::nullopt, CursorKind::Arrow}),
    [](const auto& test) { return std::string(test.param.name); });

// A canvas that writes down what it is asked to draw.
class RecordingCanvas final : public Canvas {
public:
  // Origin and clip are written separately because they differ in a partial paint: the picture
  // keeps its place while the clip shrinks.
  void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) override {
    calls.push_back("picture " + std::to_string(int(picture)) + at(origin) + in(clip));
  }
  // The clip has no name and is not recorded, so an outline reads the same in a full and in a
  // partial paint.
  void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect&) override {
    calls.push_back("outline " + std::to_string(colour) + at({rect.x, rect.y}) + " " +
                    std::to_string(rect.width) + "x" + std::to_string(rect.height));
  }
  // The Song cells: one em for Chinese, half an em for the rest (16/8 px at 12 pt).
  int measureText(const FontSpec& font, std::string_view text) override {
    // Kept apart from calls, since measuring draws nothing. It shows which labels were laid out,
    // even if none of their text was drawn afterwards.
    measured.emplace_back(text);
    // Scales the 16 px cells to the font, multiplying first so that the division loses nothing
    // here. At a line height of 14 a Chinese character gives 16 x 14 / 16 = 14 px and a Latin one
    // 8 x 14 / 16 = 7.
    return fixedWidth(text) * lineHeight(font) / 16;
  }
  // Points to pixels at 96 dpi, rounded: 12 x 4 / 3 + 0.5 is 16.5, which is cut to 16.
  int lineHeight(const FontSpec& font) override { return int(font.points * 4 / 3 + 0.5); }
  // The font is left out of the record. Its effect shows in where the lines break and in their y.
  void drawText(const FontSpec&, SystemColour colour, std::string_view text, PixelPoint origin,
                const PixelRect& clip) override {
    calls.push_back("text " + std::to_string(colour) + " " + std::string(text) + at(origin) +
                    in(clip));
  }

  // Tells the painting code which part of the window is wanted. A test narrows paintArea before it
  // calls paintWindow().
  PixelRect area() const override { return paintArea; }

  std::vector<std::string> calls;
  std::vector<std::string> measured;
  // Starts with the base class's answer, so a test that sets nothing paints as a canvas without an
  // override would.
  PixelRect paintArea = Canvas::area();

private:
  static std::string at(PixelPoint p) {
    return " @" + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  static std::string in(const PixelRect& r) {
    return " in " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
           std::to_string(r.width) + "x" + std::to_string(r.height);
  }
};

TEST(PaintSequence, BottomFirstStripLastHiddenFieldsNever) {
  RecordingCanvas canvas;
  // paintWindow() asks this callback for each label's text. The display line gets a running
  // clock's caption; the other labels keep the one in the table.
  paintWindow(canvas, [](ElementId label) {
    // Fields are asked nothing: only labels have captions to draw.
    return label == ElementId::DisplayLine ? std::string_view("北京时间：2026-12-18 12:34:56")
                                           : layout::get(label).caption;
  });
  const auto picture = [](ResourceId id) { return "picture " + std::to_string(int(id)); };
  // The order is the stacking order: what comes later covers what came before. Elements in the
  // strip are shifted by its border, one pixel each way. The title's second line starts at y 19,
  // while its box covers rows 5 to 21, so the clip leaves only three rows of it.
  const std::vector<std::string> expected{
      picture(ResourceId::WindowPicture) + " @0,0 in 0,0 325x73",
      "text 8 北京时间：2026-12-18 @32,32 in 32,32 201x41",
      "text 8 12:34:56 @32,48 in 32,32 201x41",
      "outline 8 @0,24 325x49",
      picture(ResourceId::CalibratePicture) + " @272,28 in 272,28 40x40",
      "outline 6 @0,0 325x25",
      picture(ResourceId::StripPicture) + " @1,1 in 1,1 323x23",
      "text 7 澜岫时间校对 @25,5 in 25,5 89x17",
      "text 7 器 @25,19 in 25,5 89x17",
      picture(ResourceId::MinimisePicture) + " @273,1 in 273,1 17x17",
      picture(ResourceId::ClosePicture) + " @297,1 in 297,1 17x17",
      "outline 1 @273,1 17x17",
      "outline 1 @297,1 17x17",
      "outline 1 @273,1 17x17",
      "text 14 推荐 @241,5 in 241,5 25x17",
  };
  EXPECT_EQ(canvas.calls, expected);
}

// A paint of the display line's box alone draws what lies in it, clipped to it, and lays out
// no other label's text; that is all a new caption repaints.
TEST(PaintSequence, APaintOfOneBoxLeavesTheRestOut) {
  RecordingCanvas canvas;
  // The box in window pixels: 32,32 with 201 x 41, so columns 32 to 232 and rows 32 to 72.
  canvas.paintArea = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  paintWindow(canvas, [](ElementId label) {
    return label == ElementId::DisplayLine ? std::string_view("北京时间：2026-12-18 12:34:56")
                                           : layout::get(label).caption;
  });
  // The background keeps its origin at 0,0 and is only clipped to the box. The outline around the
  // lower part surrounds the box and is drawn too. The strip ends at row 24 and the calibrate
  // button starts at column 272, so neither they nor anything in the strip appears.
  const std::vector<std::string> expected{
      "picture " + std::to_string(int(ResourceId::WindowPicture)) + " @0,0 in 32,32 201x41",
      "text 8 北京时间：2026-12-18 @32,32 in 32,32 201x41",
      "text 8 12:34:56 @32,48 in 32,32 201x41",
      "outline 8 @0,24 325x49",
  };
  EXPECT_EQ(canvas.calls, expected);
  // The list of calls can't show a label that was measured and then clipped away, so the measured
  // texts are searched for the start of the title.
  for (const std::string& text : canvas.measured)
    EXPECT_EQ(text.find("澜岫"), std::string::npos) << "the title was laid out: " << text;
}

// The router, with handlers that write down their calls.
class Routing : public testing::Test {
protected:
  // Fills every handler with a recorder, so a test reads from calls what the router ran and in
  // which order. The handlers keep a pointer to this fixture.
  Routing() {
    FormHandlers h;
    auto plain = [this](std::string name, Status result = {}) {
      // The name is captured by value, because the parameter is gone by the time the router calls
      // the handler.
      return [this, name, result] {
        calls.push_back(name);
        // The handler's own name is recorded first, so the calls of nested events follow it in the
        // list.
        if (auto wait = whileWaiting.find(name); wait != whileWaiting.end()) {
          // The entry is taken out of the map before it runs. Nested events may call the same
          // handler again, and that call must not start the whole sequence once more.
          const auto during = std::move(wait->second);
          whileWaiting.erase(wait);
          during();
        }
        // exchange() empties nextError, so one error reaches one handler and later calls succeed.
        // It is read after the nested events, so a handler among those would take the error first.
        return nextError ? Status(*std::exchange(nextError, std::nullopt)) : result;
      };
    };
    // Makes the handlers that get button, shift and a position. The coordinates are in twips and
    // are cut to whole numbers for the record.
    auto mouse = [this](std::string name) {
      return [this, name](int button, int shift, float x, float y) -> Status {
        calls.push_back(name + " " + std::to_string(button) + " " + std::to_string(shift) + " " +
                        std::to_string(int(x)) + " " + std::to_string(int(y)));
        return nextError ? Status(*std::exchange(nextError, std::nullopt)) : Status();
      };
    };
    h.formLoad = plain("Form_Load");
    h.timer1Timer = plain("Timer1_Timer");
    h.timerXYTimer = plain("TimerXY_Timer");
    h.image1Click = plain("Image1_Click");
    h.image2Click = plain("Image2_Click");
    h.image3Click = plain("Image3_Click");
    h.label3Click = plain("Label3_Click");
    h.picture1MouseDown = mouse("Picture1_MouseDown");
    h.picture1MouseUp = mouse("Picture1_MouseUp");
    h.formMouseMove = mouse("Form_MouseMove");
    router = std::make_unique<EventRouter>(std::move(h), platform.elements, platform.messageBox);
  }

  // Declared before the router, which is given its elements and message box, and so destroyed
  // after it.
  fake::FakePlatform platform;
  std::vector<std::string> calls;
  // The error the next handler returns, used once; empty means success.
  std::optional<Error> nextError;
  // What the host delivers while a handler of this name waits for an answer.
  std::map<std::string, std::function<void()>> whileWaiting;
  // Last member, so it is destroyed first, while the platform and the lists its handlers write to
  // still exist.
  std::unique_ptr<EventRouter> router;
};

// One mouse event in window pixels. Points may lie outside the window, as they do when a held
// button drags the pointer out.
struct Step {
  enum Kind { Press, Release, Move } kind;
  int button; // the button, or the buttons held for a move
  PixelPoint point;
};

struct RoutingCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> calls;
};

// Routing is already a testing::Test, so the parameter comes through WithParamInterface.
// TestWithParam would bring in a second Test base.
class RoutingTable : public Routing, public testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTable, HandlerCalls) {
  // All steps go to the same router, so what a press leaves behind, such as the element that holds
  // the mouse, affects the steps after it.
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
    case Step::Press:
      router->press(step.button, 0, step.point);
      break;
    case Step::Release:
      router->release(step.button, 0, step.point);
      break;
    case Step::Move:
      router->move(step.button, 0, step.point);
      break;
    }
  }
  EXPECT_EQ(calls, GetParam().calls);
}

// Short names for the tables below. In the recorded calls they appear as 1, 2 and 4.
constexpr int L = LeftButton;
constexpr int R = RightButton;
constexpr int M = MiddleButton;
// Strip handlers count from the inner area: (181, 11) is (181 - 1) x 15 = 2700 and (11 - 1) x 15 =
// 150, and (900, -40) gives 13485 and -615. The window's handler counts from (0, 0), so (324, 72)
// is 4860 and 1080. A click needs press and release on the same element with the left button. In
// the last case the final move is silent because the release has ended the hold.
INSTANTIATE_TEST_SUITE_P(
    Mouse, RoutingTable,
    testing::Values(
        RoutingCase{"ClickOnMinimise",
                    {{Step::Press, L, {280, 8}}, {Step::Release, L, {281, 9}}},
                    {"Image1_Click"}},
        RoutingCase{"ClickOnMinimiseFrame",
                    {{Step::Press, L, {273, 1}}, {Step::Release, L, {273, 1}}},
                    {"Image1_Click"}},
        RoutingCase{"ClickOnClose",
                    {{Step::Press, L, {305, 9}}, {Step::Release, L, {305, 9}}},
                    {"Image2_Click"}},
        RoutingCase{"ClickOnCalibrate",
                    {{Step::Press, L, {290, 45}}, {Step::Release, L, {290, 45}}},
                    {"Image3_Click"}},
        RoutingCase{"ClickOnLink",
                    {{Step::Press, L, {250, 10}}, {Step::Release, L, {250, 10}}},
                    {"Label3_Click"}},
        RoutingCase{"PressedOnOneButtonReleasedOnAnother",
                    {{Step::Press, L, {280, 8}}, {Step::Release, L, {305, 9}}},
                    {}},
        RoutingCase{
            "RightClickIsNoClick", {{Step::Press, R, {280, 8}}, {Step::Release, R, {280, 8}}}, {}},
        RoutingCase{
            "TitleTextStartsNoDrag",
            {{Step::Press, L, {30, 8}}, {Step::Move, L, {200, 200}}, {Step::Release, L, {30, 8}}},
            {}},
        // Twips from the strip's inner area, which begins at window pixel (1, 1).
        RoutingCase{"PressOnTheStripSurface",
                    {{Step::Press, L, {181, 11}}, {Step::Release, L, {181, 11}}},
                    {"Picture1_MouseDown 1 0 2700 150", "Picture1_MouseUp 1 0 2700 150"}},
        RoutingCase{"StripBorderGivesNegativeTwips",
                    {{Step::Press, L, {0, 0}}, {Step::Release, L, {0, 0}}},
                    {"Picture1_MouseDown 1 0 -15 -15", "Picture1_MouseUp 1 0 -15 -15"}},
        RoutingCase{"ReleaseOutsideTheWindowEndsTheDrag",
                    {{Step::Press, M, {181, 11}},
                     {Step::Move, M, {900, -40}},
                     {Step::Release, M, {900, -40}}},
                    {"Picture1_MouseDown 4 0 2700 150", "Picture1_MouseUp 4 0 13485 -615"}},
        RoutingCase{"SecondButtonOnTheStripGivesANewGrabPoint",
                    {{Step::Press, L, {181, 11}},
                     {Step::Press, R, {191, 12}},
                     {Step::Release, R, {191, 12}},
                     {Step::Release, L, {191, 12}}},
                    {"Picture1_MouseDown 1 0 2700 150", "Picture1_MouseDown 2 0 2850 165",
                     "Picture1_MouseUp 2 0 2850 165", "Picture1_MouseUp 1 0 2850 165"}},
        RoutingCase{"StripKeepsTheMouseOverAButton",
                    {{Step::Press, L, {181, 11}}, {Step::Release, L, {280, 8}}},
                    {"Picture1_MouseDown 1 0 2700 150", "Picture1_MouseUp 1 0 4185 105"}},
        RoutingCase{"MovesOnTheWindowSurfaceInTwips",
                    {{Step::Move, 0, {10, 50}}, {Step::Move, 0, {324, 72}}},
                    {"Form_MouseMove 0 0 150 750", "Form_MouseMove 0 0 4860 1080"}},
        RoutingCase{"MovesOverElementsAndStripAreNotTheWindows",
                    {{Step::Move, 0, {40, 40}},
                     {Step::Move, 0, {100, 10}},
                     {Step::Move, 0, {290, 45}},
                     {Step::Move, 0, {400, 10}}},
                    {}},
        // The window keeps the pointer while a button is held on its background.
        RoutingCase{"HeldOnTheBackgroundMovesComeFromOutside",
                    {{Step::Press, L, {10, 50}},
                     {Step::Move, L, {515, 10}},
                     {Step::Release, L, {515, 10}},
                     {Step::Move, 0, {515, 10}}},
                    {"Form_MouseMove 1 0 7725 150"}}),
    [](const auto& test) { return std::string(test.param.name); });

// shown lists the prompts of the boxes expected after the handler has returned error.
struct ErrorCase {
  const char* name;
  Error error;
  std::vector<std::string> shown;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class HandlerErrors : public Routing, public testing::WithParamInterface<ErrorCase> {};

TEST_P(HandlerErrors, ClickErrorsAreShownToTheUser) {
  // Set before the click, it is used up by the link's handler, which runs on the release. The
  // press alone calls nothing.
  nextError = GetParam().error;
  router->press(L, 0, {250, 10});
  router->release(L, 0, {250, 10});
  std::vector<std::string> shown;
  for (const auto& box : platform.messageBox.shown) {
    shown.push_back(box.prompt);
    EXPECT_FALSE(box.title.has_value()); // the application's title
  }
  // Comparing the whole list also requires that one error brings up exactly one box.
  EXPECT_EQ(shown, GetParam().shown);
}

// The third member of Error is the text meant for the user. Without it the box shows the general
// message, whether or not there is a developer's text.
INSTANTIATE_TEST_SUITE_P(
    Messages, HandlerErrors,
    testing::Values(ErrorCase{"ItsOwnPrompt",
                              Error{ErrorKind::Failed, "no browser could be opened",
                                    "无法打开浏览器"},
                              {"无法打开浏览器"}},
                    // The developer's text is for the log, never for the box.
                    ErrorCase{"GenericWithoutAPrompt",
                              makeError(ErrorKind::Failed, "no browser could be opened"),
                              {"操作失败"}},
                    ErrorCase{"GenericWhenEmpty", makeError(ErrorKind::Failed), {"操作失败"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Events that arrive while a handler waits: the window goes on answering, but
// handlers run one at a time, and only the close button cuts through.
TEST_F(Routing, WhileAHandlerWaitsOnlyCloseAndTheWindowsOwnEventsRun) {
  auto click = [this](PixelPoint point) {
    router->press(L, 0, point);
    router->release(L, 0, point);
  };
  // Events delivered from inside a handler that has not returned yet. The close click comes last
  // and must still get through after the three clicks that are ignored.
  const auto others = [&] {
    click({290, 45}); // calibrate
    click({280, 8});  // minimise
    click({250, 10}); // link
    click({181, 11}); // the strip: a drag may start
    router->trayReport(515);
    router->tick(ElementId::ClockTimer);
    click({305, 9}); // close
  };
  // What is left of those events: calibrate, minimise and link leave no entry. The tray's 515
  // arrives as 515 x 15 = 7725 with y 0.
  const std::vector<std::string> nested = {
      "Picture1_MouseDown 1 0 2700 150",
      "Picture1_MouseUp 1 0 2700 150",
      "Form_MouseMove 0 0 7725 0",
      "Timer1_Timer",
      "Image2_Click",
  };
  // Start-up and a click must hold back other clicks in the same way, so both go through the same
  // sequence.
  for (const char* waiting : {"Form_Load", "Image3_Click"}) {
    SCOPED_TRACE(waiting);
    calls.clear();
    // Set again in each round, because a handler removes its entry when it runs it.
    whileWaiting[waiting] = others;
    if (std::string_view(waiting) == "Form_Load")
      router->load();
    else
      click({290, 45});
    std::vector<std::string> expected = {waiting};
    expected.insert(expected.end(), nested.begin(), nested.end());
    EXPECT_EQ(calls, expected);
  }
  // Once the handler is done, clicks run again.
  calls.clear();
  // Shows that the block is lifted when the waiting handler returns, and that close being run in
  // between did not leave it in place.
  click({290, 45});
  EXPECT_EQ(calls, std::vector<std::string>{"Image3_Click"});
  // A tick that waits (a retried start-up) lets the user's own click through.
  calls.clear();
  // Unlike start-up or a click, a clock tick doesn't hold back clicks while it waits.
  whileWaiting["Timer1_Timer"] = [&] { click({290, 45}); };
  router->tick(ElementId::ClockTimer);
  EXPECT_EQ(calls, (std::vector<std::string>{"Timer1_Timer", "Image3_Click"}));
}

TEST_F(Routing, LoadErrorIsShownLikeAClicks) {
  nextError = Error{ErrorKind::Failed, "load failed", "启动失败"};
  router->load();
  // An assertion, because the next line reads the first box and there may be none.
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "启动失败");
}

TEST_F(Routing, DragTickErrorEndsTheDrag) {
  // Switched on by hand, as the recording handlers start no timer themselves.
  ASSERT_TRUE(platform.elements.setTimerEnabled(ElementId::DragTimer, true));
  router->tick(ElementId::DragTimer);
  // A tick that succeeds leaves the timer running, so the stop further down comes from the error.
  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::DragTimer));
  nextError = makeError(ErrorKind::Overflow, "drag position out of range");
  router->tick(ElementId::DragTimer);
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
  // The error ends the drag silently; no box is shown for it.
  EXPECT_TRUE(platform.messageBox.shown.empty());
}

// Whatever box comes up while the strip is held (here start-up's failure,
// arriving during a drag), the drag ends and the router lets go of the mouse.
TEST_F(Routing, AnyBoxEndsADragAndLetsGoOfTheMouse) {
  router->press(L, 0, {181, 11});
  ASSERT_TRUE(platform.elements.setTimerEnabled(ElementId::DragTimer, true)); // as the press does
  nextError = Error{ErrorKind::Failed, "load failed", "启动失败"};
  // The failed load brings up a box while the strip still holds the mouse, with no release in
  // between.
  router->load();
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
  // A click on close is the probe. If the strip still held the mouse, this press would be recorded
  // as another Picture1_MouseDown and the click would be lost.
  router->press(L, 0, {305, 9});
  router->release(L, 0, {305, 9});
  // There is no Picture1_MouseUp: the hold is dropped without telling the strip of a release.
  EXPECT_EQ(calls, (std::vector<std::string>{"Picture1_MouseDown 1 0 2700 150", "Form_Load",
                                             "Image2_Click"}));
}

TEST_F(Routing, ClockTickErrorsAreNotShown) {
  nextError = makeError(ErrorKind::Failed, "x");
  // The first tick takes the error and the second succeeds. Both must reach the handler, so an
  // error doesn't stop later ticks.
  router->tick(ElementId::ClockTimer);
  router->tick(ElementId::ClockTimer);
  EXPECT_EQ(calls, (std::vector<std::string>{"Timer1_Timer", "Timer1_Timer"}));
  EXPECT_TRUE(platform.messageBox.shown.empty());
}

TEST_F(Routing, TrayReportsArriveAsMovesWithFifteenTwipsPerMessage) {
  // The message number travels as the x of a move, in twips: 512 x 15 = 7680 and 515 x 15 = 7725,
  // with y 0 and no button.
  for (unsigned message : {512u, 515u})
    router->trayReport(message);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"Form_MouseMove 0 0 7680 0", "Form_MouseMove 0 0 7725 0"}));
}

TEST_F(Routing, ReleaseNeverSeenDoesNotKeepTheMouse) {
  router->press(L, 0, {280, 8}); // its release went to a box
  // Reports that no button is down any more. Without it the minimise button would keep the mouse,
  // and the click on close would have no effect.
  router->syncHeldButtons(0);
  router->press(L, 0, {305, 9});
  router->release(L, 0, {305, 9});
  EXPECT_EQ(calls, (std::vector<std::string>{"Image2_Click"}));
}

TEST_F(Routing, SecondButtonKeepsTheFirstPressesElement) {
  router->press(L, 0, {181, 11});
  // The left button is reported as still down, so the strip keeps the mouse. The right press at
  // (280, 8) lies over the minimise button but goes to the strip, as (280 - 1) x 15 = 4185 and (8
  // - 1) x 15 = 105.
  router->syncHeldButtons(L);
  router->press(R, 0, {280, 8});
  EXPECT_EQ(calls, (std::vector<std::string>{"Picture1_MouseDown 1 0 2700 150",
                                             "Picture1_MouseDown 2 0 4185 105"}));
}

TEST_F(Routing, CursorStaysWithTheStripWhileItHoldsThePointer) {
  router->press(L, 0, {181, 11});
  // The same point is asked twice. It lies on the minimise button, which shows a hand, but as long
  // as the strip is held the strip's arrow stays.
  EXPECT_EQ(router->cursor({280, 8}), CursorKind::Arrow);
  router->release(L, 0, {181, 11});
  EXPECT_EQ(router->cursor({280, 8}), CursorKind::Hand);
}

} // namespace
} // namespace xiaoshi
