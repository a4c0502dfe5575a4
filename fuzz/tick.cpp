// The tick on arbitrary field texts. Catching up many seconds at once must
// leave the fields exactly as that many one-second steps do, the window's tick
// must agree with both, and nothing may crash on texts that are not numbers.
#include <chrono>
#include <string>

#include "backends/fake/fake_platform.h"
#include "clock/clock_fields.h"
#include "form/form_time.h"
#include "fuzz/fuzz_input.h"
#include "xiaoshi/settings.h"

using namespace xiaoshi;

namespace {

// Each control byte says how far the elapsed clock moves before a tick:
// mostly a second, sometimes a late tick, sometimes a long gap.
std::chrono::milliseconds gapFor(std::uint8_t control) {
  using namespace std::chrono;
  switch (control % 8) {
  case 0:
    return milliseconds(0); // an early tick: nothing owed
  case 1:
    return seconds(control / 8 * 37); // a long gap, up to about 20 minutes
  case 2:
    return milliseconds(1400); // late, still rounds to one second
  default:
    return seconds(1);
  }
}

// Elapsed time in seconds, to the nearest; the gaps above never make a tie.
std::int64_t wholeSeconds(std::chrono::milliseconds elapsed) {
  return (elapsed.count() + 500) / 1000;
}

// Steps one by one; stops at the first failing step, as the window's tick does.
bool stepMany(ClockFields& texts, std::int64_t seconds) {
  for (std::int64_t i = 0; i < seconds; ++i) {
    if (!stepClockFields(texts))
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 4);
  const ClockFields seed{parts[0], parts[1], parts[2]};
  const std::string& controls = parts[3];
  if (controls.size() > 64)
    return 0;

  // The bulk catch-up against single steps, over the whole run at once.
  std::chrono::milliseconds elapsed{0};
  for (const char control : controls)
    elapsed += gapFor(static_cast<std::uint8_t>(control));
  const std::int64_t total = wholeSeconds(elapsed);
  // Past an hour and a bit every carry has been seen; longer runs only cost time.
  if (total > 4000)
    return 0;
  ClockFields stepped = seed;
  const bool steppedOk = stepMany(stepped, total);
  ClockFields jumped = seed;
  const bool jumpedOk = advanceClockFields(jumped, total).ok();
  fuzz::check(steppedOk == jumpedOk, "catch-up fails exactly when single steps do");
  if (steppedOk)
    fuzz::check(stepped == jumped, "catch-up ends where single steps end");

  // The window's tick over the fakes, started from the same texts.
  fake::FakePlatform platform;
  const std::string base = settings::TimeServiceBase;
  platform.http.answer(base + "/time/date.asp", fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(base + "/time/time.asp",
                       fake::FakeAnswer::text(seed.hour + ":" + seed.minute + ":" + seed.second));
  FormTime form(platform.services());
  (void)form.Form_Load();
  fuzz::check(platform.elements.timerEnabled(ElementId::ClockTimer),
              "start-up always ends with the timer on");
  const bool seeded = form.clockRunning();
  ClockFields expected = form.clockFields();
  bool expectedOk = true;
  std::chrono::milliseconds sinceSeed{0};
  std::int64_t counted = 0;
  for (const char control : controls) {
    const auto gap = gapFor(static_cast<std::uint8_t>(control));
    platform.elapsed.advance(gap);
    (void)form.Timer1_Timer();
    sinceSeed += gap;
    if (expectedOk)
      expectedOk = stepMany(expected, wholeSeconds(sinceSeed) - counted);
    counted = wholeSeconds(sinceSeed);
  }
  fuzz::check(platform.http.liveSessions == 0, "no session outlives a call");
  if (!seeded || !expectedOk)
    return 0;
  fuzz::check(form.clockRunning(), "a clock whose steps all succeed keeps running");
  fuzz::check(form.clockFields() == expected, "the window's tick counts every second once");
  return 0;
}
