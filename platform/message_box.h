// Modal message boxes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

class MessageBox {
public:
  virtual ~MessageBox() = default;

  // Modal; returns once closed. Buttons 0 is one OK button. Without a title the
  // box carries the application's title.
  virtual Status show(std::string_view prompt, int buttons,
                      std::optional<std::string_view> title) = 0;
};

} // namespace xiaoshi
