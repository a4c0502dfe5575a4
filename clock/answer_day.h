// Which day the time answer belongs to, when the date was asked first and the time second.
#pragma once

#include <array>
#include <optional>

#include "clock/calendar.h"
#include "platform/http.h"

namespace xiaoshi {

// The served date D was the service's day when it read its clock, somewhere
// within the date's exchange; the served time was its time of day somewhere
// within the time's exchange. The time's instant is then on D, on the day
// after (a midnight fell between the two readings) or, only when the elapsed
// clock misbehaved, the day before. Each says whether the exchanges leave it
// possible.
struct AnswerDays {
  bool dayBefore = false;
  bool sameDay = false;
  bool dayAfter = false;

  // The one possible day, in days from D; none when several are possible (or none is).
  std::optional<int> only() const;
  // The possible days, in days from D.
  std::array<std::optional<int>, 3> each() const;
};

AnswerDays possibleDays(const RequestTimes& date, const RequestTimes& time,
                        const TimeOfDay& served);

} // namespace xiaoshi
