// The tray icon's menu on Qt: its two entries and what they do.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/qt/tray_menu.h"

namespace xiaoshi {
namespace {

TEST(TrayMenu, TheTwoEntriesDoWhatTheySay) {
  qt::TrayMenu menu("显示窗口", "退出");
  std::vector<std::string> done;
  menu.onShow([&] { done.push_back("show"); });
  menu.onQuit([&] { done.push_back("quit"); });
  const QList<QAction*> actions = menu.menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QString::fromUtf8("显示窗口"));
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("退出"));
  actions[0]->trigger();
  actions[1]->trigger();
  EXPECT_EQ(done, (std::vector<std::string>{"show", "quit"}));
}

} // namespace
} // namespace xiaoshi
