// The cost of the drag tick, which runs every millisecond while a drag lasts,
// and of converting the tray record at a hide and a restore.
#include <benchmark/benchmark.h>

#include "backends/linux/iconv_codec.h"
#include "form/form_time.h"
#include "window/tray_record.h"

namespace xiaoshi {
namespace {

// A platform that does nothing, so only the handler's own work is measured.
struct QuietElements final : Elements {
  Status setCaption(ElementId, std::string_view) override { return {}; }
  Status setDescription(ElementId, std::string_view) override { return {}; }
  Status setTimerEnabled(ElementId, bool) override { return {}; }
  Status aimTimer(ElementId, std::chrono::nanoseconds) override { return {}; }
  Result<bool> wait(std::chrono::nanoseconds) override { return false; }
  void wake() override {}
};

struct QuietWindow final : Window {
  Status setLeft(float twips) override {
    left = twips;
    return {};
  }
  Status setTop(float twips) override {
    top = twips;
    return {};
  }
  Status setState(WindowState) override { return {}; }
  Status show() override { return {}; }
  Status hide() override { return {}; }
  void setBusy(bool) override {}
  std::uint32_t handle() const override { return 1; }
  std::uint32_t iconHandle() const override { return 2; }
  std::string caption() const override { return "澜岫时间校对器"; }
  float left = 0;
  float top = 0;
};

struct QuietMessageBox final : MessageBox {
  Status show(std::string_view, std::optional<std::string_view>) override { return {}; }
  Result<bool> ask(std::string_view, std::string_view, std::string_view,
                   std::string_view) override {
    return false;
  }
};
struct QuietClock final : SystemClock {
  Status setUtcDateTime(const DateTime&) override { return {}; }
  Result<DateTime> utcNow() const override { return DateTime{2026, 12, 18, 4, 0, 0}; }
};
struct QuietHttp final : Http {
  Result<std::unique_ptr<HttpSession>> session() override {
    return makeError(ErrorKind::Unavailable);
  }
  Result<std::unique_ptr<HttpRequest>> start(std::string_view, HttpDone) override {
    return makeError(ErrorKind::Unavailable);
  }
};
struct QuietElapsed final : ElapsedClock {
  // An empty duration is zero, so to the form no time passes between two calls.
  std::chrono::nanoseconds now() const override { return {}; }
};
struct QuietTray final : Tray {
  bool available() const override { return true; }
  Status notify(TrayMessage, TrayRecordBytes&) override { return {}; }
};
// Each read moves the pointer one pixel right before returning it: 401,300 first, then 402,300. No
// two ticks in a row see the same place, so a tick cannot be measured as a pointer at rest.
struct MovingPointer final : Pointer {
  Result<ScreenPoint> position() const override {
    ++at.x;
    return at;
  }
  // The left button stays down for the whole run, so the drag is never seen as released.
  int heldButtons() const override { return LeftButton; }
  // Mutable because position() is const yet advances it.
  mutable ScreenPoint at{400, 300};
};
struct QuietProcess final : Process {
  Status openInBrowser(std::string_view) override { return {}; }
  void endProcess() override {}
};

struct Quiet {
  QuietElements elements;
  QuietWindow window;
  QuietMessageBox messageBox;
  QuietClock clock;
  QuietHttp http;
  IconvCodec codec;
  QuietElapsed elapsed;
  QuietTray tray;
  MovingPointer pointer;
  QuietProcess process;
  // Must stay last: members are built in declaration order, and this initialiser names all those
  // above it.
  Services services{elements, window,  messageBox, clock,   http,
                    codec,    elapsed, tray,       pointer, process};
};

// One press before the loop begins the drag; each iteration is then a single tick. The form is
// declared after the services it uses, so it is destroyed before them.
void dragTick(benchmark::State& state) {
  Quiet quiet;
  FormTime form(quiet.services);
  (void)form.Picture1_MouseDown(LeftButton, 0, 2235.0f, 165.0f);
  for (auto _ : state) {
    (void)form.TimerXY_Timer();
    // The position setLeft stored is the visible result of the tick, and using it keeps the work
    // from being optimised away.
    benchmark::DoNotOptimize(quiet.window.left);
  }
}
BENCHMARK(dragTick);

// Both calls share one iteration, so the figure covers the pair and not either half.
void hideAndRestore(benchmark::State& state) {
  Quiet quiet;
  FormTime form(quiet.services);
  for (auto _ : state) {
    (void)form.Image1_Click();
    (void)form.Form_MouseMove(0, 0, 7725.0f, 0.0f);
  }
}
BENCHMARK(hideAndRestore);

// The codec and the record are made before the loop, leaving only the conversion timed.
void toAnsi(benchmark::State& state) {
  IconvCodec codec;
  NotifyIconData data;
  data.szTip = makeTip("澜岫时间校对器");
  for (auto _ : state)
    benchmark::DoNotOptimize(toAnsiRecord(data, codec));
}
BENCHMARK(toAnsi);

void fromAnsi(benchmark::State& state) {
  IconvCodec codec;
  NotifyIconData data;
  data.szTip = makeTip("澜岫时间校对器");
  // Converted once, outside the timing, from the same tip as toAnsi, so the two directions can be
  // compared.
  const TrayRecordBytes record = *toAnsiRecord(data, codec);
  for (auto _ : state)
    benchmark::DoNotOptimize(fromAnsiRecord(record, codec));
}
BENCHMARK(fromAnsi);

} // namespace
} // namespace xiaoshi
