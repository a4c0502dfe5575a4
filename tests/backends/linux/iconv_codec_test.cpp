// GBK through iconv: what converts both ways, and what is a type mismatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

#include "backends/linux/iconv_codec.h"

namespace xiaoshi {
namespace {

// Checks the codec's conversions between GBK and UTF-8 through two tables and one comparison with
// iconv itself. The first table is run in both directions and must come back unchanged; the second
// holds inputs that must be refused with TypeMismatch. The ASCII test computes its expected text
// by calling iconv directly. The codec takes GBK as a byte vector, so the helper here turns the
// tables' strings into one.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string repeated(const std::string& piece, int times) {
  std::string result;
  for (int i = 0; i < times; ++i)
    result += piece;
  return result;
}

struct RoundTrip {
  const char* name;
  std::string gbk;
  std::string utf8;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.name;
}

// The date's literals are split because a hex escape swallows every hex digit after it: \xEA
// followed by 12 would be read as one number. The case with a null gives its length, or the string
// would end after "a".
const std::vector<RoundTrip> roundTrips = {
    {"Empty", "", ""},
    {"Ascii", "2026-12-18 08:30:05", "2026-12-18 08:30:05"},
    {"ControlsKept", "\t08:30:05\r\n", "\t08:30:05\r\n"},
    {"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"ChineseDate",
     "2026\xC4\xEA"
     "12\xD4\xC2"
     "18\xC8\xD5",
     "2026年12月18日"},
    {"FullWidthColon", "\xB1\xB1\xBE\xA9\xCA\xB1\xBC\xE4\xA3\xBA", "北京时间："},
    {"EuroSign", "\x80", "€"},
    // One byte becomes three, more than the first output buffer holds.
    {"GrowsPastFirstBuffer", std::string(3000, '\x80'), repeated("€", 3000)},
};

class IconvRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The assertions stop the test before a failed result is dereferenced.
TEST_P(IconvRoundTrip, BothWays) {
  IconvCodec codec;
  auto text = codec.ansiToText(bytesOf(GetParam().gbk));
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, GetParam().utf8);
  auto back = codec.textToAnsi(GetParam().utf8);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, GetParam().gbk);
}

INSTANTIATE_TEST_SUITE_P(Cases, IconvRoundTrip, testing::ValuesIn(roundTrips),
                         [](const auto& test) { return std::string(test.param.name); });

// Plain ASCII skips the converter; every such character reads as iconv itself reads it.
TEST(IconvAscii, EveryCharacterAsTheConverterHasIt) {
  std::string all;
  for (int c = 0; c < 0x80; ++c)
    all += static_cast<char>(c);
  // Four bytes per character is the longest UTF-8 form, so 512 bytes are ample for the 128 inputs.
  std::string converted(all.size() * 4, '\0');
  // The target encoding comes first, the source second.
  iconv_t cd = iconv_open("UTF-8", "GBK");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char* in = all.data();
  std::size_t inLeft = all.size();
  char* out = converted.data();
  std::size_t outLeft = converted.size();
  ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  // iconv lowers outLeft by what it wrote; if 384 of the 512 bytes are left, 128 are kept, the
  // null character among them.
  converted.resize(converted.size() - outLeft);

  IconvCodec codec;
  auto text = codec.ansiToText(bytesOf(all));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, converted);
  auto back = codec.textToAnsi(all);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, all);
}

struct Mismatch {
  const char* name;
  bool fromAnsi; // which way the conversion goes
  std::string input;
};

void PrintTo(const Mismatch& c, std::ostream* os) {
  *os << c.name;
}

// Some inputs end inside a character: C4 lacks its trail byte, E5 B9 its third byte. ED A0 80
// would be the surrogate U+D800, which UTF-8 forbids, while the emoji is valid UTF-8 without a GBK
// form. A valid start does not help: C4 EA before FF must still fail as a whole.
const std::vector<Mismatch> mismatches = {
    {"ByteFF", true, "2026\xFF"},
    {"LeadByteCutOff", true, "2026\xC4"},
    {"BadTrailByte", true, "\x81\x20"},
    {"InvalidAfterValid", true, "2026\xC4\xEA\xFF"},
    {"EmojiNotInGbk", false, "\xF0\x9F\x98\x80"},
    {"InvalidUtf8", false, "\xC3("},
    {"Utf8CutOff", false, "\xE5\xB9"},
    {"LoneSurrogate", false, "\xED\xA0\x80"},
};

class IconvMismatch : public testing::TestWithParam<Mismatch> {};

TEST_P(IconvMismatch, IsTypeMismatch) {
  IconvCodec codec;
  const Mismatch& c = GetParam();
  auto result = c.fromAnsi ? codec.ansiToText(bytesOf(c.input)) : codec.textToAnsi(c.input);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ErrorKind::TypeMismatch);
}

INSTANTIATE_TEST_SUITE_P(Cases, IconvMismatch, testing::ValuesIn(mismatches),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace xiaoshi
