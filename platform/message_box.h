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
};

} // namespace xiaoshi
