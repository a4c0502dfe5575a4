// UTF-8 decoding and encoding.
#include "window/utf8.h"

namespace xiaoshi {

// Converts between UTF-8 and code points. The whole-text decoder advances by the length the
// single-character decoder reports, which is at least 1 even for bad input, so its loop always
// ends. Decoding and encoding share one range test, so neither passes a surrogate on as valid.
bool isScalarValue(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

Utf8Char decodeUtf8At(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  const Utf8Char malformed{lead, 1, false};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    return {lead, 1, true};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    // Continuation bytes, F5 and above, and C0 and C1, which could only spell values below 0x80,
    // start no character.
    return malformed;
  }
  // Written as a subtraction because offset lies inside the text, so it cannot wrap.
  if (length > text.size() - offset)
    return malformed;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[offset + k]);
    if ((next & 0xC0u) != 0x80u)
      return malformed;
    code = (code << 6) | (next & 0x3Fu);
  }
  // E0 80 AF passes the byte checks but yields 0x2F, below the 0x800 least for three bytes.
  if (code < least || !isScalarValue(code))
    return malformed;
  return {code, length, true};
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string result;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8At(text, i);
    result.push_back(c.valid ? c.code : ReplacementCharacter);
    i += c.length;
  }
  return result;
}

void appendUtf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so it comes out as three bytes.
  if (!isScalarValue(c))
    c = ReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: 3 from the upper bits, 0x29 from the low six.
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

} // namespace xiaoshi
