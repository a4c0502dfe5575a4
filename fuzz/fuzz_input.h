// Splits one fuzz input into the texts a target needs, and stops a run on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace xiaoshi::fuzz {

// The first `count - 1` NUL bytes separate the parts; the last part keeps any
// further NULs. Missing parts are empty. Seeds are written by hand this way.
inline std::vector<std::string> splitInput(const std::uint8_t* data, std::size_t size,
                                           std::size_t count) {
  std::vector<std::string> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() + 1 < count) {
    const std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos)
      break;
    parts.emplace_back(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

// Aborts, so libFuzzer saves the input that broke the rule.
[[noreturn]] inline void fail(const char* rule) {
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

inline void check(bool holds, const char* rule) {
  if (!holds)
    fail(rule);
}

} // namespace xiaoshi::fuzz
