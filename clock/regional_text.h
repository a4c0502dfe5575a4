// Text to date and to number, as the regional settings of a Simplified Chinese system read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/date_time.h"
#include "platform/result.h"

namespace xiaoshi {

// The white space the runtime's conversions skip around a number or a date.
inline constexpr std::string_view WhiteSpace = " \t\n\v\f\r";

// Y-M-D, Y/M/D, Y.M.D or Y年M月D日 (a year of two or four digits), white space,
// then H:M:S or H:M, on the 24-hour clock or with 上午/下午 or AM/PM before or
// after it. White space may come before and after. The calendar is checked;
// anything else is a TypeMismatch.
Result<DateTime> textToDate(std::string_view text);

// How a served date was written, so that a later date can be written alike.
struct DateForm {
  char separator = '-'; // '-', '/', '.', or 0 for Y年M月D日
  bool twoDigitYear = false;
  bool padMonth = true; // a leading zero below 10
  bool padDay = true;
  // The white space around the date, kept as served.
  std::string before;
  std::string after;
};

// A date alone, in one of the forms textToDate reads, and how it was written.
std::optional<std::pair<DateTime, DateForm>> readDate(std::string_view text);
// The date in that form; a two-digit year only where it reads back the same.
std::string writeDate(const DateForm& form, const DateTime& date);

// A decimal number, with optional white space around it; anything else is a TypeMismatch.
Result<double> textToNumber(std::string_view text);

// The text without any of the given characters at either end.
std::string_view trimmed(std::string_view text, std::string_view characters);

// The shortest decimal text of a number: whole numbers as plain digits.
std::string numberToText(double value);

} // namespace xiaoshi
