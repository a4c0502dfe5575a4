// The notification-area record: its tip, and its 88-byte ANSI form and back.
#include "window/tray_data.h"

#include <cstddef>
#include <span>

namespace xiaoshi {

namespace {

constexpr std::size_t TipOffset = 24;
constexpr std::size_t TipBytes = 64;
static_assert(TipOffset + TipBytes == std::tuple_size_v<TrayRecordBytes>);

constexpr char32_t Replacement = U'\uFFFD';
// The ANSI conversion puts the system's default character where the code
// page has none.
constexpr std::uint8_t DefaultChar = '?';

bool isScalarValue(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes UTF-8; a malformed sequence gives one U+FFFD and decoding goes on
// after its first byte.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string result;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0Fu;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
      least = 0x10000;
    }
    bool good = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u)
        good = false;
      else
        c = (c << 6) | (next & 0x3Fu);
    }
    if (good && (c < least || !isScalarValue(c)))
      good = false;
    if (good) {
      result.push_back(c);
      i += length;
    } else {
      result.push_back(Replacement);
      ++i;
    }
  }
  return result;
}

void appendUtf8(std::string& out, char32_t c) {
  if (!isScalarValue(c))
    c = Replacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0u | (c >> 6)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0u | (c >> 12)));
    out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  } else {
    out.push_back(static_cast<char>(0xF0u | (c >> 18)));
    out.push_back(static_cast<char>(0x80u | ((c >> 12) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  }
}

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
    auto ansi = charToAnsi(c, codec);
    if (!ansi)
      return ansi.error();
    if (used + ansi->size() > TipBytes)
      break;
    for (char byte : *ansi)
      bytes[TipOffset + used++] = static_cast<std::uint8_t>(byte);
  }
  for (; used < TipBytes; ++used)
    bytes[TipOffset + used] = ' ';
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
  const std::span<const std::uint8_t> field(bytes.data() + TipOffset, TipBytes);
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t end = start;
    while (end < field.size() && field[end] != 0)
      ++end;
    if (end > start) {
      auto text = codec.ansiToText(field.subspan(start, end - start));
      if (!text)
        return text.error();
      data.szTip += decodeUtf8(*text);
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
