// Line breaking for labels: line ends, blanks, Chinese runs, and the fixed box.
#include "window/label_layout.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "window/utf8.h"

namespace xiaoshi {

namespace {

// One character of the caption and where its bytes begin.
struct Character {
  char32_t code = 0;
  std::size_t offset = 0;
};

bool isBlank(char32_t c) {
  return c == U' ';
}
bool isLineEnd(char32_t c) {
  return c == U'\r' || c == U'\n';
}

// One line of the caption, decoded only as far as the layout looks at it, so a
// long caption costs no more than the part of it the box shows. A malformed
// byte stands for itself, so no caption can make the layout fail.
class Line {
public:
  Line(std::string_view text, std::size_t from) : m_text(text), m_end(from) {}

  // Whether the line holds at least `count` characters before its end.
  bool has(std::size_t count) {
    while (m_chars.size() < count && !m_ended) {
      if (m_end >= m_text.size()) {
        m_ended = true;
        break;
      }
      const Utf8Char c = decodeUtf8At(m_text, m_end);
      if (isLineEnd(c.code)) {
        m_ended = true;
        // CR LF is one line end, as are CR and LF alone.
        m_lineEnd =
            c.code == U'\r' && m_end + 1 < m_text.size() && m_text[m_end + 1] == '\n' ? 2 : 1;
        break;
      }
      m_chars.push_back({c.code, m_end});
      m_end += c.length;
    }
    return m_chars.size() >= count;
  }
  // Decodes the rest of the line.
  std::size_t size() {
    while (has(m_chars.size() + 1)) {
    }
    return m_chars.size();
  }
  // The character at `index`, which has() vouched for.
  char32_t operator[](std::size_t index) const { return m_chars[index].code; }
  bool blankAt(std::size_t index) { return has(index + 1) && isBlank(m_chars[index].code); }
  // The bytes of characters [from, to).
  std::string_view slice(std::size_t from, std::size_t to) const {
    return m_text.substr(byteAt(from), byteAt(to) - byteAt(from));
  }
  // Where the next line begins when this one ends before character `next`.
  std::size_t nextLine(std::size_t next) const {
    return next < m_chars.size() ? m_chars[next].offset : m_end + m_lineEnd;
  }

private:
  std::size_t byteAt(std::size_t index) const {
    return index < m_chars.size() ? m_chars[index].offset : m_end;
  }

  std::string_view m_text;
  std::vector<Character> m_chars;
  std::size_t m_end;         // one past the last byte decoded into the line
  bool m_ended = false;      // the line end or the text's end is reached
  std::size_t m_lineEnd = 0; // bytes of the line end, if one ends the line
};

// The first character of the line that does not fit in the box, or none. The
// first character always fits, and blanks need not fit, so the one found is
// never a blank. A start of the line is never narrower than a shorter start,
// so a doubling search and then halving finds that character in a handful of
// measures, each of a text at most about twice the part that fits.
std::optional<std::size_t> firstOverflow(Line& line, int boxWidth, const MeasureText& measure) {
  auto fits = [&](std::size_t count) { return measure(line.slice(0, count)) <= boxWidth; };
  std::size_t fitting = 1; // a start of the line known to fit
  std::size_t over = 0;    // a start known not to, once found
  for (std::size_t probe = 2; over == 0; probe *= 2) {
    const bool whole = !line.has(probe);
    const std::size_t count = whole ? line.size() : probe;
    if (count <= fitting)
      return std::nullopt;
    if (!fits(count))
      over = count;
    else if (whole)
      return std::nullopt;
    else
      fitting = count;
  }
  while (over - fitting > 1) {
    const std::size_t middle = fitting + (over - fitting) / 2;
    (fits(middle) ? fitting : over) = middle;
  }
  std::size_t index = over - 1;
  while (line.blankAt(index))
    ++index;
  if (!line.has(index + 1))
    return std::nullopt;
  return index;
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
  std::size_t start = 0; // byte where the next line begins
  int y = 0;
  bool first = true;
  const int step = lineHeight > 0 ? lineHeight : 1;
  // A line the box's bottom edge would cut is not drawn (its top pixels would be stray marks
  // under the line above), nor any below it, so they are not laid out. The first line is
  // drawn in any box with a height, cut by one shorter than it.
  while ((first ? boxHeight > 0 : y + step <= boxHeight) && (start < caption.size() || first)) {
    first = false;
    Line line(caption, start);
    std::size_t end = 0;  // the line's text ends before this character
    std::size_t next = 0; // the next line begins here
    if (const auto over = firstOverflow(line, boxWidth, measure)) {
      // Break after the last blank, or between the last two Chinese characters,
      // before the one that does not fit; a word wider than the box breaks there.
      end = next = *over;
      for (std::size_t i = 0; i < *over; ++i) {
        if (isBlank(line[i])) {
          end = i;
          next = i + 1;
        } else if (isChineseCharacter(line[i]) && isChineseCharacter(line[i + 1])) {
          end = next = i + 1;
        }
      }
      // The blanks a line broke at belong to neither line.
      while (line.blankAt(next))
        ++next;
    } else {
      end = next = line.size();
    }
    while (end > 0 && isBlank(line[end - 1]))
      --end;
    lines.push_back({std::string(line.slice(0, end)), y});
    y += step;
    start = line.nextLine(next);
  }
  return lines;
}

} // namespace xiaoshi
