// The window FormTime and its sixteen elements as one table, looked up by role.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/element_id.h"
#include "platform/tool_tip.h"
#include "platform/window.h"
#include "platform/window_events.h"

namespace xiaoshi::layout {

enum class Kind {
  Form,       // the window itself
  PictureBox, // windowed, holds other elements
  Label,      // windowless, transparent text
  Image,      // windowless picture
  Shape,      // windowless frame, takes no input
  TextField,  // windowed single-line text field
  Timer,      // invisible, no place
};

enum class BorderStyle { None, Single };

struct TwipBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  constexpr PixelRect pixels() const {
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
            height / TwipsPerPixel};
  }
};

// No colour set.
inline constexpr SystemColour NoColour = 0;

struct Element {
  ElementId id = ElementId::Window;
  // The element's name in the window's design.
  std::string_view name{};
  Kind kind = Kind::Label;
  // The element whose list holds this one; the window's own is unused.
  ElementId container = ElementId::Window;
  // Place in the container's list: 0 is the topmost.
  int order = 0;
  // From the top-left corner of the container's inner area.
  TwipBox box{};
  SystemColour foreColour = NoColour;   // text of labels
  SystemColour borderColour = NoColour; // outline of frames, border of the picture box
  BorderStyle border = BorderStyle::None;
  // None set: the window's font applies.
  std::optional<FontSpec> font{};
  // A label's caption, the window's caption, or a text field's text at creation.
  std::string_view caption{};
  ResourceId picture = ResourceId::None;
  ResourceId icon = ResourceId::None;
  CursorKind cursor = CursorKind::Arrow;
  int intervalMs = 0;
  bool enabled = false; // timers
  bool visible = true;
  // Place in the keyboard's order; none for frames, pictures' timers and the window.
  int tabIndex = -1;
  // Tab and Shift+Tab stop here, and Enter and Space then click it.
  bool tabStop = false;

  constexpr bool windowed() const { return kind == Kind::PictureBox || kind == Kind::TextField; }
  constexpr bool drawn() const {
    return visible && kind != Kind::Timer && kind != Kind::TextField && kind != Kind::Form;
  }
  // Labels and picture elements take the mouse; frames, timers and hidden fields do not.
  constexpr bool takesMouse() const {
    return visible && (kind == Kind::Label || kind == Kind::Image || kind == Kind::PictureBox);
  }
};

// The window first, then every element in list order.
std::span<const Element> elements();
const Element& form();
const Element& get(ElementId id);
// The window as a host creates it.
const FormSpec& formSpec();
// The tips of the buttons and the link, over their boxes in the window, and the display
// line's, which is its description.
std::span<const ToolTipSpec> toolTips();

// The elements Tab moves through, by tab index.
std::span<const Element* const> focusOrder();

// The container's list, topmost first.
std::vector<const Element*> children(ElementId container);
// A container's inner area in window pixels: the client area, or a picture
// box inside its border.
PixelRect innerArea(const Element& container);
// An element's box in window pixels.
PixelRect boxInWindow(const Element& element);
// The element's own font, or the window's when it has none.
const FontSpec& fontOf(const Element& element);

} // namespace xiaoshi::layout
