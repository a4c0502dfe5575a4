// The layout table of FormTime, as a form file would hold it.
#include "window/layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "window/user_texts.h"
#include "xiaoshi/settings.h"

namespace xiaoshi::layout {

namespace {

// System colour indexes.
constexpr SystemColour Desktop = 1;
constexpr SystemColour WindowFrame = 6;
constexpr SystemColour MenuText = 7;
constexpr SystemColour WindowText = 8;
// The link's text has this index. paintFocusMark in paint.cpp writes the same number for its white
// line, so changing it here leaves the mark as it is.
constexpr SystemColour HighlightText = 14;

// The character set of every font here: GB2312.
constexpr int Gb2312 = 134;

// The window's default font, which Label3 and the text fields use: the usual
// Song face for Chinese user interfaces, small enough that "推荐" fits 25 x 17 px.
constexpr FontSpec DefaultFont{.face = "宋体", .points = 9, .weight = 400, .charset = Gb2312};

// The button frames all outline in the desktop colour. The list order is the
// order of ElementId, so an element is found by its place.
constexpr std::array<Element, ElementCount> Table{{
    {.id = ElementId::Window,
     .name = "FormTime",
     .kind = Kind::Form,
     .box = {0, 0, 4875, 1095},
     .font = DefaultFont,
     .caption = "澜岫时间校对器",
     .picture = ResourceId::WindowPicture,
     .icon = ResourceId::ClockIcon},
    {.id = ElementId::TitleStrip,
     .name = "Picture1",
     .kind = Kind::PictureBox,
     .container = ElementId::Window,
     .order = 0,
     .box = {0, 0, 4875, 375},
     .foreColour = WindowText,
     .borderColour = WindowFrame,
     .border = BorderStyle::Single,
     .picture = ResourceId::StripPicture,
     .tabIndex = 4},
    {.id = ElementId::DragTimer,
     .name = "TimerXY",
     .kind = Kind::Timer,
     .container = ElementId::TitleStrip,
     .order = 0,
     .intervalMs = 1,
     .enabled = false},
    {.id = ElementId::HomePageLink,
     .name = "Label3",
     .kind = Kind::Label,
     .container = ElementId::TitleStrip,
     .order = 1,
     .box = {3600, 60, 375, 255},
     .foreColour = HighlightText,
     .caption = "推荐",
     .cursor = CursorKind::Hand,
     .tabIndex = 7,
     .tabStop = true},
    {.id = ElementId::MinimiseFrameFront,
     .name = "Shape4",
     .kind = Kind::Shape,
     .container = ElementId::TitleStrip,
     .order = 2,
     .box = {4080, 0, 255, 255},
     .borderColour = Desktop},
    {.id = ElementId::CloseFrame,
     .name = "Shape3",
     .kind = Kind::Shape,
     .container = ElementId::TitleStrip,
     .order = 3,
     .box = {4440, 0, 255, 255},
     .borderColour = Desktop},
    {.id = ElementId::MinimiseFrameBack,
     .name = "Shape2",
     .kind = Kind::Shape,
     .container = ElementId::TitleStrip,
     .order = 4,
     .box = {4080, 0, 255, 255},
     .borderColour = Desktop},
    {.id = ElementId::CloseButton,
     .name = "Image2",
     .kind = Kind::Image,
     .container = ElementId::TitleStrip,
     .order = 5,
     .box = {4440, 0, 255, 255},
     .picture = ResourceId::ClosePicture,
     .cursor = CursorKind::Hand,
     .tabIndex = 9,
     .tabStop = true},
    {.id = ElementId::MinimiseButton,
     .name = "Image1",
     .kind = Kind::Image,
     .container = ElementId::TitleStrip,
     .order = 6,
     .box = {4080, 0, 255, 255},
     .picture = ResourceId::MinimisePicture,
     .cursor = CursorKind::Hand,
     .tabIndex = 8,
     .tabStop = true},
    {.id = ElementId::TitleText,
     .name = "Label2",
     .kind = Kind::Label,
     .container = ElementId::TitleStrip,
     .order = 7,
     .box = {360, 60, 1335, 255},
     .foreColour = MenuText,
     .font = FontSpec{.face = "宋体-PUA", .points = 10.5, .weight = 400, .charset = Gb2312},
     .caption = "澜岫时间校对器",
     .tabIndex = 5},
    {.id = ElementId::HourField,
     .name = "Th",
     .kind = Kind::TextField,
     .container = ElementId::Window,
     .order = 1,
     .box = {1560, 720, 615, 495},
     .caption = "时",
     .visible = false,
     .tabIndex = 3},
    {.id = ElementId::MinuteField,
     .name = "Tm",
     .kind = Kind::TextField,
     .container = ElementId::Window,
     .order = 2,
     .box = {2160, 720, 615, 495},
     .caption = "分",
     .visible = false,
     .tabIndex = 2},
    {.id = ElementId::SecondField,
     .name = "Ts",
     .kind = Kind::TextField,
     .container = ElementId::Window,
     .order = 3,
     .box = {2760, 720, 615, 495},
     .caption = "秒",
     .visible = false,
     .tabIndex = 1},
    {.id = ElementId::ClockTimer,
     .name = "Timer1",
     .kind = Kind::Timer,
     .container = ElementId::Window,
     .order = 4,
     .intervalMs = 1000,
     .enabled = false},
    {.id = ElementId::CalibrateButton,
     .name = "Image3",
     .kind = Kind::Image,
     .container = ElementId::Window,
     .order = 5,
     .box = {4080, 420, 600, 600},
     .picture = ResourceId::CalibratePicture,
     .cursor = CursorKind::Hand,
     .tabIndex = 6,
     .tabStop = true},
    {.id = ElementId::ClockFrame,
     .name = "Shape1",
     .kind = Kind::Shape,
     .container = ElementId::Window,
     .order = 6,
     .box = {0, 360, 4875, 735},
     .borderColour = WindowText},
    {.id = ElementId::DisplayLine,
     .name = "Label1",
     .kind = Kind::Label,
     .container = ElementId::Window,
     .order = 7,
     .box = {480, 480, 3015, 615},
     .foreColour = WindowText,
     .font = FontSpec{.face = "新宋体", .points = 12, .weight = 400, .charset = Gb2312},
     .caption = "time",
     .tabIndex = 0},
}};

// Runs at compile time for the static_assert below, so that get can index Table by id without a
// search. It catches a swapped entry and also one left out: the array's length is fixed, so
// missing entries become default ones at the end with the id Window, which fits place 0 only.
constexpr bool inIdOrder() {
  for (std::size_t i = 0; i < Table.size(); ++i) {
    if (Table[i].id != static_cast<ElementId>(i))
      return false;
  }
  return true;
}
static_assert(inIdOrder(), "the table lists the elements in the order of ElementId");

// Lists derived from Table once and then kept. The form spec is built from the timers, labels and
// accessible entries; the tool tips stay outside it and are handed out by toolTips().
struct HostTables {
  std::vector<TimerSpec> timers;
  std::vector<LabelSpec> labels;
  std::vector<AccessibleSpec> accessible;
  std::vector<ToolTipSpec> toolTips;
  FormSpec form;
};

// What a screen reader is told an element is: the display line first, then the keyboard's
// stops in their order. The frames, pictures behind and hidden fields mean nothing to a person.
std::vector<AccessibleSpec> accessibleTable() {
  std::vector<AccessibleSpec> result;
  // The display line is added by hand because it is no tab stop, so focusOrder does not hold it.
  // Its 480, 480, 3015 and 615 twips, at 15 to the pixel, give the box {32, 32, 201, 41}.
  result.push_back({.element = ElementId::DisplayLine,
                    .role = AccessibleRole::Label,
                    .name = {},
                    .address = {},
                    .action = {},
                    .box = boxInWindow(get(ElementId::DisplayLine))});
  for (const Element* element : focusOrder()) {
    // Push button and press action are the starting values, since three of the four stops are
    // buttons; the switch fills in the names and changes the role and action for the link.
    AccessibleSpec spec{.element = element->id,
                        .role = AccessibleRole::PushButton,
                        .name = {},
                        .address = {},
                        .action = texts::PressAction,
                        .box = boxInWindow(*element)};
    switch (element->id) {
    case ElementId::CalibrateButton:
      spec.name = texts::CalibrateButtonName;
      break;
    case ElementId::MinimiseButton:
      spec.name = texts::MinimiseButtonName;
      break;
    case ElementId::CloseButton:
      spec.name = texts::CloseButtonName;
      break;
    case ElementId::HomePageLink:
      // The link's spoken name is its caption, so it follows the table, while the buttons are
      // pictures without captions and take their names from the texts.
      spec.role = AccessibleRole::Link;
      spec.name = element->caption;
      spec.address = settings::HomePageAddress;
      spec.action = texts::JumpAction;
      break;
    // A new tab stop without a case of its own ends up here as a push button with an empty name.
    default:
      break;
    }
    result.push_back(spec);
  }
  return result;
}

HostTables makeHostTables() {
  HostTables tables;
  for (const Element& element : Table) {
    if (element.kind == Kind::Timer)
      tables.timers.push_back({element.id, element.intervalMs, element.enabled});
    else if (element.kind == Kind::Label)
      tables.labels.push_back({element.id, element.caption, boxInWindow(element)});
  }
  tables.accessible = accessibleTable();
  // The buttons and the link say what a click does.
  for (const auto& [id, text] : {std::pair{ElementId::CalibrateButton, texts::CalibrateTip},
                                 std::pair{ElementId::MinimiseButton, texts::MinimiseTip},
                                 std::pair{ElementId::CloseButton, texts::CloseTip},
                                 std::pair{ElementId::HomePageLink, texts::HomePageTip}})
    tables.toolTips.push_back({id, text, boxInWindow(get(id))});
  // The display line's tip is its description, which the core keeps up to date.
  tables.toolTips.push_back({ElementId::DisplayLine, {}, boxInWindow(get(ElementId::DisplayLine))});
  const PixelRect client = innerArea(Table.front());
  tables.form = {Table.front().caption, client.width,  client.height,
                 tables.timers,         tables.labels, tables.accessible};
  return tables;
}

} // namespace

std::span<const Element> elements() {
  return Table;
}

const Element& form() {
  return Table.front();
}

// Constant-time lookup by place, resting on the static_assert above. The index is not
// range-checked, so id has to be one of the table's elements.
const Element& get(ElementId id) {
  return Table[static_cast<std::size_t>(id)];
}

// The first call builds the tables and later ones return the same object, so references and spans
// taken from it stay valid until statics are destroyed at exit. C++ lets only one thread do the
// initialising.
const HostTables& hostTables() {
  static const HostTables tables = makeHostTables();
  return tables;
}

const FormSpec& formSpec() {
  return hostTables().form;
}

std::span<const ToolTipSpec> toolTips() {
  return hostTables().toolTips;
}

// Built on the first call from the visible tab stops; the pointers lead into Table, which lives as
// long as the program. The result is Image3 (6), Label3 (7), Image1 (8) and Image2 (9), though the
// table lists them in another order.
std::span<const Element* const> focusOrder() {
  static const std::vector<const Element*> order = [] {
    std::vector<const Element*> stops;
    for (const Element& element : Table) {
      if (element.tabStop && element.visible)
        stops.push_back(&element);
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Element* a, const Element* b) { return a->tabIndex < b->tabIndex; });
    return stops;
  }();
  return order;
}

// Unlike focusOrder this makes a new vector on each call; it is empty for an element that holds
// nothing.
std::vector<const Element*> children(ElementId container) {
  std::vector<const Element*> result;
  for (const auto& element : Table) {
    // The window's container field keeps its default, Window, so without the kind test the form
    // would be listed as its own child.
    if (element.kind != Kind::Form && element.container == container)
      result.push_back(&element);
  }
  // The table is written in list order already; keep it so even if an entry moves.
  std::stable_sort(result.begin(), result.end(),
                   [](const Element* a, const Element* b) { return a->order < b->order; });
  return result;
}

// This and boxInWindow call each other, climbing one container at a time until the form ends the
// chain. That is why the form is answered from its size alone, at 0, 0, without asking for its box
// in the window.
PixelRect innerArea(const Element& container) {
  if (container.kind == Kind::Form)
    return {0, 0, container.box.pixels().width, container.box.pixels().height};
  // The title strip is 325 x 25 px at 0, 0; its single border takes one pixel from each side,
  // leaving {1, 1, 323, 23}.
  PixelRect box = boxInWindow(container);
  if (container.border == BorderStyle::Single)
    box = {box.x + 1, box.y + 1, box.width - 2, box.height - 2};
  return box;
}

// Adds the element's offset to its container's inner origin, so a border shifts the contents.
// Label3 lies at 3600, 60 twips, or 240, 4 px, in a strip whose inner area starts at 1, 1, and so
// lands at {241, 5, 25, 17}. Nothing is cut off at the container's edge here; painting does its
// own clipping.
PixelRect boxInWindow(const Element& element) {
  if (element.kind == Kind::Form)
    return innerArea(element);
  const PixelRect origin = innerArea(get(element.container));
  const PixelRect box = element.box.pixels();
  return {origin.x + box.x, origin.y + box.y, box.width, box.height};
}

// An element's own font wins: Label2 has its 10.5-point face, while Label3 falls through to the
// window's 9-point one. The Window entry must therefore keep its font set, because that optional
// is read without a test.
const FontSpec& fontOf(const Element& element) {
  if (element.font)
    return *element.font;
  return *form().font;
}

} // namespace xiaoshi::layout
