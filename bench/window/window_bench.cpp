// Benchmarks of the window: a full repaint on Qt's offscreen platform, the
// paint sequence alone, the display line's breaking, and routing a mouse move.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

#include "backends/fake/fake_platform.h"
#include "backends/qt/canvas.h"
#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/resources.h"
#include "form/event_router.h"
#include "window/hit_test.h"
#include "window/label_layout.h"
#include "window/layout.h"
#include "window/paint.h"

namespace {

using namespace xiaoshi;

// Draws nothing, so the core's own share of a paint shows.
class NullCanvas final : public Canvas {
public:
  void drawPicture(ResourceId, PixelPoint, const PixelRect&) override {}
  void drawOutline(const PixelRect&, SystemColour, const PixelRect&) override {}
  // Six units a byte, not a character: the 34 UTF-8 bytes of the sample display line measure 204.
  // No font is consulted, so the cost of measuring stays out of the timings.
  int measureText(const FontSpec&, std::string_view text) override {
    return static_cast<int>(text.size()) * 6;
  }
  int lineHeight(const FontSpec&) override { return 16; }
  void drawText(const FontSpec&, SystemColour, std::string_view, PixelPoint,
                const PixelRect&) override {}
};

// Handed to paintWindow as its source of captions. The display line gets a full date and time here
// in place of its layout caption, so the paint has a line of running length to lay out.
std::string_view caption(ElementId label) {
  return label == ElementId::DisplayLine ? std::string_view("北京时间：2026-12-18 12:34:56")
                                         : layout::get(label).caption;
}

void fullRepaint(benchmark::State& state) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  fake::FakePlatform platform;
  EventRouter router(FormHandlers{}, elements, platform.messageBox);
  widget.setEvents(&router);
  (void)elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:56");
  // Allocated once, before the timed loop, as are the widget and its caption; an iteration
  // therefore pays for rendering alone.
  QImage image(widget.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(fullRepaint);

// The display line of a date answer padded with carriage returns, as a hostile
// time service may send it: the repaint must stay bounded by what the label shows.
void repaintPaddedDisplayLine(benchmark::State& state) {
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  fake::FakePlatform platform;
  EventRouter router(FormHandlers{}, elements, platform.messageBox);
  widget.setEvents(&router);
  // The padding sits between date and time, its length taken from the registered Arg: with 1000
  // the caption is 25 + 1000 + 9 = 1034 bytes in UTF-8.
  const std::string caption = "北京时间：2026-12-18" +
                              std::string(static_cast<std::size_t>(state.range(0)), '\r') +
                              " 12:34:56";
  (void)elements.setCaption(ElementId::DisplayLine, caption);
  QImage image(widget.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(repaintPaddedDisplayLine)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void paintSequenceOnly(benchmark::State& state) {
  NullCanvas canvas;
  for (auto _ : state)
    paintWindow(canvas, caption);
}
BENCHMARK(paintSequenceOnly);

void displayLineBreaking(benchmark::State& state) {
  qt::Resources resources;
  // Only gives the painter a device to measure text against; nothing is drawn into it.
  QImage image(325, 73, QImage::Format_RGB32);
  QPainter painter(&image);
  QPalette palette;
  qt::PainterCanvas canvas(painter, resources, palette);
  const FontSpec& font = layout::fontOf(layout::get(ElementId::DisplayLine));
  for (auto _ : state) {
    // Text is measured through the Qt canvas, so this timing includes real font measurement,
    // unlike the one with NullCanvas.
    auto lines = layoutLabel("北京时间：2026-12-18 12:34:56", 201, 41, canvas.lineHeight(font),
                             [&](std::string_view t) { return canvas.measureText(font, t); });
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(displayLineBreaking);

void hitTestAMove(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hitTest({x, 40}));
    // 7 and 325 share no factor, so x visits each column from 0 to 324 once before repeating;
    // after 322 comes 329 % 325 = 4.
    x = (x + 7) % 325;
  }
}
BENCHMARK(hitTestAMove);

} // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plug-in while being constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Must exist before a benchmark builds a widget. It also removes the arguments Qt knows from
  // argc and argv, leaving the rest for benchmark::Initialize.
  QApplication app(argc, argv);
  qt::installWindowFont();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
