// A window on the recording fakes, with the time service's answers set per test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "backends/fake/fake_platform.h"
#include "clock/beijing_time.h"
#include "form/form_time.h"
#include "tests/lib/date_time_print.h"
#include "xiaoshi/settings.h"

namespace xiaoshi::test {

// The system clock is written in UTC; the tests speak of Beijing time, as the service does.
inline DateTime beijing(const DateTime& utc) {
  const auto local = utcToBeijing(utc);
  EXPECT_TRUE(local) << "written outside the calendar";
  return local.value_or(DateTime{});
}

inline std::string dateUrl() {
  return std::string(settings::TimeServiceBase) + "/time/date.asp";
}
inline std::string timeUrl() {
  return std::string(settings::TimeServiceBase) + "/time/time.asp";
}

// The component here makes only requests that wait, as before the probes: the program then
// behaves as it always did. The probes have a fixture of their own (probing_test.cpp).
class ClockFixture : public ::testing::Test {
protected:
  ClockFixture() {
    platform.http.startFailure = makeError(ErrorKind::Unavailable, "no requests without a wait");
  }

  // Sets what the service answers; an empty optional makes that request fail.
  void serve(std::optional<std::string_view> date, std::optional<std::string_view> time) {
    if (date)
      platform.http.answer(dateUrl(), fake::FakeAnswer::text(*date));
    else
      platform.http.forget(dateUrl());
    if (time)
      platform.http.answer(timeUrl(), fake::FakeAnswer::text(*time));
    else
      platform.http.forget(timeUrl());
  }

  void start(std::optional<std::string_view> date, std::optional<std::string_view> time) {
    serve(date, time);
    ASSERT_TRUE(form.Form_Load().ok());
  }

  Status tickAfter(std::chrono::nanoseconds delay) {
    platform.elapsed.advance(delay);
    return form.Timer1_Timer();
  }

  // The three fields joined as the display shows them.
  std::string clock() const {
    return form.clockFields().hour + ":" + form.clockFields().minute + ":" +
           form.clockFields().second;
  }
  std::string line() const { return platform.elements.caption(ElementId::DisplayLine); }

  fake::FakePlatform platform;
  FormTime form{platform.services()};
};

} // namespace xiaoshi::test
