// The watch on the tray that holds the icon: one report when its host goes while the icon is
// up, through the XEmbed check and through a StatusNotifier watcher's name.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "backends/fake/fake_platform.h"
#include "backends/qt/tray_host_watch.h"

namespace xiaoshi {
namespace {

// The offscreen platform has no tray at all: an icon put up there has lost its host.
TEST(TrayHostWatch, ReportsOnceWhenTheHostIsGoneWhileTheIconIsUp) {
  fake::CallLog log;
  fake::FakeTray inner(log);
  qt::TrayHostWatch tray(inner);
  int reports = 0;
  tray.onHostGone([&] { ++reports; });
  TrayRecordBytes record{};
  // No icon, nothing to watch: the clock's ticks ask nothing.
  tray.check();
  EXPECT_EQ(reports, 0);
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  EXPECT_TRUE(inner.iconShown);
  tray.check();
  EXPECT_EQ(reports, 1);
  tray.check();
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, 1) << "one report for one loss";
}

TEST(TrayHostWatch, AnIconTakenDownIsNoLongerWatched) {
  fake::CallLog log;
  fake::FakeTray inner(log);
  qt::TrayHostWatch tray(inner);
  int reports = 0;
  tray.onHostGone([&] { ++reports; });
  TrayRecordBytes record{};
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  ASSERT_TRUE(tray.notify(TrayMessage::Delete, record));
  EXPECT_FALSE(inner.iconShown);
  tray.check();
  EXPECT_EQ(reports, 0);
}

// Through a StatusNotifier watcher, the watch waits to be told the watcher's name went,
// and the XEmbed check on the clock's tick asks nothing (offscreen has no tray at all).
TEST(TrayHostWatch, AStatusNotifierHostIsGoneOnlyWhenItsNameGoesWhileTheIconIsUp) {
  fake::CallLog log;
  fake::FakeTray inner(log);
  qt::TrayHostWatch tray(inner);
  tray.watchStatusNotifier(true);
  int reports = 0;
  tray.onHostGone([&] { ++reports; });
  TrayRecordBytes record{};
  tray.statusNotifierGone();
  EXPECT_EQ(reports, 0) << "no icon up, nothing lost";
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  tray.check();
  EXPECT_EQ(reports, 0) << "the tick does not ask a StatusNotifier tray";
  tray.statusNotifierGone();
  tray.statusNotifierGone();
  EXPECT_EQ(reports, 1) << "one report for one loss";
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  ASSERT_TRUE(tray.notify(TrayMessage::Delete, record));
  tray.statusNotifierGone();
  EXPECT_EQ(reports, 1) << "an icon taken down is no longer watched";
}

} // namespace
} // namespace xiaoshi
