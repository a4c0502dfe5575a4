// Text to number on arbitrary text: never crashes, accepts only finite values,
// and the shortest text of an accepted value reads back as the same value.
#include <cmath>
#include <cstring>
#include <string_view>

#include "clock/regional_text.h"
#include "fuzz/fuzz_input.h"

using namespace xiaoshi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = textToNumber(text);
  if (!value)
    return 0;
  fuzz::check(std::isfinite(*value), "an accepted number is finite");
  const std::string shortest = numberToText(*value);
  const auto again = textToNumber(shortest);
  fuzz::check(again.ok(), "the shortest text of a number reads as a number");
  fuzz::check(std::memcmp(&*again, &*value, sizeof(double)) == 0,
              "the shortest text of a number reads back bit for bit");
  return 0;
}
