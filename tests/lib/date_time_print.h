// Dates in failure messages as people write them.
#pragma once

#include <cstdio>
#include <ostream>

#include "platform/date_time.h"

namespace xiaoshi {

inline void PrintTo(const DateTime& when, std::ostream* out) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  *out << text;
}

} // namespace xiaoshi
