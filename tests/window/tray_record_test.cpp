// The notification-area record in its 88-byte ANSI form, in GBK through iconv.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/linux/iconv_codec.h"
#include "window/tray_record.h"

namespace xiaoshi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "澜岫时间校对器" in GBK.
const Bytes CaptionGbk{0xc0, 0xbd, 0xe1, 0xb6, 0xca, 0xb1, 0xbc,
                       0xe4, 0xd0, 0xa3, 0xb6, 0xd4, 0xc6, 0xf7};

NotifyIconData filled(std::string_view caption) {
  NotifyIconData data;
  data.cbSize = 88;
  data.uID = 1;
  data.hWnd = 0x00a00012;
  data.uFlags = 7;
  data.uCallbackMessage = 512;
  data.hIcon = 0x0badf00d;
  data.szTip = makeTip(caption);
  return data;
}

Bytes tipBytes(const TrayRecordBytes& record) {
  return Bytes(record.begin() + 24, record.end());
}

Bytes blanks(std::size_t count) {
  return Bytes(count, ' ');
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes repeat(const Bytes& part, std::size_t times) {
  Bytes all;
  for (std::size_t k = 0; k < times; ++k)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string repeat(std::string_view part, std::size_t times) {
  std::string all;
  for (std::size_t k = 0; k < times; ++k)
    all += part;
  return all;
}

class TrayRecord : public ::testing::Test {
protected:
  IconvCodec codec;
};

TEST_F(TrayRecord, TheHidesRecordByteForByte) {
  auto record = toAnsiRecord(filled("澜岫时间校对器"), codec);
  ASSERT_TRUE(record.ok()) << record.error().message;

  const Bytes expected = join({
      {0x58, 0x00, 0x00, 0x00}, // cbSize 88
      {0x12, 0x00, 0xa0, 0x00}, // hWnd
      {0x01, 0x00, 0x00, 0x00}, // uID 1
      {0x07, 0x00, 0x00, 0x00}, // uFlags 7
      {0x00, 0x02, 0x00, 0x00}, // uCallbackMessage 512
      {0x0d, 0xf0, 0xad, 0x0b}, // hIcon
      CaptionGbk,               // 14 bytes
      {0x00},                   // the caption's NUL
      blanks(49),               // the 56 blanks, cut at the field's 64 bytes
  });
  EXPECT_EQ(Bytes(record->begin(), record->end()), expected);
}

TEST_F(TrayRecord, RefreshGivesTheSameRecordBack) {
  const NotifyIconData data = filled("澜岫时间校对器");
  auto record = toAnsiRecord(data, codec);
  ASSERT_TRUE(record.ok());

  auto back = fromAnsiRecord(*record, codec);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->cbSize, data.cbSize);
  EXPECT_EQ(back->hWnd, data.hWnd);
  EXPECT_EQ(back->uID, data.uID);
  EXPECT_EQ(back->uFlags, data.uFlags);
  EXPECT_EQ(back->uCallbackMessage, data.uCallbackMessage);
  EXPECT_EQ(back->hIcon, data.hIcon);
  // 57 characters come back from the 64 bytes; the fixed-length tip pads them.
  EXPECT_EQ(back->szTip, data.szTip);
  EXPECT_EQ(back->szTip.size(), TrayTipLength);
}

struct TipCase {
  const char* name;
  std::string caption;
  Bytes field; // the 64 bytes at offset 24
};

std::ostream& operator<<(std::ostream& out, const TipCase& c) {
  return out << c.name;
}

class TipField : public TrayRecord, public ::testing::WithParamInterface<TipCase> {};

TEST_P(TipField, IsCaptionNulAndBlanksCutAtSixtyFourBytes) {
  const TipCase& c = GetParam();
  ASSERT_EQ(c.field.size(), 64u) << "the case itself is malformed";
  auto record = toAnsiRecord(filled(c.caption), codec);
  ASSERT_TRUE(record.ok()) << record.error().message;
  EXPECT_EQ(tipBytes(*record), c.field);
}

const Bytes Ni{0xc4, 0xe3}; // "你"

INSTANTIATE_TEST_SUITE_P(
    Tips, TipField,
    ::testing::Values(
        TipCase{"EmptyCaption", "", join({{0x00}, blanks(63)})},
        TipCase{"Ascii", "xiaoshi",
                join({Bytes{'x', 'i', 'a', 'o', 's', 'h', 'i'}, {0x00}, blanks(56)})},
        TipCase{"AsciiOf63KeepsItsNul", repeat("a", 63), join({Bytes(63, 'a'), {0x00}})},
        TipCase{"AsciiOf64LosesTheNul", repeat("a", 64), Bytes(64, 'a')},
        TipCase{"AsciiOf70IsCut", repeat("a", 70), Bytes(64, 'a')},
        // 32 double-byte characters fill the bytes; the NUL and the blanks do not fit.
        TipCase{"ThirtyTwoChineseFillTheField", repeat("你", 32), repeat(Ni, 32)},
        // One byte is left after 31 of them: the NUL takes it.
        TipCase{"ThirtyOneChineseAndNul", repeat("你", 31),
                join({repeat(Ni, 31), {0x00}, blanks(1)})},
        // 1 + 31 * 2 = 63 bytes; the 32nd character would straddle the end and is
        // left out whole, its byte a blank.
        TipCase{"NoCharacterIsSplit", std::string("a").append(repeat("你", 33)),
                join({{'a'}, repeat(Ni, 31), blanks(1)})},
        // A character GBK cannot hold becomes the default character.
        TipCase{"UnmappableBecomesQuestionMark",
                "a\xF0\x9F\x98\x80"
                "b",
                join({Bytes{'a', '?', 'b'}, {0x00}, blanks(60)})},
        // Bytes that are no UTF-8 come through as unmappable too.
        TipCase{"MalformedCaption",
                "a\xFF"
                "b",
                join({Bytes{'a', '?', 'b'}, {0x00}, blanks(60)})}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TrayRecord, RefreshKeepsNulsAndPadsWithBlanks) {
  TrayRecordBytes record{};
  record[0] = 88;
  const Bytes field = join({{'A', 0x00, 'B'}, Ni, Bytes(59, 0x00)});
  std::copy(field.begin(), field.end(), record.begin() + 24);

  auto back = fromAnsiRecord(record, codec);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->cbSize, 88u);
  // 63 characters from 64 bytes: A, NUL, B, 你, 59 NULs, then one blank.
  std::u32string expected = U"A";
  expected.push_back(U'\0');
  expected += U"B你";
  expected.append(59, U'\0');
  expected.push_back(U' ');
  EXPECT_EQ(back->szTip, expected);
}

TEST_F(TrayRecord, RefreshOfBytesThatAreNoGbkFails) {
  TrayRecordBytes record{};
  record[24] = 0xff;
  record[25] = 0xff;
  auto back = fromAnsiRecord(record, codec);
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().kind, ErrorKind::TypeMismatch);
}

} // namespace
} // namespace xiaoshi
