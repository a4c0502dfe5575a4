// Modal message boxes.
#pragma once

#include <optional>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

class MessageBox {
public:
  virtual ~MessageBox() = default;

  // Modal, with one OK button; returns once closed. Without a title the box
  // carries the application's title.
  virtual Status show(std::string_view prompt, std::optional<std::string_view> title) = 0;
  // Modal, with two buttons, `yes` the default and `no` the one Escape and the
  // close button give; true once `yes` was chosen.
  virtual Result<bool> ask(std::string_view prompt, std::string_view title, std::string_view yes,
                           std::string_view no) = 0;
};

} // namespace xiaoshi
