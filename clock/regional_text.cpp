// Text to date and text to number, as a Simplified Chinese system reads them.
#include "clock/regional_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

namespace xiaoshi {

std::string_view trimmed(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

namespace {

// Up to 15 digits is below 2^53, so the integer read is the double read exactly.
constexpr std::size_t ExactDigits = 15;
// Below this a whole number's plain digits are never longer than its exponent form, so
// they are its shortest text; from 100000 on "1e+05" is shorter.
constexpr double PlainDigitsBelow = 100000;

// The clock's fields are short whole numbers: read and written as integers, they keep the
// floating-point code of the standard library out of every tick. Same results exactly.
std::optional<double> wholeNumber(std::string_view digits) {
  const bool negative = !digits.empty() && digits.front() == '-';
  const std::string_view rest = negative ? digits.substr(1) : digits;
  if (rest.empty() || rest.size() > ExactDigits ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // "-0" reads as negative zero, as the floating-point read has it.
  return negative ? -static_cast<double>(value) : static_cast<double>(value);
}

} // namespace

Result<double> textToNumber(std::string_view text) {
  std::string_view digits = trimmed(text, WhiteSpace);
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
  if (const auto whole = wholeNumber(digits))
    return *whole;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::general);
  if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size())
    return makeError(ErrorKind::TypeMismatch, "not a number");
  if (ec == std::errc::result_out_of_range || !std::isfinite(value))
    return makeError(ErrorKind::Overflow, "number out of range");
  return value;
}

std::string numberToText(double value) {
  char buffer[32];
  // Negative zero is written "-0", which the integer would lose.
  const bool plainWhole = std::trunc(value) == value && std::abs(value) < PlainDigitsBelow &&
                          !(value == 0 && std::signbit(value));
  const auto [end, ec] =
      plainWhole ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value))
                 : std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec; // 32 characters hold the shortest form of every double
  return std::string(buffer, end);
}

namespace {

// Reads `minDigits` to `maxDigits` ASCII digits from the front of the text.
std::optional<int> takeNumber(std::string_view& text, std::size_t minDigits,
                              std::size_t maxDigits) {
  std::size_t length = 0;
  while (length < text.size() && length < maxDigits && text[length] >= '0' && text[length] <= '9')
    ++length;
  if (length < minDigits)
    return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + length, value);
  text.remove_prefix(length);
  return value;
}

bool takeText(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected))
    return false;
  text.remove_prefix(expected.size());
  return true;
}

// Two digits are a year between 1930 and 2029, as the runtime's window reads them.
std::optional<int> takeYear(std::string_view& text) {
  const std::size_t before = text.size();
  const auto year = takeNumber(text, 2, 4);
  const std::size_t digits = before - text.size();
  if (!year || digits == 3)
    return std::nullopt;
  if (digits == 2)
    return *year < 30 ? 2000 + *year : 1900 + *year;
  return year;
}

// A month or a day as written: its value and how many digits it had.
struct DateField {
  int value = 0;
  std::size_t digits = 0;
};

std::optional<DateField> takeDateField(std::string_view& text) {
  const std::size_t before = text.size();
  const auto value = takeNumber(text, 1, 2);
  if (!value)
    return std::nullopt;
  return DateField{*value, before - text.size()};
}

// What follows the year: 年M月D日, or -M-D, /M/D or .M.D with one separator.
struct MonthDay {
  DateField month;
  DateField day;
  char separator = 0; // 0 for 年月日
};

std::optional<MonthDay> takeMonthDay(std::string_view& text) {
  if (takeText(text, "年")) {
    const auto month = takeDateField(text);
    if (!month || !takeText(text, "月"))
      return std::nullopt;
    const auto day = takeDateField(text);
    if (!day || !takeText(text, "日"))
      return std::nullopt;
    return MonthDay{*month, *day, 0};
  }
  if (text.empty() || (text.front() != '-' && text.front() != '/' && text.front() != '.'))
    return std::nullopt;
  const char separator = text.front();
  text.remove_prefix(1);
  const auto month = takeDateField(text);
  if (!month || text.empty() || text.front() != separator)
    return std::nullopt;
  text.remove_prefix(1);
  const auto day = takeDateField(text);
  if (!day)
    return std::nullopt;
  return MonthDay{*month, *day, separator};
}

// How a date of these fields was written: its separator, its year's digits and its padding.
void describeForm(const MonthDay& date, bool twoDigitYear, DateForm& form) {
  form.separator = date.separator;
  form.twoDigitYear = twoDigitYear;
  // A one-digit field shows the service writes no leading zeros, a leading
  // zero that it does; two digits of 10 or more say nothing, and follow the other.
  const auto padded = [](const DateField& field) -> std::optional<bool> {
    if (field.digits == 1)
      return false;
    if (field.value < 10)
      return true;
    return std::nullopt;
  };
  const auto monthPadded = padded(date.month);
  const auto dayPadded = padded(date.day);
  // With no sign either way, dashes and dots pad as dates in digits mostly do,
  // and 年月日 does not, as written Chinese dates mostly do not.
  const bool usual = date.separator != 0;
  form.padMonth = monthPadded.value_or(dayPadded.value_or(usual));
  form.padDay = dayPadded.value_or(monthPadded.value_or(usual));
}

// Y-M-D, Y/M/D, Y.M.D or Y年M月D日; how it was written goes to `form`.
bool takeDate(std::string_view& text, DateTime& when, DateForm* form = nullptr) {
  const std::size_t yearStart = text.size();
  const auto year = takeYear(text);
  if (!year)
    return false;
  const bool twoDigitYear = yearStart - text.size() == 2;
  const auto monthDay = takeMonthDay(text);
  if (!monthDay)
    return false;
  const int month = monthDay->month.value;
  const int day = monthDay->day.value;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (*year < 1 || !date.ok())
    return false;
  when.year = *year;
  when.month = month;
  when.day = day;
  if (form)
    describeForm(*monthDay, twoDigitYear, *form);
  return true;
}

// How many characters of white space the text starts with; they are taken.
std::size_t takeWhiteSpace(std::string_view& text) {
  const std::size_t length = std::min(text.find_first_not_of(WhiteSpace), text.size());
  text.remove_prefix(length);
  return length;
}

enum class HalfDay { None, Morning, Afternoon };

// 上午/下午, or AM/PM in either case.
HalfDay takeHalfDay(std::string_view& text) {
  if (takeText(text, "上午"))
    return HalfDay::Morning;
  if (takeText(text, "下午"))
    return HalfDay::Afternoon;
  if (text.size() < 2 || (text[1] != 'M' && text[1] != 'm'))
    return HalfDay::None;
  const char first = text[0];
  const HalfDay half = first == 'A' || first == 'a'   ? HalfDay::Morning
                       : first == 'P' || first == 'p' ? HalfDay::Afternoon
                                                      : HalfDay::None;
  if (half != HalfDay::None)
    text.remove_prefix(2);
  return half;
}

// H:M:S or H:M, on the 24-hour clock or with one half-day mark before or after
// it; white space between the mark and the time is optional.
bool takeTime(std::string_view& text, DateTime& when) {
  HalfDay half = takeHalfDay(text);
  if (half != HalfDay::None)
    takeWhiteSpace(text);
  auto hour = takeNumber(text, 1, 2);
  if (!hour || !takeText(text, ":"))
    return false;
  auto minute = takeNumber(text, 1, 2);
  if (!minute)
    return false;
  std::optional<int> second = 0;
  if (takeText(text, ":")) {
    second = takeNumber(text, 1, 2);
    if (!second)
      return false;
  }
  if (half == HalfDay::None) {
    std::string_view rest = text;
    takeWhiteSpace(rest);
    half = takeHalfDay(rest);
    if (half != HalfDay::None)
      text = rest;
  }
  if (half != HalfDay::None) {
    // 12 AM is midnight and 12 PM noon; hours outside 1 to 12 have no half-day.
    if (*hour < 1 || *hour > 12)
      return false;
    *hour = *hour % 12 + (half == HalfDay::Afternoon ? 12 : 0);
  }
  if (*hour > 23 || *minute > 59 || *second > 59)
    return false;
  when.hour = *hour;
  when.minute = *minute;
  when.second = *second;
  return true;
}

} // namespace

Result<DateTime> textToDate(std::string_view text) {
  std::string_view rest = trimmed(text, WhiteSpace);
  DateTime when;
  if (!takeDate(rest, when))
    return makeError(ErrorKind::TypeMismatch, "not a date");
  // A date alone is that day at midnight, as the regional conversion reads it.
  if (rest.empty())
    return when;
  if (takeWhiteSpace(rest) == 0)
    return makeError(ErrorKind::TypeMismatch, "no white space between date and time");
  if (!takeTime(rest, when) || !rest.empty())
    return makeError(ErrorKind::TypeMismatch, "not a date");
  return when;
}

std::optional<std::pair<DateTime, DateForm>> readDate(std::string_view text) {
  const std::size_t first = std::min(text.find_first_not_of(WhiteSpace), text.size());
  const std::size_t last = text.find_last_not_of(WhiteSpace);
  std::string_view rest = text.substr(first, last == std::string_view::npos ? 0 : last + 1 - first);
  DateTime when;
  DateForm form;
  if (!takeDate(rest, when, &form) || !rest.empty())
    return std::nullopt;
  form.before = std::string(text.substr(0, first));
  form.after = std::string(text.substr(first + (last + 1 - first)));
  return std::pair{when, form};
}

std::string writeDate(const DateForm& form, const DateTime& date) {
  const auto field = [](int value, bool pad) {
    std::string digits = std::to_string(value);
    return pad && value < 10 ? "0" + digits : digits;
  };
  // Two digits only where they read back as the same year.
  const bool twoDigits = form.twoDigitYear && date.year >= 1930 && date.year <= 2029;
  std::string year = twoDigits ? field(date.year % 100, true) : std::to_string(date.year);
  std::string text = form.before + year;
  if (form.separator == 0) {
    text += "年" + field(date.month, form.padMonth) + "月" + field(date.day, form.padDay) + "日";
  } else {
    text += form.separator + field(date.month, form.padMonth) + form.separator +
            field(date.day, form.padDay);
  }
  return text + form.after;
}

} // namespace xiaoshi
