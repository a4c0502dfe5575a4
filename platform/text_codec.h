// Conversion of the system's ANSI code page (GBK here) to UTF-8 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

class TextCodec {
public:
  virtual ~TextCodec() = default;

  // Bytes in the ANSI code page to UTF-8; a byte sequence that is not valid
  // in the code page is a TypeMismatch.
  virtual Result<std::string> ansiToText(std::span<const std::uint8_t> bytes) const = 0;
  // UTF-8 text to the ANSI code page; a character it cannot hold is a TypeMismatch.
  virtual Result<std::string> textToAnsi(std::string_view text) const = 0;
};

} // namespace xiaoshi
