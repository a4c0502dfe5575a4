// The display clock's three field texts, stepped on local copies.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace xiaoshi {

// The texts of Th, Tm and Ts.
struct ClockTexts {
  std::string hour;
  std::string minute;
  std::string second;

  friend bool operator==(const ClockTexts&, const ClockTexts&) = default;
};

// One second forward, exactly as the tick's steps 1 to 5 do it on the fields:
// each value read anew from its text, carries only on equality with 60 and 24,
// a leading zero only below 10. On an error the texts hold what was written
// before the failing step.
Status stepClockTexts(ClockTexts& texts);

// `seconds` steps at once. Gives the same texts and the same error as calling
// stepClockTexts that many times, but jumps over runs that hold no carry, so a
// week of missed ticks costs a handful of steps rather than 604800.
Status advanceClockTexts(ClockTexts& texts, std::int64_t seconds);

} // namespace xiaoshi
