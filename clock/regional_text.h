// Text to date and to number, as the regional settings of a Simplified Chinese system read them.
#pragma once

#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/result.h"

namespace xiaoshi {

// Y-M-D, Y/M/D, Y.M.D or Y年M月D日, one or more blanks, then H:M:S or H:M.
// The calendar is checked; anything else is a TypeMismatch.
Result<DateTime> textToDate(std::string_view text);

// A decimal number, with optional blanks around it; anything else is a TypeMismatch.
Result<double> textToNumber(std::string_view text);

// The text without any of the given characters at either end.
std::string_view trimmed(std::string_view text, std::string_view characters);

// The shortest decimal text of a number: whole numbers as plain digits.
std::string numberToText(double value);

} // namespace xiaoshi
