// GBK and UTF-8 through MultiByteToWideChar and WideCharToMultiByte, refusing what does not
// convert.
#include "backends/win32/cp936_codec.h"

#include "backends/win32/windows_headers.h"

#include <limits>

namespace xiaoshi::win32 {

namespace {

Error mismatch(const char* what) {
  return makeError(ErrorKind::TypeMismatch, what);
}

// The system's converters count in int.
Result<int> convertibleLength(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return makeError(ErrorKind::Overflow, "text too long");
  return static_cast<int>(size);
}

// Bytes in a code page to UTF-16; MB_ERR_INVALID_CHARS so nothing is replaced by a guess.
Result<std::wstring> decode(unsigned codePage, std::string_view bytes, const char* what) {
  if (bytes.empty())
    return std::wstring();
  const int inLength = XIAOSHI_TRY(convertibleLength(bytes.size()));
  const int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), inLength, nullptr, 0);
  if (length <= 0)
    return mismatch(what);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), inLength, wide.data(),
                          length) != length)
    return mismatch(what);
  return wide;
}

// UTF-16 to a code page. UTF-8 takes WC_ERR_INVALID_CHARS; the other pages say
// through the default-character flag that a character had no place.
Result<std::string> encode(unsigned codePage, std::wstring_view wide, const char* what) {
  if (wide.empty())
    return std::string();
  const int inLength = XIAOSHI_TRY(convertibleLength(wide.size()));
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), inLength, nullptr, 0,
                                         nullptr, usedDefaultOut);
  if (length <= 0 || usedDefault)
    return mismatch(what);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(codePage, flags, wide.data(), inLength, bytes.data(), length, nullptr,
                          usedDefaultOut) != length ||
      usedDefault)
    return mismatch(what);
  return bytes;
}

} // namespace

Result<std::wstring> toWide(std::string_view utf8) {
  return decode(CP_UTF8, utf8, "not valid UTF-8 text");
}

Result<std::string> toUtf8(std::wstring_view wide) {
  return encode(CP_UTF8, wide, "not valid UTF-16 text");
}

std::wstring wideOf(std::string_view utf8) {
  auto wide = toWide(utf8);
  return wide ? std::move(wide).value() : std::wstring();
}

Result<std::string> Cp936Codec::ansiToText(std::span<const std::uint8_t> bytes) const {
  auto wide = decode(AnsiCodePage, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                     "not valid GBK text");
  if (!wide)
    return wide.error();
  return toUtf8(*wide);
}

Result<std::string> Cp936Codec::textToAnsi(std::string_view text) const {
  auto wide = toWide(text);
  if (!wide)
    return wide.error();
  return encode(AnsiCodePage, *wide, "a character GBK cannot hold");
}

} // namespace xiaoshi::win32
