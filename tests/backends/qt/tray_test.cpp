// The notification-area icon on Qt: its activations as mouse messages, its tip read from the
// tray record, and the icon made on first use.
#include <QString>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "backends/linux/iconv_codec.h"
#include "backends/qt/resources.h"
#include "backends/qt/tray.h"

namespace xiaoshi {
namespace {

// The tray's activations as the mouse messages the restore handler reads.
struct ActivationCase {
  const char* name;
  QSystemTrayIcon::ActivationReason reason;
  bool statusNotifier;
  std::vector<unsigned> messages;
};

class TrayActivations : public testing::TestWithParam<ActivationCase> {};

TEST_P(TrayActivations, Messages) {
  const ActivationCase& c = GetParam();
  EXPECT_EQ(qt::QtTray::messagesFor(c.reason, c.statusNotifier), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, TrayActivations,
    testing::Values(
        ActivationCase{"DoubleClick", QSystemTrayIcon::DoubleClick, false, {515}},
        ActivationCase{"SingleClick", QSystemTrayIcon::Trigger, false, {513, 514}},
        ActivationCase{"RightClick", QSystemTrayIcon::Context, false, {516, 517}},
        ActivationCase{"MiddleClick", QSystemTrayIcon::MiddleClick, false, {519, 520}},
        ActivationCase{"Unknown", QSystemTrayIcon::Unknown, false, {}},
        // A StatusNotifier host has no double-click; its activation stands for it.
        ActivationCase{"StatusNotifierActivation", QSystemTrayIcon::Trigger, true, {515}},
        ActivationCase{"StatusNotifierMenu", QSystemTrayIcon::Context, true, {516, 517}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(QtTray, TipIsReadFromTheRecordThroughTheCodec) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  TrayRecordBytes record{};
  const auto tip = codec.textToAnsi("澜岫时间校对器");
  ASSERT_TRUE(tip);
  const auto tipStart = record.begin() + TrayTipOffset;
  std::copy(tip->begin(), tip->end(), tipStart);
  std::fill(tipStart + std::ssize(*tip) + 1, record.end(), ' ');
  EXPECT_TRUE(tray.notify(TrayMessage::Add, record));
  EXPECT_EQ(tray.icon().toolTip(), QString::fromUtf8("澜岫时间校对器"));
  EXPECT_FALSE(tray.icon().icon().isNull());
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  // A tip the codec cannot read is an error, not a garbled tip.
  record[TrayTipOffset] = 0xFF;
  record[TrayTipOffset + 1] = 0x00;
  EXPECT_FALSE(tray.notify(TrayMessage::Add, record));
}

// No icon is made before the first hide; taking down one never put up makes none.
TEST(QtTray, IconMadeOnFirstUse) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  EXPECT_FALSE(tray.iconMade());
  TrayRecordBytes record{};
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  tray.hideIcon();
  EXPECT_FALSE(tray.iconMade());
  EXPECT_TRUE(tray.notify(TrayMessage::Add, record));
  ASSERT_TRUE(tray.iconMade());
  EXPECT_TRUE(tray.icon().isVisible());
  EXPECT_TRUE(tray.notify(TrayMessage::Delete, record));
  EXPECT_FALSE(tray.icon().isVisible());
}

TEST(QtTray, TipWithoutItsNulEndsWithTheRecord) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  TrayRecordBytes record{};
  std::fill(record.begin(), record.end(), 'x');
  ASSERT_TRUE(tray.notify(TrayMessage::Add, record));
  EXPECT_EQ(tray.icon().toolTip(), QString(int(TrayTipBytes), QLatin1Char('x')));
}

} // namespace
} // namespace xiaoshi
