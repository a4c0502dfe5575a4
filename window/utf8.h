// UTF-8: the one decoder and encoder the window's texts go through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xiaoshi {

struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 1; // bytes taken
  bool valid = false;     // false: a malformed sequence; code and length are its first byte's
};

// The character starting at `offset`, which lies inside the text. Overlong
// forms, surrogates and values past U+10FFFF are malformed.
Utf8Char decodeUtf8At(std::string_view text, std::size_t offset);

// The whole text; each malformed sequence gives one U+FFFD, and decoding goes
// on after its first byte.
std::u32string decodeUtf8(std::string_view text);

// Appends a character; one that is no scalar value becomes U+FFFD.
void appendUtf8(std::string& out, char32_t c);

bool isScalarValue(char32_t c);

inline constexpr char32_t ReplacementCharacter = U'\uFFFD';

} // namespace xiaoshi
