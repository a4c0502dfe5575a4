// The ANSI code page on iconv: GBK bytes to UTF-8 text and back.
#include "backends/linux/iconv_codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace xiaoshi {

namespace {

constexpr const char* AnsiCodePage = "GBK";
constexpr const char* Utf8 = "UTF-8";

// Converts the whole input or fails; no transliteration and nothing skipped, so
// a byte sequence the target cannot hold is an error and never a guess.
Result<std::string> convert(const char* to, const char* from, std::string_view input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return makeError(ErrorKind::Unavailable, std::string("iconv has no ") + from + " to " + to);

  std::string output(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  std::size_t used = 0;

  bool flushed = false;
  while (!flushed) {
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    // A null input flushes the end state once every byte has gone in.
    const bool flushing = inLeft == 0;
    const std::size_t done = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft)
                                      : iconv(cd, &in, &inLeft, &out, &outLeft);
    used = output.size() - outLeft;
    if (done != static_cast<std::size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (errno == E2BIG) {
      output.resize(output.size() * 2);
      continue;
    }
    // EILSEQ: not valid in the source or not held by the target; EINVAL: cut off.
    iconv_close(cd);
    return makeError(ErrorKind::TypeMismatch, std::string("not valid ") + from + " text");
  }
  output.resize(used);
  iconv_close(cd);
  return output;
}

std::string_view asChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// GBK and UTF-8 both write the ASCII characters as their own bytes. Most answers are
// digits and punctuation, and passed on as they are they need no converter: iconv's
// GBK module then loads only for a text that has other characters.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

Result<std::string> IconvCodec::ansiToText(std::span<const std::uint8_t> bytes) const {
  const std::string_view text = asChars(bytes);
  if (isAscii(text))
    return std::string(text);
  return convert(Utf8, AnsiCodePage, text);
}

Result<std::string> IconvCodec::textToAnsi(std::string_view text) const {
  if (isAscii(text))
    return std::string(text);
  return convert(AnsiCodePage, Utf8, text);
}

} // namespace xiaoshi
