// Line breaking for labels: blanks, Chinese runs, and the fixed box.
#include "window/label_layout.h"

#include <cstddef>

#include "window/utf8.h"

namespace xiaoshi {

namespace {

// One character of the caption and where its bytes begin.
struct Character {
  char32_t code = 0;
  std::size_t offset = 0;
};

// A malformed byte stands for itself, so no caption can make the layout fail.
std::vector<Character> decode(std::string_view text) {
  std::vector<Character> result;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8At(text, i);
    result.push_back({c.code, i});
    i += c.length;
  }
  return result;
}

bool isBlank(char32_t c) {
  return c == U' ';
}
bool isLineEnd(char32_t c) {
  return c == U'\n';
}

} // namespace

bool isChineseCharacter(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || // radicals, CJK punctuation, kana, unified ideographs
         (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) || // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) || // full-width forms, such as "："
         (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

std::vector<LabelLine> layoutLabel(std::string_view caption, int boxWidth, int boxHeight,
                                   int lineHeight, const MeasureText& measure) {
  std::vector<LabelLine> lines;
  const std::vector<Character> chars = decode(caption);
  const std::size_t count = chars.size();
  auto byteAt = [&](std::size_t index) {
    return index < count ? chars[index].offset : caption.size();
  };
  auto slice = [&](std::size_t from, std::size_t to) {
    return caption.substr(byteAt(from), byteAt(to) - byteAt(from));
  };

  std::size_t start = 0;
  int y = 0;
  bool first = true;
  while (y < boxHeight && (start < count || first)) {
    first = false;
    std::size_t end = count;  // the line's text ends before this character
    std::size_t next = count; // the next line begins here
    std::size_t breakEnd = 0;
    std::size_t breakNext = 0;
    bool haveBreak = false;
    bool hardBreak = false;
    for (std::size_t i = start; i < count; ++i) {
      const char32_t c = chars[i].code;
      if (isLineEnd(c)) {
        end = i;
        next = i + 1;
        hardBreak = true;
        break;
      }
      if (isBlank(c)) {
        // A blank is where a line may end; blanks themselves need not fit.
        haveBreak = true;
        breakEnd = i;
        breakNext = i + 1;
        continue;
      }
      if (i > start && measure(slice(start, i + 1)) > boxWidth) {
        if (haveBreak) {
          end = breakEnd;
          next = breakNext;
        } else {
          end = i; // a word wider than the box breaks at the edge
          next = i;
        }
        break;
      }
      if (isChineseCharacter(c) && i + 1 < count && isChineseCharacter(chars[i + 1].code)) {
        haveBreak = true;
        breakEnd = i + 1;
        breakNext = i + 1;
      }
    }
    // The blanks a line broke at belong to neither line.
    while (end > start && isBlank(chars[end - 1].code))
      --end;
    if (!hardBreak) {
      while (next < count && isBlank(chars[next].code))
        ++next;
    }
    lines.push_back({std::string(slice(start, end)), y});
    y += lineHeight > 0 ? lineHeight : 1;
    start = next;
  }
  return lines;
}

} // namespace xiaoshi
