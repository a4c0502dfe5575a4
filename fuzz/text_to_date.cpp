// Text to date on arbitrary text: never crashes, and whatever it accepts is a
// real calendar date and time of day that reads back the same.
#include <chrono>
#include <cstdio>
#include <string_view>

#include "clock/regional_text.h"
#include "fuzz/fuzz_input.h"

using namespace xiaoshi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto when = textToDate(text);
  if (!when)
    return 0;
  const std::chrono::year_month_day date{std::chrono::year(when->year),
                                         std::chrono::month(static_cast<unsigned>(when->month)),
                                         std::chrono::day(static_cast<unsigned>(when->day))};
  fuzz::check(when->year >= 1 && when->year <= 9999 && date.ok(),
              "an accepted date is on the calendar");
  fuzz::check(when->hour >= 0 && when->hour < 24 && when->minute >= 0 && when->minute < 60 &&
                  when->second >= 0 && when->second < 60,
              "an accepted time is a time of day");
  char canonical[64];
  std::snprintf(canonical, sizeof canonical, "%04d-%02d-%02d %02d:%02d:%02d", when->year,
                when->month, when->day, when->hour, when->minute, when->second);
  const auto again = textToDate(canonical);
  fuzz::check(again && *again == *when, "an accepted date reads back the same");
  return 0;
}
