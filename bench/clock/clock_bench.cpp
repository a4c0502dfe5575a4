// How long a tick, a week's catch-up and text to date take, and how answers and probes narrow
// the estimate.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "backends/fake/fake_platform.h"
#include "backends/qt/elements.h"
#include "clock/clock_fields.h"
#include "clock/probe_schedule.h"
#include "clock/regional_text.h"
#include "clock/service_estimate.h"
#include "form/form_time.h"
#include "window/layout.h"
#include "xiaoshi/settings.h"

namespace {

using namespace std::chrono_literals;
using namespace xiaoshi;

constexpr std::chrono::nanoseconds Week = 7 * 24h;

// The program's own elements, the rest from the fakes; started from a time text.
struct Clock {
  explicit Clock(const char* time) {
    const std::string base = settings::TimeServiceBase;
    fakes.http.answer(base + "/time/date.asp", fake::FakeAnswer::text("2026-12-18"));
    fakes.http.answer(base + "/time/time.asp", fake::FakeAnswer::text(time));
    if (!form.Form_Load().ok() || !form.clockRunning())
      std::abort();
  }

  fake::FakePlatform fakes;
  qt::QtElements elements{layout::formSpec()};
  Services services{elements,    fakes.window,  fakes.messageBox, fakes.systemClock, fakes.http,
                    fakes.codec, fakes.elapsed, fakes.tray,       fakes.pointer,     fakes.process};
  FormTime form{services};
};

void run(benchmark::State& state, const char* time, std::chrono::nanoseconds gap) {
  Clock clock(time);
  for (auto _ : state) {
    clock.fakes.elapsed.advance(gap);
    benchmark::DoNotOptimize(clock.form.Timer1_Timer());
  }
}

void OneTick(benchmark::State& state) {
  run(state, "12:34:56", 1s);
}
void CatchUpWeek(benchmark::State& state) {
  run(state, "12:34:56", Week);
}
// Odd fields the service may send: each takes a different way through the catch-up.
void CatchUpWeekSecondPastSixty(benchmark::State& state) {
  run(state, "12:34:61", Week);
}
void CatchUpWeekOneDigitHour(benchmark::State& state) {
  run(state, "9:34:56", Week);
}
void CatchUpWeekFractionalMinute(benchmark::State& state) {
  run(state, "12:34.5:56", Week);
}
void CatchUpWeekFractionalSecond(benchmark::State& state) {
  run(state, "12:34:56.5", Week);
}

// What the catch-up saves: a week stepped one second at a time on copies.
void WeekOneStepAtATime(benchmark::State& state) {
  for (auto _ : state) {
    ClockFields texts{"12", "34", "56"};
    for (int i = 0; i < 604800; ++i)
      benchmark::DoNotOptimize(stepClockFields(texts));
    benchmark::DoNotOptimize(texts);
  }
}

void TextToDate(benchmark::State& state, const char* text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(textToDate(text));
}

// A body padded with white space: the time grows with its length, no faster.
void TextToDateInWhiteSpace(benchmark::State& state) {
  const std::string padding(static_cast<std::size_t>(state.range(0)), '\n');
  const std::string text = padding + "26/1/5 下午 3:04:05" + padding;
  for (auto _ : state)
    benchmark::DoNotOptimize(textToDate(text));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(OneTick);
BENCHMARK(CatchUpWeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatchUpWeekSecondPastSixty)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatchUpWeekOneDigitHour)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatchUpWeekFractionalMinute)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatchUpWeekFractionalSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(WeekOneStepAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextToDate, Dashes, "2026-12-18 12:34:56");
BENCHMARK_CAPTURE(TextToDate, Chinese, "2026年12月18日 12:34:56");
BENCHMARK_CAPTURE(TextToDate, ErrorPage, "<html><body>404 Not Found</body></html>");
BENCHMARK_CAPTURE(TextToDate, TwelveHour, "26/1/5 下午 3:04:05\r\n");

// The mean span and error, in seconds, after each of the three counts of answers named.
void reportNarrowing(benchmark::State& state, const std::array<const char*, 3>& after,
                     const double (&width)[3], const double (&error)[3], std::int64_t runs) {
  for (std::size_t i = 0; i < after.size(); ++i) {
    state.counters[std::string("span_s_after_") + after[i]] = width[i] / static_cast<double>(runs);
    state.counters[std::string("error_s_after_") + after[i]] = error[i] / static_cast<double>(runs);
  }
}

// How the estimate narrows over repeated calibrations against a service that does not drift:
// each answer takes 10 ms and comes at a random moment of the service's second, a minute
// after the one before. Reports the span within which the anchor second began, after 1, 3
// and 10 answers, averaged over the runs, and how far the display's guess is from the truth.
void estimateNarrowing(benchmark::State& state) {
  using namespace std::chrono;
  std::mt19937_64 random(42);
  std::uniform_int_distribution<std::int64_t> phase(0, 999'999'999);
  const nanoseconds rtt = 10ms;
  double width[3] = {0, 0, 0};
  double error[3] = {0, 0, 0};
  std::int64_t runs = 0;
  for (auto _ : state) {
    // The anchor second truly began at this elapsed instant.
    const nanoseconds truth{-phase(random)};
    ServiceEstimate estimate;
    int sample = 0;
    std::int64_t anchorSecond = 0;
    for (int answer = 1; answer <= 10; ++answer) {
      const nanoseconds sent = minutes(answer - 1) + nanoseconds(phase(random));
      // The service reads its clock halfway through the exchange.
      const nanoseconds read = sent + rtt / 2;
      const std::int64_t second = floor<seconds>(read - truth).count();
      if (answer == 1) {
        estimate.anchor(sent, sent + rtt);
        anchorSecond = second;
      } else {
        estimate.take({second - anchorSecond, sent, sent + rtt});
      }
      if (answer == 1 || answer == 3 || answer == 10) {
        width[sample] += duration<double>(estimate.latest() - estimate.earliest()).count();
        const nanoseconds guess =
            estimate.earliest() + (estimate.latest() - estimate.earliest()) / 2;
        error[sample] += std::abs(duration<double>(guess - truth - seconds(anchorSecond)).count());
        ++sample;
      }
    }
    ++runs;
  }
  reportNarrowing(state, {"1", "3", "10"}, width, error, runs);
}
BENCHMARK(estimateNarrowing)->Iterations(10000);

// The same service asked by probes timed to straddle the middle of what is left of the span,
// each sent as soon as the one before has answered: the span and the error after 1, 4 and 8
// of them. Beside the answers above, which come at random moments, it shows what the timing
// buys.
void probeNarrowing(benchmark::State& state) {
  using namespace std::chrono;
  std::mt19937_64 random(42);
  std::uniform_int_distribution<std::int64_t> phase(0, 999'999'999);
  const nanoseconds rtt = 10ms;
  double width[3] = {0, 0, 0};
  double error[3] = {0, 0, 0};
  std::int64_t runs = 0;
  for (auto _ : state) {
    const nanoseconds truth{-phase(random)};
    ServiceEstimate estimate;
    const auto secondAt = [&](nanoseconds read) { return floor<seconds>(read - truth).count(); };
    const std::int64_t anchorSecond = secondAt(rtt / 2);
    estimate.anchor(0ns, rtt);
    nanoseconds now = rtt;
    int sample = 0;
    for (int probe = 1; probe <= 8; ++probe) {
      const Straddle plan = straddle(estimate, rtt, now);
      const std::int64_t second = secondAt(plan.sendAt + rtt / 2) - anchorSecond;
      estimate.take({second, plan.sendAt, plan.sendAt + rtt});
      now = plan.sendAt + rtt;
      if (probe == 1 || probe == 4 || probe == 8) {
        width[sample] += duration<double>(estimate.narrowedWidth()).count();
        const nanoseconds guess = estimate.startOf(0);
        error[sample] += std::abs(duration<double>(guess - truth - seconds(anchorSecond)).count());
        ++sample;
      }
    }
    ++runs;
  }
  reportNarrowing(state, {"1", "4", "8"}, width, error, runs);
}
BENCHMARK(probeNarrowing)->Iterations(10000);

BENCHMARK(TextToDateInWhiteSpace)->RangeMultiplier(8)->Range(64, 64 << 12)->Complexity();

} // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
