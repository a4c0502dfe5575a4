// The ANSI code page of Simplified Chinese Windows, code page 936 (GBK), through the system's
// converters.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_codec.h"

namespace xiaoshi::win32 {

// The code page the program's texts are written in, whatever the system's own.
inline constexpr unsigned AnsiCodePage = 936;

class Cp936Codec final : public TextCodec {
public:
  Result<std::string> ansiToText(std::span<const std::uint8_t> bytes) const override;
  Result<std::string> textToAnsi(std::string_view text) const override;
};

// UTF-8 to the system's UTF-16 and back; malformed UTF-8 is a TypeMismatch.
Result<std::wstring> toWide(std::string_view utf8);
Result<std::string> toUtf8(std::wstring_view wide);
// For texts the program itself holds: an unconvertible one gives the empty text.
std::wstring wideOf(std::string_view utf8);

} // namespace xiaoshi::win32
