// The display clock's three fields and the one rule that counts them on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace xiaoshi {

// The hour, minute and second field texts, as fetched and as counted on.
struct ClockFields {
  std::string hour;
  std::string minute;
  std::string second;

  friend bool operator==(const ClockFields&, const ClockFields&) = default;
};

// One second forward: each value read anew from its text after every write
// before it, carries only on equality with 60 and 24, a leading zero only
// below 10. On an error the fields hold what was written before the failing step.
Status stepClockFields(ClockFields& fields);

// `seconds` steps at once. Gives the same fields and the same error as calling
// stepClockFields that many times, but jumps over runs that hold no carry, so
// a week of missed ticks costs a handful of steps rather than 604800.
Status advanceClockFields(ClockFields& fields, std::int64_t seconds);

// "hour:minute:second", as the display line and the confirmation show it.
std::string joined(const ClockFields& fields);

} // namespace xiaoshi
