// GBK decoding on arbitrary bytes: never crashes, gives valid UTF-8 whenever it
// succeeds, and that text encodes back to the same bytes.
#include <span>
#include <string>

#include "backends/linux/iconv_codec.h"
#include "fuzz/fuzz_input.h"

using namespace xiaoshi;

namespace {

// Walks one sequence at a time: the lead byte gives the length and top bits, and each continuation
// byte adds six more. Empty text passes.
bool validUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    // Must precede the loop below, which reads up to text[i + length - 1]; a sequence cut off by
    // the end is invalid.
    if (i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = code << 6 | (next & 0x3Fu);
    }
    // Indexed by length, to refuse overlong forms: C1 BF gives 0x7F, below the 0x80 that two bytes
    // must reach. ED A0 80 gives 0xD800, a surrogate, and is refused too.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const IconvCodec codec;
  const auto text = codec.ansiToText(std::span<const std::uint8_t>(data, size));
  // Refusing the bytes is a legitimate outcome, so the run ends without a broken rule.
  if (!text)
    return 0;
  fuzz::check(validUtf8(*text), "decoded text is valid UTF-8");
  const auto bytes = codec.textToAnsi(*text);
  // A failed check aborts, so the dereference below is reached only with a value.
  fuzz::check(bytes.ok(), "decoded text encodes again");
  // The explicit size keeps NUL bytes in the comparison.
  fuzz::check(*bytes == std::string(reinterpret_cast<const char*>(data), size),
              "decoded text encodes back to the same bytes");
  return 0;
}
