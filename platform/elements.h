// What the core asks of the window's elements: a label's caption and a timer's state.
#pragma once

#include "platform/element_id.h"
#include "platform/result.h"

namespace xiaoshi {

class Elements {
public:
  virtual ~Elements() = default;

  // The label shows the caption from now on.
  virtual Status setCaption(ElementId label, std::string_view caption) = 0;
  // While a timer is on, its tick runs once per interval, also while the window is hidden.
  virtual Status setTimerEnabled(ElementId timer, bool enabled) = 0;
};

} // namespace xiaoshi
