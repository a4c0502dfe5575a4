// The layout table of FormTime, as a form file would hold it.
#include "window/layout.h"

#include <algorithm>
#include <array>

namespace xiaoshi::layout {

namespace {

// System colour indexes.
constexpr SystemColour Desktop = 1;
constexpr SystemColour WindowBackground = 5;
constexpr SystemColour WindowFrame = 6;
constexpr SystemColour MenuText = 7;
constexpr SystemColour WindowText = 8;
constexpr SystemColour HighlightText = 14;

// The character set of every font here: GB2312.
constexpr int Gb2312 = 134;

// The window's default font, which Label3 and the text fields use: the usual
// Song face for Chinese user interfaces, small enough that "推荐" fits 25 x 17 px.
constexpr FontSpec DefaultFont{.face = "宋体", .points = 9, .weight = 400, .charset = Gb2312};

// The button frames all outline in the desktop colour; Shape4's extra 1 is its
// shape kind (square), which changes nothing on a square box and keeps the
// minimise picture under it visible.
const std::array<Element, 17> Table{{
    {.name = "FormTime",
     .kind = Kind::Form,
     .box = {0, 0, 4875, 1095},
     .font = DefaultFont,
     .caption = "澜岫时间校对器",
     .picture = ResourceId::WindowPicture,
     .icon = ResourceId::ClockIcon},
    {.name = "Picture1",
     .kind = Kind::PictureBox,
     .container = "FormTime",
     .order = 0,
     .box = {0, 0, 4875, 375},
     .foreColour = WindowText,
     .backColour = WindowBackground,
     .borderColour = WindowFrame,
     .border = BorderStyle::Single,
     .picture = ResourceId::StripPicture,
     .tabIndex = 4},
    {.name = "TimerXY",
     .kind = Kind::Timer,
     .container = "Picture1",
     .order = 0,
     .intervalMs = 1,
     .enabled = false},
    {.name = "Label3",
     .kind = Kind::Label,
     .container = "Picture1",
     .order = 1,
     .box = {3600, 60, 375, 255},
     .foreColour = HighlightText,
     .caption = "推荐",
     .cursor = CursorKind::Hand,
     .tabIndex = 6},
    {.name = "Shape4",
     .kind = Kind::Shape,
     .container = "Picture1",
     .order = 2,
     .box = {4080, 0, 255, 255},
     .borderColour = Desktop,
     .shape = ShapeKind::Square},
    {.name = "Shape3",
     .kind = Kind::Shape,
     .container = "Picture1",
     .order = 3,
     .box = {4440, 0, 255, 255},
     .borderColour = Desktop},
    {.name = "Shape2",
     .kind = Kind::Shape,
     .container = "Picture1",
     .order = 4,
     .box = {4080, 0, 255, 255},
     .borderColour = Desktop},
    {.name = "Image2",
     .kind = Kind::Image,
     .container = "Picture1",
     .order = 5,
     .box = {4440, 0, 255, 255},
     .picture = ResourceId::ClosePicture,
     .cursor = CursorKind::Hand},
    {.name = "Image1",
     .kind = Kind::Image,
     .container = "Picture1",
     .order = 6,
     .box = {4080, 0, 255, 255},
     .picture = ResourceId::MinimisePicture,
     .cursor = CursorKind::Hand},
    {.name = "Label2",
     .kind = Kind::Label,
     .container = "Picture1",
     .order = 7,
     .box = {360, 60, 1335, 255},
     .foreColour = MenuText,
     .font = FontSpec{.face = "宋体-PUA", .points = 10.5, .weight = 400, .charset = Gb2312},
     .caption = "澜岫时间校对器",
     .tabIndex = 5},
    {.name = "Th",
     .kind = Kind::TextField,
     .container = "FormTime",
     .order = 1,
     .box = {1560, 720, 615, 495},
     .caption = "时",
     .tabIndex = 3,
     .visible = false},
    {.name = "Tm",
     .kind = Kind::TextField,
     .container = "FormTime",
     .order = 2,
     .box = {2160, 720, 615, 495},
     .caption = "分",
     .tabIndex = 2,
     .visible = false},
    {.name = "Ts",
     .kind = Kind::TextField,
     .container = "FormTime",
     .order = 3,
     .box = {2760, 720, 615, 495},
     .caption = "秒",
     .tabIndex = 1,
     .visible = false},
    {.name = "Timer1",
     .kind = Kind::Timer,
     .container = "FormTime",
     .order = 4,
     .intervalMs = 1000,
     .enabled = false},
    {.name = "Image3",
     .kind = Kind::Image,
     .container = "FormTime",
     .order = 5,
     .box = {4080, 420, 600, 600},
     .picture = ResourceId::CalibratePicture,
     .cursor = CursorKind::Hand},
    {.name = "Shape1",
     .kind = Kind::Shape,
     .container = "FormTime",
     .order = 6,
     .box = {0, 360, 4875, 735},
     .borderColour = WindowText},
    {.name = "Label1",
     .kind = Kind::Label,
     .container = "FormTime",
     .order = 7,
     .box = {480, 480, 3015, 615},
     .foreColour = WindowText,
     .backColour = WindowBackground,
     .font = FontSpec{.face = "新宋体", .points = 12, .weight = 400, .charset = Gb2312},
     .caption = "time",
     .tabIndex = 0},
}};

// What get() gives for a name that is not in the table: drawn nowhere, takes no mouse.
const Element Nothing{.name = "", .kind = Kind::Timer, .visible = false};

} // namespace

std::span<const Element> elements() {
  return Table;
}

const Element& form() {
  return Table.front();
}

const Element* find(std::string_view name) {
  for (const auto& element : Table) {
    if (element.name == name)
      return &element;
  }
  return nullptr;
}

const Element& get(std::string_view name) {
  const Element* element = find(name);
  return element ? *element : Nothing;
}

std::vector<const Element*> children(std::string_view container) {
  std::vector<const Element*> result;
  for (const auto& element : Table) {
    if (element.container == container && !container.empty())
      result.push_back(&element);
  }
  // The table is written in list order already; keep it so even if an entry moves.
  std::ranges::stable_sort(result, {}, &Element::order);
  return result;
}

PixelRect innerArea(const Element& container) {
  if (container.kind == Kind::Form)
    return {0, 0, container.box.pixels().width, container.box.pixels().height};
  PixelRect box = boxInWindow(container);
  if (container.border == BorderStyle::Single)
    box = {box.x + 1, box.y + 1, box.width - 2, box.height - 2};
  return box;
}

PixelRect boxInWindow(const Element& element) {
  if (element.kind == Kind::Form)
    return innerArea(element);
  const Element* container = find(element.container);
  const PixelRect origin = container ? innerArea(*container) : PixelRect{};
  const PixelRect box = element.box.pixels();
  return {origin.x + box.x, origin.y + box.y, box.width, box.height};
}

const FontSpec& fontOf(const Element& element) {
  if (element.font)
    return *element.font;
  return *form().font;
}

} // namespace xiaoshi::layout
