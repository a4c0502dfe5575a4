// The window's elements by role: the names the core and every host use for them.
#pragma once

#include <cstdint>
#include <string_view>

namespace xiaoshi {

// One entry per element of the window's layout table (window/layout.cpp),
// which also gives each its name in the window's design.
enum class ElementId : std::uint8_t {
  Window,             // the frameless window itself
  TitleStrip,         // the strip along the top that drags the window
  DragTimer,          // follows the pointer while the strip is held
  HomePageLink,       // "推荐", opens the home page
  MinimiseFrameFront, // the outline over the minimise button, in front
  CloseFrame,         // the outline over the close button
  MinimiseFrameBack,  // the outline over the minimise button, behind
  CloseButton,        // ends the program
  MinimiseButton,     // hides the window into the tray
  TitleText,          // the program's name on the strip
  HourField,          // the clock's hidden hour, minute and second
  MinuteField,
  SecondField,
  ClockTimer,      // counts the display clock on each second
  CalibrateButton, // fetches the time and sets the system clock
  ClockFrame,      // the outline around the display area
  DisplayLine,     // "北京时间：" and the date and time
};

inline constexpr int ElementCount = static_cast<int>(ElementId::DisplayLine) + 1;

// The role's name, for logs and test output.
constexpr std::string_view roleName(ElementId id) {
  switch (id) {
  case ElementId::Window:
    return "Window";
  case ElementId::TitleStrip:
    return "TitleStrip";
  case ElementId::DragTimer:
    return "DragTimer";
  case ElementId::HomePageLink:
    return "HomePageLink";
  case ElementId::MinimiseFrameFront:
    return "MinimiseFrameFront";
  case ElementId::CloseFrame:
    return "CloseFrame";
  case ElementId::MinimiseFrameBack:
    return "MinimiseFrameBack";
  case ElementId::CloseButton:
    return "CloseButton";
  case ElementId::MinimiseButton:
    return "MinimiseButton";
  case ElementId::TitleText:
    return "TitleText";
  case ElementId::HourField:
    return "HourField";
  case ElementId::MinuteField:
    return "MinuteField";
  case ElementId::SecondField:
    return "SecondField";
  case ElementId::ClockTimer:
    return "ClockTimer";
  case ElementId::CalibrateButton:
    return "CalibrateButton";
  case ElementId::ClockFrame:
    return "ClockFrame";
  case ElementId::DisplayLine:
    return "DisplayLine";
  }
  return "?";
}

} // namespace xiaoshi
