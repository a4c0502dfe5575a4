// Which day the time answer belongs to.
#include "clock/answer_day.h"

#include <algorithm>
#include <chrono>

namespace xiaoshi {

std::optional<int> AnswerDays::only() const {
  if (dayBefore + sameDay + dayAfter != 1)
    return std::nullopt;
  return dayBefore ? -1 : dayAfter ? 1 : 0;
}

std::array<std::optional<int>, 3> AnswerDays::each() const {
  return {dayBefore ? std::optional<int>(-1) : std::nullopt,
          sameDay ? std::optional<int>(0) : std::nullopt,
          dayAfter ? std::optional<int>(1) : std::nullopt};
}

AnswerDays possibleDays(const RequestTimes& date, const RequestTimes& time,
                        const TimeOfDay& served) {
  using namespace std::chrono;
  using std::chrono::nanoseconds;
  constexpr nanoseconds Day = days(1);
  // How much later the time was read than the date: at least from the date's
  // answer to the time's request, at most from the date's request to the
  // time's answer. An answer in before its request is taken as an instant.
  const nanoseconds dateRead[2] = {std::min(date.sent, date.answered), date.answered};
  const nanoseconds timeRead[2] = {std::min(time.sent, time.answered), time.answered};
  const nanoseconds leastGap = timeRead[0] - dateRead[1];
  const nanoseconds mostGap = timeRead[1] - dateRead[0];
  const nanoseconds shown = sinceMidnight(served);
  // With the time's instant on day D + k, the date's reading fell (served + f
  // - gap + k days) into day D, for some f in [0, 1 s) and gap between the
  // bounds: possible when that range meets [0, 1 day).
  auto possible = [&](int k) {
    const nanoseconds at = shown + k * Day;
    return at - mostGap < Day && at + seconds(1) - leastGap > nanoseconds::zero();
  };
  return AnswerDays{possible(-1), possible(0), possible(1)};
}

} // namespace xiaoshi
