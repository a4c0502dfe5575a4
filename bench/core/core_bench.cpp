// Core benchmarks: the display line's layout, hit-testing and painting.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <string>
#include <vector>

#include "backends/qt/canvas.h"
#include "backends/qt/resources.h"
#include "window/hit_test.h"
#include "window/label_layout.h"
#include "window/layout.h"
#include "window/paint.h"

namespace xiaoshi {
namespace {

constexpr std::string_view DisplayCaption = "北京时间：2026-12-18 23:59:59";

// The display face is monospaced: a Chinese character is twice as wide as an ASCII one.
int fixedWidth(std::string_view text) {
  int width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      width += 8;
    else if ((byte & 0xC0) != 0x80)
      width += 16;
  }
  return width;
}

// A canvas on an image the window's size, drawing with Qt as the program does.
struct ImageCanvas {
  QImage image{325, 73, QImage::Format_ARGB32_Premultiplied};
  QPainter painter{&image};
  qt::Resources resources;
  QPalette palette = QGuiApplication::palette();
  qt::PainterCanvas canvas{painter, resources, palette};
};

ImageCanvas& imageCanvas() {
  static ImageCanvas instance;
  return instance;
}

void BM_LabelLayoutFixedWidth(benchmark::State& state) {
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  const MeasureText measure = fixedWidth;
  for (auto _ : state) {
    auto lines = layoutLabel(DisplayCaption, box.width, box.height, 16, measure);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_LabelLayoutFixedWidth);

// What a repaint of the display line costs in the program: Qt measures every candidate line.
void BM_LabelLayoutQtFont(benchmark::State& state) {
  Canvas& canvas = imageCanvas().canvas;
  const layout::Element& label = layout::get(ElementId::DisplayLine);
  const FontSpec& font = layout::fontOf(label);
  const PixelRect box = layout::boxInWindow(label);
  const int lineHeight = canvas.lineHeight(font);
  const MeasureText measure = [&](std::string_view text) { return canvas.measureText(font, text); };
  for (auto _ : state) {
    auto lines = layoutLabel(DisplayCaption, box.width, box.height, lineHeight, measure);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_LabelLayoutQtFont);

// The whole window painted into an image, as after an expose.
void BM_PaintWindow(benchmark::State& state) {
  Canvas& canvas = imageCanvas().canvas;
  const CaptionOf captionOf = [](ElementId label) {
    return label == ElementId::DisplayLine ? DisplayCaption : layout::get(label).caption;
  };
  for (auto _ : state) {
    paintWindow(canvas, captionOf);
  }
}
BENCHMARK(BM_PaintWindow);

// One press or move: the element under a point, for a spread of points.
void BM_HitTest(benchmark::State& state) {
  const std::vector<PixelPoint> points = {
      {150, 12}, // the strip's own surface
      {60, 12},  // the title text
      {250, 12}, // the link
      {281, 9},  // the minimise button
      {300, 9},  // the close button
      {292, 48}, // the calibrate button
      {100, 45}, // the display line
      {5, 60},   // the background
      {400, 10}, // outside
  };
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hitTest(points[i]));
    i = (i + 1) % points.size();
  }
}
BENCHMARK(BM_HitTest);

void BM_CursorAt(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cursorAt({x, 12}));
    x = (x + 7) % 325;
  }
}
BENCHMARK(BM_CursorAt);

} // namespace
} // namespace xiaoshi

int main(int argc, char* argv[]) {
  // Fonts and pictures need a GUI application; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  xiaoshi::qt::installWindowFont();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
