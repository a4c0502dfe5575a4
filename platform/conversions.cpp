// Text to date and text to number, as a Simplified Chinese system reads them.
#include "platform/conversions.h"

#include <charconv>
#include <cmath>

namespace xiaoshi {

namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

} // namespace

Result<double> textToNumber(std::string_view text) {
  std::string_view digits = trimBlanks(text);
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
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
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec; // 32 characters hold the shortest form of every double
  return std::string(buffer, end);
}

Result<DateTime> textToDate(std::string_view) {
  // FIXME: not written yet.
  return makeError(ErrorKind::TypeMismatch, "not a date");
}

} // namespace xiaoshi
