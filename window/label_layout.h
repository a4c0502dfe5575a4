// Breaking a label's caption into lines inside its fixed box.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xiaoshi {

struct LabelLine {
  std::string text; // UTF-8, without the blanks it broke at
  int y = 0;        // top of the line, pixels from the box's top
};

// Width in pixels of a text on one line.
using MeasureText = std::function<int(std::string_view)>;

// Lays the caption out from the box's top-left corner. CR, LF and CR LF each
// end a line. A line breaks after the last blank that still fits, or between
// two Chinese characters; a word wider than the box breaks where it reaches the
// right edge. The box never grows: only lines that lie wholly inside the box
// height are returned (the first line in any box with a height, cut by one shorter than it),
// and nothing below them is looked at. `measure` is called a few times a line, on texts at
// most twice as long as the line; a text's width must not shrink as it grows.
std::vector<LabelLine> layoutLabel(std::string_view caption, int boxWidth, int boxHeight,
                                   int lineHeight, const MeasureText& measure);

// Whether a code point belongs to a run of Chinese text that may break anywhere.
bool isChineseCharacter(char32_t c);

} // namespace xiaoshi
