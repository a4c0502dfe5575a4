// The small drawing surface a backend offers the core's paint sequence.
#pragma once

#include <string_view>

namespace xiaoshi {

// A rectangle in pixels of the window's client area.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }   // one past the last column
  int bottom() const { return y + height; } // one past the last row
  bool contains(int px, int py) const {
    return px >= x && px < right() && py >= y && py < bottom();
  }
  bool empty() const { return width <= 0 || height <= 0; }
  PixelRect intersected(const PixelRect& other) const;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline PixelRect PixelRect::intersected(const PixelRect& other) const {
  const int left = x > other.x ? x : other.x;
  const int top = y > other.y ? y : other.y;
  const int r = right() < other.right() ? right() : other.right();
  const int b = bottom() < other.bottom() ? bottom() : other.bottom();
  return {left, top, r > left ? r - left : 0, b > top ? b - top : 0};
}

struct PixelPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The pictures, icon and cursor the window is built with.
enum class ResourceId {
  None,
  WindowPicture,
  StripPicture,
  MinimisePicture,
  ClosePicture,
  CalibratePicture,
  ClockIcon,
  HandCursor,
};

// A system colour by its index (1 desktop, 5 window background, 6 window frame,
// 7 menu text, 8 window text, 14 highlight text); the backend resolves it from
// the user's colour scheme.
using SystemColour = int;

// A font as the layout names it.
struct FontSpec {
  std::string_view face{};
  double points = 9;
  int weight = 400;
  int charset = 134;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
};

class Canvas {
public:
  virtual ~Canvas() = default;

  // Draws a picture at natural size with its top-left corner at origin,
  // nothing outside clip.
  virtual void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) = 0;
  // A solid 1-pixel line on the rectangle's outermost pixels, nothing outside
  // clip; the interior is left alone.
  virtual void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) = 0;
  // Advance width in pixels of a text on one line.
  virtual int measureText(const FontSpec& font, std::string_view text) = 0;
  // Distance in pixels from one line's top to the next.
  virtual int lineHeight(const FontSpec& font) = 0;
  // Draws one line without background, its top-left corner at origin, nothing outside clip.
  virtual void drawText(const FontSpec& font, SystemColour colour, std::string_view text,
                        PixelPoint origin, const PixelRect& clip) = 0;
  // The part of the window this paint is for; what lies wholly outside it need not be
  // drawn, nor its text laid out. The whole window unless a host says less.
  virtual PixelRect area() const { return {0, 0, 1 << 20, 1 << 20}; }
};

} // namespace xiaoshi
