// Breaking a caption into lines inside its box, and what that costs for a hostile caption.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/window/window_fixture.h"
#include "window/label_layout.h"
#include "window/utf8.h"

namespace xiaoshi {
namespace {

using test::fixedWidth;
using test::texts;

// The breaking rules with a fixed advance of 8 px a character (16 for Chinese).
struct LabelCase {
  const char* name;
  const char* caption;
  int width;
  int height;
  std::vector<std::string> lines;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class LabelBreaking : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelBreaking, Lines) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(texts(layoutLabel(c.caption, c.width, c.height, 16, fixedWidth)), c.lines);
}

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
        LabelCase{"LinesThatFitTheBoxAllShow", "aa bb cc dd", 24, 32, {"aa", "bb"}},
        LabelCase{"ALineTheBoxWouldCutIsLeftOut", "aa bb cc dd", 24, 31, {"aa"}},
        LabelCase{"TheFirstLineShowsInABoxShorterThanIt", "aa bb", 24, 10, {"aa"}},
        LabelCase{"NoLineWhenTheBoxHasNoHeight", "aa", 24, 0, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// Captions from outside may be long and odd: a label's layout costs a few
// measures a line, each of a text about as long as the line, however long the
// caption. The display line's box, 201 x 41 px, shows two whole lines of 16 px.
struct CostCase {
  const char* name;
  std::string caption;
  std::vector<std::string> lines;
  bool boundedByBox; // every character measured takes room, so the box alone bounds the work
};

void PrintTo(const CostCase& c, std::ostream* os) {
  *os << c.name;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i)
    result += piece;
  return result;
}

constexpr std::size_t SixtyFourKiB = 64 * 1024;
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
    if (calls > budget)
      return 1 << 20;
    // As the Song face draws them: line ends and the zero-width space take no room.
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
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
  for (std::size_t n = c.caption.size(); n > 0; n /= 2)
    ++steps;
  EXPECT_LE(calls, int(c.lines.size()) * (2 * steps + 2));
  if (c.boundedByBox) {
    // Three lines of at most 25 characters of up to three bytes, each measured a few times.
    EXPECT_LE(measuredBytes, std::size_t(4096));
  } else {
    EXPECT_LE(measuredBytes, 4 * c.caption.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostileCaptions, LabelCost,
    testing::Values(
        CostCase{"DateThenCarriageReturns",
                 Date + std::string(65000, '\r') + " 12:34:56",
                 {Date, ""},
                 true},
        CostCase{"CarriageReturnsAlone", std::string(SixtyFourKiB, '\r'), {"", ""}, true},
        CostCase{"LineFeeds", Date + std::string(SixtyFourKiB, '\n'), {Date, ""}, true},
        CostCase{"CrLfPairs", Date + repeated("\r\n", SixtyFourKiB / 2), {Date, ""}, true},
        CostCase{"OneLatinCharacter",
                 std::string(SixtyFourKiB, 'a'),
                 {std::string(25, 'a'), std::string(25, 'a')},
                 true},
        CostCase{"OneChineseCharacter",
                 repeated("时", SixtyFourKiB / 3),
                 {repeated("时", 12), repeated("时", 12)},
                 true},
        CostCase{"OneWord",
                 repeated("abcdefghijklmnopqrstuvwxyz0123456789", SixtyFourKiB / 36),
                 {"abcdefghijklmnopqrstuvwxy", "z0123456789abcdefghijklmn"},
                 true},
        CostCase{"WordsAfterTheDate",
                 Date + repeated(" 12:34:56", SixtyFourKiB / 9),
                 {Date, "12:34:56 12:34:56"},
                 true},
        CostCase{"BlanksAfterAWord", "a" + std::string(SixtyFourKiB, ' ') + "b", {"a", "b"}, true},
        // Nothing in the caption takes room: one line holds it all.
        CostCase{"ZeroWidthCharacters",
                 repeated(ZeroWidthSpace, SixtyFourKiB / 3),
                 {repeated(ZeroWidthSpace, SixtyFourKiB / 3)},
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi
