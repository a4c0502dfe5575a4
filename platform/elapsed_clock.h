// A monotonic source of elapsed time that keeps counting through suspend.
#pragma once

#include <chrono>

namespace xiaoshi {

class ElapsedClock {
public:
  virtual ~ElapsedClock() = default;
  virtual std::chrono::nanoseconds now() const = 0;
};

} // namespace xiaoshi
