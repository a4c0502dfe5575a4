// The window's elements, found by the names of the layout.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

class Elements {
public:
  virtual ~Elements() = default;

  // A text field's text; a read gives the text last set.
  virtual Result<std::string> text(std::string_view field) const = 0;
  virtual Status setText(std::string_view field, std::string_view text) = 0;

  // A label's caption; the label shows it.
  virtual Status setCaption(std::string_view label, std::string_view caption) = 0;

  // While a timer is on, its tick runs once per interval, also while the window is hidden.
  virtual Status setTimerEnabled(std::string_view timer, bool enabled) = 0;
  virtual Status setTimerInterval(std::string_view timer, std::chrono::milliseconds interval) = 0;
};

} // namespace xiaoshi
