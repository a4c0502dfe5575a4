// The notification-area record: its tip, and its 88-byte ANSI form and back.
#include "window/tray_record.h"

#include <cstddef>
#include <span>

#include "window/utf8.h"

namespace xiaoshi {

namespace {

// The ANSI conversion puts the system's default character where the code
// page has none.
constexpr std::uint8_t DefaultChar = '?';

// One character in the ANSI code page.
Result<std::string> charToAnsi(char32_t c, const TextCodec& codec) {
  if (c < 0x80)
    return std::string(1, static_cast<char>(c));
  if (!isScalarValue(c))
    return std::string(1, static_cast<char>(DefaultChar));
  std::string utf8;
  appendUtf8(utf8, c);
  auto ansi = codec.textToAnsi(utf8);
  if (!ansi) {
    if (ansi.error().kind == ErrorKind::TypeMismatch)
      return std::string(1, static_cast<char>(DefaultChar));
    return ansi.error();
  }
  return std::move(ansi).value();
}

void putUint32(TrayRecordBytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k)
    bytes[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::uint32_t getUint32(const TrayRecordBytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k)
    value |= static_cast<std::uint32_t>(bytes[offset + k]) << (8 * k);
  return value;
}

} // namespace

std::u32string makeTip(std::string_view caption) {
  std::u32string tip = decodeUtf8(caption);
  tip.push_back(U'\0');
  tip.resize(TrayTipLength, U' ');
  return tip;
}

Result<TrayRecordBytes> toAnsiRecord(const NotifyIconData& data, const TextCodec& codec) {
  TrayRecordBytes bytes{};
  putUint32(bytes, 0, data.cbSize);
  putUint32(bytes, 4, data.hWnd);
  putUint32(bytes, 8, data.uID);
  putUint32(bytes, 12, data.uFlags);
  putUint32(bytes, 16, data.uCallbackMessage);
  putUint32(bytes, 20, data.hIcon);

  // The tip's characters in order, as many as fit whole into the 64 bytes; a
  // double-byte character that would straddle the end is left out, and the
  // bytes it leaves free are blanks, like the rest of the field.
  std::size_t used = 0;
  for (char32_t c : data.szTip) {
    const std::string ansi = XIAOSHI_TRY(charToAnsi(c, codec));
    if (used + ansi.size() > TrayTipBytes)
      break;
    for (char byte : ansi)
      bytes[TrayTipOffset + used++] = static_cast<std::uint8_t>(byte);
  }
  for (; used < TrayTipBytes; ++used)
    bytes[TrayTipOffset + used] = ' ';
  return bytes;
}

Result<NotifyIconData> fromAnsiRecord(const TrayRecordBytes& bytes, const TextCodec& codec) {
  NotifyIconData data;
  data.cbSize = getUint32(bytes, 0);
  data.hWnd = getUint32(bytes, 4);
  data.uID = getUint32(bytes, 8);
  data.uFlags = getUint32(bytes, 12);
  data.uCallbackMessage = getUint32(bytes, 16);
  data.hIcon = getUint32(bytes, 20);

  // The whole field is text, NULs included. A NUL byte is never part of a
  // double-byte character, so the runs between NULs are decoded on their own.
  const std::span<const std::uint8_t> field(bytes.data() + TrayTipOffset, TrayTipBytes);
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t end = start;
    while (end < field.size() && field[end] != 0)
      ++end;
    if (end > start) {
      const std::string text = XIAOSHI_TRY(codec.ansiToText(field.subspan(start, end - start)));
      data.szTip += decodeUtf8(text);
    }
    if (end == field.size())
      break;
    data.szTip.push_back(U'\0');
    start = end + 1;
  }
  // A fixed-length text: fewer characters than bytes are padded with blanks.
  data.szTip.resize(TrayTipLength, U' ');
  return data;
}

} // namespace xiaoshi
