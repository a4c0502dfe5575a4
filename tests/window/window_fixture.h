// What the window's tests share: the Song cells as a fixed advance, the texts of a laid-out
// label, and a canvas that writes down what it is asked to draw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "window/label_layout.h"

namespace xiaoshi::test {

// A fixed advance of 8 px a character, 16 for Chinese (any character of three bytes or more).
inline int fixedWidth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    width += length >= 3 ? 16 : 8;
    i += length;
  }
  return width;
}

inline std::vector<std::string> texts(const std::vector<LabelLine>& lines) {
  std::vector<std::string> result;
  for (const auto& line : lines)
    result.push_back(line.text);
  return result;
}

// A canvas that writes down what it is asked to draw.
class RecordingCanvas final : public Canvas {
public:
  void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) override {
    calls.push_back("picture " + std::to_string(int(picture)) + at(origin) + in(clip));
  }
  void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect&) override {
    calls.push_back("outline " + std::to_string(colour) + at({rect.x, rect.y}) + " " +
                    std::to_string(rect.width) + "x" + std::to_string(rect.height));
  }
  // The Song cells: one em for Chinese, half an em for the rest (16/8 px at 12 pt).
  int measureText(const FontSpec& font, std::string_view text) override {
    measured.emplace_back(text);
    return fixedWidth(text) * lineHeight(font) / 16;
  }
  int lineHeight(const FontSpec& font) override { return int(font.points * 4 / 3 + 0.5); }
  void drawText(const FontSpec&, SystemColour colour, std::string_view text, PixelPoint origin,
                const PixelRect& clip) override {
    calls.push_back("text " + std::to_string(colour) + " " + std::string(text) + at(origin) +
                    in(clip));
  }

  PixelRect area() const override { return paintArea; }

  std::vector<std::string> calls;
  std::vector<std::string> measured;
  PixelRect paintArea = Canvas::area();

private:
  static std::string at(PixelPoint p) {
    return " @" + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  static std::string in(const PixelRect& r) {
    return " in " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
           std::to_string(r.width) + "x" + std::to_string(r.height);
  }
};

} // namespace xiaoshi::test
