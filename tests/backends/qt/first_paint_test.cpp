// Work held back until a widget's first paint is done, and run once.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backends/qt/first_paint.h"

namespace xiaoshi {
namespace {

class CountingWidget final : public QWidget {
public:
  CountingWidget() { setFixedSize(40, 20); }
  int paints = 0;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    ++paints;
  }
};

// Events until `done` or two seconds.
template <typename Done> void runUntil(Done done) {
  const QDeadlineTimer deadline(2000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(AfterFirstPaint, RunsOnceWhenThePaintIsDone) {
  CountingWidget widget;
  std::vector<int> paintsSeen; // the paints done when the work ran, once per run
  qt::afterFirstPaint(widget, [&] { paintsSeen.push_back(widget.paints); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(paintsSeen.empty()) << "ran before the window was shown";

  widget.show();
  runUntil([&] { return !paintsSeen.empty(); });
  ASSERT_EQ(paintsSeen.size(), 1u);
  EXPECT_EQ(paintsSeen.front(), 1) << "ran before the first paint was done";

  widget.repaint();
  widget.update();
  runUntil([&] { return widget.paints >= 3; });
  EXPECT_EQ(paintsSeen.size(), 1u) << "ran again on a later paint";
}

TEST(AfterFirstPaint, NothingRunsForAWidgetGoneFirst) {
  bool ran = false;
  {
    auto widget = std::make_unique<CountingWidget>();
    qt::afterFirstPaint(*widget, [&] { ran = true; });
    widget->show();
    widget->repaint(); // the paint event, with its work still queued
  }
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

} // namespace
} // namespace xiaoshi
