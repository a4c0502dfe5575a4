// The Qt host's tips over the window's buttons and link, and a browser opener that fails
// after it started.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/iconv_codec.h"
#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/process.h"
#include "backends/qt/resources.h"
#include "backends/qt/tool_tips.h"
#include "backends/qt/tray.h"
#include "window/layout.h"
#include "window/user_texts.h"

namespace xiaoshi {
namespace {

// Runs the event loop until DONE or five seconds have passed.
template <typename Done> bool spinUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

struct TipCase {
  const char* name;
  ElementId element;
  std::string_view text;
};

class WindowTips : public testing::TestWithParam<TipCase> {};

// A rest of the pointer in the middle of the element's box shows its tip.
TEST_P(WindowTips, ShowOverTheirBox) {
  const TipCase& c = GetParam();
  qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  qt::ToolTips tips(widget, layout::toolTips());
  widget.show();
  const PixelRect box = layout::boxInWindow(layout::get(c.element));
  const QPoint middle(box.x + box.width / 2, box.y + box.height / 2);
  QHelpEvent rest(QEvent::ToolTip, middle, widget.mapToGlobal(middle));
  QCoreApplication::sendEvent(&widget, &rest);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.text.data(), qsizetype(c.text.size())));
  // Over the display line, which does nothing when clicked, no tip shows.
  const PixelRect line = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  const QPoint plain(line.x + 4, line.y + 4);
  QHelpEvent elsewhere(QEvent::ToolTip, plain, widget.mapToGlobal(plain));
  QCoreApplication::sendEvent(&widget, &elsewhere);
  EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(
    ButtonsAndLink, WindowTips,
    testing::Values(TipCase{"Calibrate", ElementId::CalibrateButton, "校对时间"},
                    TipCase{"Minimise", ElementId::MinimiseButton, "最小化到通知区域"},
                    TipCase{"Close", ElementId::CloseButton, "关闭"},
                    TipCase{"HomePage", ElementId::HomePageLink, "访问主页"}),
    [](const auto& test) { return std::string(test.param.name); });

// An opener on PATH that exits with STATUS: what the program is told afterwards.
std::vector<std::string> lateFailures(int status) {
  QTemporaryDir bin;
  EXPECT_TRUE(bin.isValid());
  const QString ran = QDir(bin.path()).filePath(QStringLiteral("ran"));
  QFile opener(QDir(bin.path()).filePath(QStringLiteral("xdg-open")));
  EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write(QStringLiteral("#!/bin/sh\n: >'%1'\nexit %2\n").arg(ran).arg(status).toUtf8());
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  qt::QtProcess process(tray);
  std::vector<std::string> failures;
  process.onOpenFailed([&](std::string_view address) { failures.emplace_back(address); });
  EXPECT_TRUE(process.openInBrowser("http://example.com/"));
  EXPECT_TRUE(spinUntil([&] { return QFile::exists(ran); })) << "the opener did not run";
  // Its end reaches the event loop a moment after it ran.
  QElapsedTimer settle;
  settle.start();
  spinUntil([&] { return !failures.empty() || settle.elapsed() > 500; });
  qputenv("PATH", path);
  return failures;
}

TEST(BrowserOpener, AFailureAfterTheStartIsToldWithTheAddress) {
  EXPECT_EQ(lateFailures(3), (std::vector<std::string>{"http://example.com/"}));
}

TEST(BrowserOpener, AnOpenerThatSucceedsTellsNothing) {
  EXPECT_EQ(lateFailures(0), std::vector<std::string>{});
}

} // namespace
} // namespace xiaoshi
