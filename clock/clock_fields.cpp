// The display clock's fields: the one-second step and the bulk catch-up.
#include "clock/clock_fields.h"

#include <cmath>
#include <optional>

#include "clock/regional_text.h"

namespace xiaoshi {

namespace {

// The text a step writes for a value: its shortest text, with a "0" in front below 10.
std::string stepText(double value) {
  std::string text = numberToText(value);
  return value < 10 ? "0" + text : text;
}

std::string stepText(std::int64_t value) {
  return stepText(static_cast<double>(value));
}

bool isWhole(double value) {
  return std::floor(value) == value;
}

// A field that wraps: a whole number from 0 below its radix.
bool wraps(double value, int radix) {
  return isWhole(value) && value >= 0 && value < radix;
}

// A field past its radix or with a fraction never equals its radix again, and
// stays at or above 0: it only ever counts up.
bool neverWraps(double value, int radix) {
  return value >= 0 && (!isWhole(value) || value > radix);
}

// The value after adding 1 `count` times, when that can be told at once: the
// sum is exact (so every partial sum was too, being no wider), or the value is
// too large for 1 to change it. Either way no partial sum is a whole radix.
std::optional<double> countedOn(double value, std::int64_t count) {
  if (value + 1 == value)
    return value;
  const auto added = static_cast<double>(count);
  if (added >= 9007199254740992.0) // 2^53: the count itself would be rounded
    return std::nullopt;
  // A whole value passes odd sums on the way, and past 2^53 those round even
  // when the last sum is exact; a fraction's sums all need its last bit, so
  // for them the last sum speaks for every one.
  if (isWhole(value) && value > 9007199254740992.0 - added)
    return std::nullopt;
  // Two-sum: the rounding error of value + added, which is 0 exactly when the sum is exact.
  const double sum = value + added;
  const double addedPart = sum - value;
  const double error = (value - (sum - addedPart)) + (added - addedPart);
  if (error != 0)
    return std::nullopt;
  return sum;
}

// One field counted on by one: its value plus one, then a leading "0" when
// the new value is below 10, each value read anew from the text.
Status countOn(std::string& field) {
  const double value = XIAOSHI_TRY(textToNumber(field));
  field = numberToText(value + 1);
  const double counted = XIAOSHI_TRY(textToNumber(field));
  if (counted < 10)
    field = "0" + field;
  return {};
}

} // namespace

Status stepClockFields(ClockFields& fields) {
  XIAOSHI_TRY(countOn(fields.second));
  const double second = XIAOSHI_TRY(textToNumber(fields.second));
  if (second == 60) {
    fields.second = "00";
    XIAOSHI_TRY(countOn(fields.minute));
  }
  // On every step, not only after a carry.
  const double minute = XIAOSHI_TRY(textToNumber(fields.minute));
  if (minute == 60) {
    fields.minute = "00";
    XIAOSHI_TRY(countOn(fields.hour));
  }
  const double hour = XIAOSHI_TRY(textToNumber(fields.hour));
  if (hour == 24)
    fields.hour = "00";
  return {};
}

namespace {

// The real step a carry needs, after a jump that held none: gives the seconds still left.
Result<std::int64_t> carryStep(ClockFields& fields, std::int64_t left) {
  XIAOSHI_TRY(stepClockFields(fields));
  return left - 1;
}

// Jumps over `skipped` steps that hold no carry, which leave the second at 59
// and, once they pass the minute's carry, the minute at 59 too; then the real
// step that carries. Gives the seconds still left.
Result<std::int64_t> skipToCarry(ClockFields& fields, std::int64_t skipped,
                                 std::int64_t toMinuteCarry, std::int64_t left) {
  if (skipped >= 1)
    fields.second = "59";
  if (skipped >= toMinuteCarry)
    fields.minute = "59";
  return carryStep(fields, left - skipped);
}

// A second that is no whole number below 60 counts on alone: at once when it
// never reaches 60 exactly, or else one by one up to the step that reaches 60,
// which is a real one. Gives the seconds still left.
Result<std::int64_t> countOddSecond(ClockFields& fields, double second, std::int64_t left) {
  if (neverWraps(second, 60)) {
    if (const auto value = countedOn(second, left)) {
      fields.second = stepText(*value);
      return 0;
    }
  }
  double value = second;
  for (; left > 0; --left) {
    const double next = value + 1;
    if (next == 60)
      break;
    value = next;
  }
  fields.second = stepText(value);
  if (left == 0)
    return 0;
  return carryStep(fields, left); // the step that reaches 60
}

// A plain second and minute, past the minute's carry: the minute and second
// follow the time within the hour; the hour's carry is worked out at once for a
// plain hour or one that never reaches 24, and any other hour gets the real
// step into it. Gives the seconds still left.
Result<std::int64_t> countPlainMinute(ClockFields& fields, std::int64_t second, std::int64_t minute,
                                      double h, std::int64_t left) {
  const std::int64_t toMinuteCarry = 60 - second;
  const std::int64_t toHourCarry = (59 - minute) * 60 + toMinuteCarry;
  if (left < toHourCarry) {
    const std::int64_t total = minute * 60 + second + left;
    fields.minute = stepText(total / 60);
    fields.second = stepText(total % 60);
    return 0;
  }
  if (wraps(h, 24)) {
    // A plain clock: the texts follow the time of day.
    const auto hour = static_cast<std::int64_t>(h);
    const std::int64_t total = (hour * 3600 + minute * 60 + second + left % 86400) % 86400;
    fields.hour = stepText(total / 3600);
    fields.minute = stepText(total / 60 % 60);
    fields.second = stepText(total % 60);
    return 0;
  }
  const std::int64_t hours = left / 3600 + (minute * 60 + second + left % 3600) / 3600;
  if (neverWraps(h, 24)) {
    if (const auto value = countedOn(h, hours)) {
      const std::int64_t rest = (minute * 60 + second + left % 3600) % 3600;
      fields.hour = stepText(*value);
      fields.minute = stepText(rest / 60);
      fields.second = stepText(rest % 60);
      return 0;
    }
  }
  // Some other hour: go to 59:59 and let a real step carry into it.
  return skipToCarry(fields, toHourCarry - 1, toMinuteCarry, left);
}

// A plain second and a minute that is no whole number below 60, past the
// minute's carry: a minute that never reaches 60 takes every carry at once,
// any other gets the real step into it. Gives the seconds still left.
Result<std::int64_t> countOddMinute(ClockFields& fields, std::int64_t second, double m,
                                    std::int64_t left) {
  const std::int64_t toMinuteCarry = 60 - second;
  const std::int64_t carries = left / 60 + (second + left % 60) / 60;
  if (neverWraps(m, 60)) {
    // A minute past 60 or with a fraction absorbs every carry; the hour never moves.
    if (const auto value = countedOn(m, carries)) {
      fields.minute = stepText(*value);
      fields.second = stepText((second + left % 60) % 60);
      return 0;
    }
  }
  // Some other minute: go to second 59 and let a real step carry into it.
  return skipToCarry(fields, toMinuteCarry - 1, toMinuteCarry, left);
}

// A plain second: before the minute's carry only the second moves; past it the
// minute decides. Gives the seconds still left.
Result<std::int64_t> countPlainSecond(ClockFields& fields, std::int64_t second, double m, double h,
                                      std::int64_t left) {
  if (left < 60 - second) {
    fields.second = stepText(second + left);
    return 0;
  }
  if (wraps(m, 60))
    return countPlainMinute(fields, second, static_cast<std::int64_t>(m), h, left);
  return countOddMinute(fields, second, m, left);
}

} // namespace

// After one real step every field reads as a number, the minute is not 60 and
// the hour not 24, and the second's text is what a step writes for its value.
// From there a run of steps without a carry only rewrites the second, and a
// field that a carry touched holds what a step writes for its value; the jumps
// above rely on exactly that. Whatever they cannot prove is left to real steps.
Status advanceClockFields(ClockFields& fields, std::int64_t seconds) {
  if (seconds <= 0)
    return {};
  XIAOSHI_TRY(stepClockFields(fields));
  std::int64_t left = seconds - 1;
  while (left > 0) {
    // Every field reads as a number after a good step.
    const double s = XIAOSHI_TRY(textToNumber(fields.second));
    const double m = XIAOSHI_TRY(textToNumber(fields.minute));
    const double h = XIAOSHI_TRY(textToNumber(fields.hour));
    if (wraps(s, 60))
      left = XIAOSHI_TRY(countPlainSecond(fields, static_cast<std::int64_t>(s), m, h, left));
    else
      left = XIAOSHI_TRY(countOddSecond(fields, s, left));
  }
  return {};
}

std::string joined(const ClockFields& fields) {
  return fields.hour + ":" + fields.minute + ":" + fields.second;
}

} // namespace xiaoshi
