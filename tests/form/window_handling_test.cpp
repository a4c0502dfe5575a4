// Drag, hide and restore, close and the link, over the recording fakes.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "backends/fake/fake_platform.h"
#include "form/event_router.h"
#include "form/form_time.h"
#include "window/user_texts.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {
namespace {

using fake::FakePlatform;

class Handling : public ::testing::Test {
protected:
  Handling() {
    platform.window.visible = true;
    platform.tray.hostPresent = true;
    platform.pointer.buttons = LeftButton; // as while a drag goes on
  }

  FakePlatform platform;
  FormTime form{platform.services()};
};

// ---- The grab point -------------------------------------------------------------------------

struct RoundCase {
  float twips;
  std::optional<std::int16_t> stored; // nothing: an overflow error
};

std::ostream& operator<<(std::ostream& out, const RoundCase& c) {
  return out << c.twips;
}

class GrabPoint : public Handling, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(GrabPoint, XIsRoundedToSixteenBitsHalvesToEven) {
  const RoundCase c = GetParam();
  ASSERT_TRUE(form.Picture1_MouseDown(LeftButton, 0, 30.0f, 45.0f).ok());

  Status status = form.Picture1_MouseDown(LeftButton, 0, c.twips, 90.0f);

  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::DragTimer));
  if (c.stored) {
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(form.dragX(), *c.stored);
    EXPECT_EQ(form.dragY(), 90);
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::Overflow);
    // The handler ended at the X step: neither grab coordinate was written.
    EXPECT_EQ(form.dragX(), 30);
    EXPECT_EQ(form.dragY(), 45);
  }
}

TEST_P(GrabPoint, YIsRoundedTheSameWay) {
  const RoundCase c = GetParam();
  ASSERT_TRUE(form.Picture1_MouseDown(LeftButton, 0, 30.0f, 45.0f).ok());

  Status status = form.Picture1_MouseDown(LeftButton, 0, 60.0f, c.twips);

  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::DragTimer));
  EXPECT_EQ(form.dragX(), 60); // written before the Y step
  if (c.stored) {
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(form.dragY(), *c.stored);
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::Overflow);
    EXPECT_EQ(form.dragY(), 45);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, GrabPoint,
    ::testing::Values(RoundCase{0.5f, 0}, RoundCase{1.5f, 2}, RoundCase{2.5f, 2},
                      RoundCase{3.5f, 4}, RoundCase{-0.5f, 0}, RoundCase{-1.5f, -2},
                      RoundCase{-2.5f, -2}, RoundCase{2234.6f, 2235}, RoundCase{32767.4f, 32767},
                      RoundCase{32767.5f, std::nullopt}, RoundCase{40000.0f, std::nullopt},
                      RoundCase{-32768.5f, -32768}, RoundCase{-32768.6f, std::nullopt},
                      RoundCase{NAN, std::nullopt}, RoundCase{INFINITY, std::nullopt}));

TEST_F(Handling, PressSwitchesTheTimerOnBeforeStoringTheGrabPoint) {
  platform.log.failOn("setTimerEnabled");
  Status status = form.Picture1_MouseDown(LeftButton, 0, 150.0f, 165.0f);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(form.dragX(), 0);
  EXPECT_EQ(form.dragY(), 0);
}

class AnyButton : public Handling, public ::testing::WithParamInterface<int> {};

TEST_P(AnyButton, StartsAndEndsADrag) {
  const int button = GetParam();
  ASSERT_TRUE(form.Picture1_MouseDown(button, 0, 150.0f, 165.0f).ok());
  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::DragTimer));
  ASSERT_TRUE(form.Picture1_MouseUp(button, 0, 150.0f, 165.0f).ok());
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
  // The grab point stays until the next press.
  EXPECT_EQ(form.dragX(), 150);
  EXPECT_EQ(form.dragY(), 165);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AnyButton,
                         ::testing::Values(LeftButton, RightButton, MiddleButton,
                                           LeftButton | RightButton));

TEST_F(Handling, SecondPressMovesTheGrabPointAndAnyReleaseEndsTheDrag) {
  ASSERT_TRUE(form.Picture1_MouseDown(LeftButton, 0, 150.0f, 165.0f).ok());
  ASSERT_TRUE(form.Picture1_MouseDown(RightButton, 0, 600.0f, 30.0f).ok());
  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::DragTimer));
  EXPECT_EQ(form.dragX(), 600);
  EXPECT_EQ(form.dragY(), 30);

  // The left button comes up while the right one is still held.
  ASSERT_TRUE(form.Picture1_MouseUp(LeftButton, 0, 600.0f, 30.0f).ok());
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
}

// ---- The drag tick -------------------------------------------------------------------------

struct TickCase {
  const char* name;
  std::int32_t pointerX, pointerY;
  float grabX, grabY; // the press point, twips
  // The edges set, in twips; an edge left out was not set, and the tick ends
  // with an overflow error.
  std::optional<float> left, top;
};

std::ostream& operator<<(std::ostream& out, const TickCase& c) {
  return out << c.name;
}

class DragTick : public Handling, public ::testing::WithParamInterface<TickCase> {};

TEST_P(DragTick, OneQueryThenLeftThenTop) {
  const TickCase c = GetParam();
  ASSERT_TRUE(form.Picture1_MouseDown(LeftButton, 0, c.grabX, c.grabY).ok());
  platform.pointer.at = {c.pointerX, c.pointerY};
  platform.log.clear();

  Status status = form.TimerXY_Timer();

  std::vector<std::string> expected{"heldButtons", "pointerPosition"};
  if (c.left) {
    char line[64];
    std::snprintf(line, sizeof line, "setLeft %g", static_cast<double>(*c.left));
    expected.push_back(line);
  }
  if (c.top) {
    char line[64];
    std::snprintf(line, sizeof line, "setTop %g", static_cast<double>(*c.top));
    expected.push_back(line);
  }
  EXPECT_EQ(platform.log.calls(), expected);
  if (c.left && c.top) {
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(platform.window.left, *c.left);
    EXPECT_EQ(platform.window.top, *c.top);
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::Overflow);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, DragTick,
    ::testing::Values(
        // Window at pixel (100, 50), pressed at window pixel (150, 12), that is strip
        // pixel (149, 11): with the pointer unmoved the window ends 1 px right and down.
        TickCase{"PointerUnmovedNudgesOnePixel", 250, 62, 2235.0f, 165.0f, 1515.0f, 765.0f},
        TickCase{"FollowsThePointer", 400, 300, 2235.0f, 165.0f, 3765.0f, 4335.0f},
        TickCase{"OffTheScreenIsNotHeldBack", -20, -5, 2235.0f, 165.0f, -2535.0f, -240.0f},
        TickCase{"GrabPointOfZero", 7, 9, 0.0f, 0.0f, 105.0f, 135.0f},
        TickCase{"NegativeGrabPoint", 0, 0, -30.0f, -15.0f, 30.0f, 15.0f},
        // 143165577 * 15 leaves 32 bits even though the difference would fit.
        TickCase{"ProductOverflows", 143165577, 0, 100.0f, 0.0f, std::nullopt, std::nullopt},
        TickCase{"DifferenceOverflows", -143165576, 0, 100.0f, 0.0f, std::nullopt, std::nullopt},
        TickCase{"LargestInRange", 143165576, 0, 0.0f, 0.0f, 2147483640.0f, 0.0f},
        // The left edge is set before the top edge is reckoned.
        TickCase{"TopOverflowsAfterLeftIsSet", 10, 143165577, 0.0f, 0.0f, 150.0f, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Handling, FailedPointerQueryLeavesThePointAtTheOrigin) {
  ASSERT_TRUE(form.Picture1_MouseDown(LeftButton, 0, 2235.0f, 165.0f).ok());
  platform.pointer.at = {250, 62};
  platform.log.failOn("pointerPosition");

  ASSERT_TRUE(form.TimerXY_Timer().ok());
  EXPECT_EQ(platform.window.left, -2235.0f);
  EXPECT_EQ(platform.window.top, -165.0f);
}

TEST_F(Handling, FailedLeftEdgeEndsTheTickBeforeTheTop) {
  platform.pointer.at = {250, 62};
  platform.log.failOn("setLeft");
  EXPECT_FALSE(form.TimerXY_Timer().ok());
  EXPECT_TRUE(platform.log.callsOf("setTop").empty());
}

// A release the window never saw (a box or another window took it) leaves the
// drag timer on; the next tick finds no button held and ends the drag there.
struct HeldCase {
  const char* name;
  int held;
  bool follows;
};

class TickWithButtons : public Handling, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(TickWithButtons, FollowsOnlyWhileAButtonIsHeld) {
  ASSERT_TRUE(form.Picture1_MouseDown(LeftButton, 0, 2235.0f, 165.0f).ok());
  platform.pointer.at = {400, 300};
  platform.pointer.buttons = GetParam().held;
  platform.log.clear();

  ASSERT_TRUE(form.TimerXY_Timer().ok());

  EXPECT_EQ(platform.elements.timerEnabled(ElementId::DragTimer), GetParam().follows);
  if (GetParam().follows) {
    EXPECT_EQ(platform.window.left, 3765.0f);
    EXPECT_EQ(platform.window.top, 4335.0f);
  } else {
    // Nothing moves: not even the pointer is asked for.
    EXPECT_EQ(platform.log.calls(),
              (std::vector<std::string>{"heldButtons", "setTimerEnabled DragTimer off"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, TickWithButtons,
    ::testing::Values(HeldCase{"NoneEndsTheDrag", 0, false}, HeldCase{"Left", LeftButton, true},
                      HeldCase{"RightAlone", RightButton, true},
                      HeldCase{"MiddleAlone", MiddleButton, true},
                      HeldCase{"LeftAndRight", LeftButton | RightButton, true}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- A box during a drag ------------------------------------------------------------------

// The real handlers behind the router, as the program wires them.
class DragAndBox : public Handling {
protected:
  // A tick as the host gives it: only while the drag timer is on.
  void tickIfOn() {
    if (platform.elements.timerEnabled(ElementId::DragTimer))
      router.tick(ElementId::DragTimer);
  }

  EventRouter router{FormHandlers::of(form), platform.elements, platform.messageBox};
};

TEST_F(DragAndBox, SecondPressFarAwayOverflowsAndTheBoxEndsTheDrag) {
  // Window pixel (181, 11) is strip pixel (180, 10): a grab point of (2700, 150) twips.
  router.press(LeftButton, 0, {181, 11});
  platform.pointer.at = {500, 400};
  tickIfOn();
  ASSERT_EQ(platform.window.left, 4800.0f);
  ASSERT_EQ(platform.window.top, 5850.0f);

  // The right button goes down 2,200 px right of the strip: 33,000 twips leave 16 bits.
  platform.pointer.buttons = LeftButton | RightButton;
  int ticksUnderTheBox = 0;
  platform.messageBox.whileShown = [&] {
    // The pointer moves on and the box takes both releases.
    platform.pointer.at = {900, 700};
    for (int i = 0; i < 5; ++i, ++ticksUnderTheBox)
      tickIfOn();
    platform.pointer.buttons = 0;
  };
  router.press(RightButton, 0, {2381, 11});
  platform.messageBox.whileShown = nullptr;

  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, texts::OverflowFailure);
  EXPECT_EQ(ticksUnderTheBox, 5);
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
  // The window stayed put under the box and after it.
  tickIfOn();
  EXPECT_EQ(platform.window.left, 4800.0f);
  EXPECT_EQ(platform.window.top, 5850.0f);

  // The router let go of the mouse too: with no word from the host about held
  // buttons, the next click is a click of its own.
  router.press(LeftButton, 0, {305, 9});
  router.release(LeftButton, 0, {305, 9});
  EXPECT_TRUE(platform.process.ended);
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
}

// ---- Hide and restore ----------------------------------------------------------------------

// The tip the hide fills in from the fake window's caption.
std::u32string expectedTip() {
  std::u32string tip = U"澜岫时间校对器";
  tip.push_back(U'\0');
  tip.resize(64, U' ');
  return tip;
}

TEST_F(Handling, HideFillsTheRecordAddsTheIconThenHides) {
  ASSERT_TRUE(form.Image1_Click().ok());

  const NotifyIconData& data = form.trayData();
  EXPECT_EQ(data.cbSize, 88u);
  EXPECT_EQ(data.hWnd, platform.window.handle());
  EXPECT_EQ(data.uID, 1u);
  EXPECT_EQ(data.uFlags, 7u);
  EXPECT_EQ(data.uCallbackMessage, 512u);
  EXPECT_EQ(data.hIcon, platform.window.iconHandle());
  EXPECT_EQ(data.szTip, expectedTip());

  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{"trayNotify 0", "hide"}));
  EXPECT_TRUE(platform.tray.iconShown);
  EXPECT_FALSE(platform.window.visible);

  auto sent = toAnsiRecord(data, platform.codec);
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(platform.tray.lastRecord, *sent);
}

struct MoveCase {
  float twips;
  bool restores;
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) {
  return out << c.twips;
}

class IconReport : public Handling, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(IconReport, OnlyALeftDoubleClickRestores) {
  const MoveCase c = GetParam();
  ASSERT_TRUE(form.Image1_Click().ok());
  const TrayRecordBytes added = platform.tray.lastRecord;
  platform.log.clear();

  ASSERT_TRUE(form.Form_MouseMove(0, 0, c.twips, 0.0f).ok());

  if (c.restores) {
    EXPECT_EQ(platform.log.calls(),
              (std::vector<std::string>{"setState 0", "show", "trayNotify 2"}));
    EXPECT_TRUE(platform.window.visible);
    EXPECT_FALSE(platform.tray.iconShown);
    // The removal names the icon the hide added.
    EXPECT_EQ(platform.tray.lastRecord, added);
  } else {
    EXPECT_TRUE(platform.log.calls().empty());
    EXPECT_FALSE(platform.window.visible);
    EXPECT_TRUE(platform.tray.iconShown);
  }
}

// A report of mouse message n arrives as 15 n twips.
INSTANTIATE_TEST_SUITE_P(Reports, IconReport,
                         ::testing::Values(MoveCase{7725.0f, true},  // 515, left double-click
                                           MoveCase{7724.9f, true},  // 514.99
                                           MoveCase{7732.4f, true},  // 515.49
                                           MoveCase{7717.6f, true},  // 514.51
                                           MoveCase{7732.5f, false}, // 515.5 goes to 516
                                           MoveCase{7717.5f, false}, // 514.5 goes to 514
                                           MoveCase{7680.0f, false}, // 512, moving over the icon
                                           MoveCase{7695.0f, false}, // 513, left down
                                           MoveCase{7710.0f, false}, // 514, left up
                                           MoveCase{7740.0f, false}, // 516, right down
                                           MoveCase{7755.0f, false}, // 517, right up
                                           MoveCase{7770.0f, false}, // 518, right double-click
                                           MoveCase{4875.0f, false}, // the window's right edge
                                           MoveCase{-7725.0f, false}));

TEST_F(Handling, ReportTooLargeForThirtyTwoBitsIsAnOverflow) {
  Status status = form.Form_MouseMove(0, 0, 1e12f, 0.0f);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::Overflow);
  EXPECT_TRUE(platform.log.calls().empty());
}

TEST_F(Handling, HideAfterARestoreAddsTheSameIconAgain) {
  platform.window.left = 1515.0f;
  platform.window.top = 765.0f;
  ASSERT_TRUE(form.Image1_Click().ok());
  const TrayRecordBytes first = platform.tray.lastRecord;
  ASSERT_TRUE(form.Form_MouseMove(0, 0, 7725.0f, 0.0f).ok());
  platform.log.clear();

  ASSERT_TRUE(form.Image1_Click().ok());

  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{"trayNotify 0", "hide"}));
  EXPECT_EQ(platform.tray.lastRecord, first);
  EXPECT_EQ(form.trayData().uID, 1u);
  EXPECT_EQ(form.trayData().szTip, expectedTip());
  // Nothing in hide or restore moves the window.
  EXPECT_EQ(platform.window.left, 1515.0f);
  EXPECT_EQ(platform.window.top, 765.0f);
}

TEST_F(Handling, DoubleClickReportOnAShownWindowChangesNothingVisible) {
  // No hide yet: the removal names no icon and fails without notice.
  platform.tray.hostPresent = false;
  ASSERT_TRUE(form.Form_MouseMove(0, 0, 7725.0f, 0.0f).ok());
  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{"setState 0", "show", "trayNotify 2"}));
  EXPECT_TRUE(platform.window.visible);
  EXPECT_EQ(platform.window.state, WindowState::Normal);
}

TEST_F(Handling, FailedStateChangeEndsTheRestoreBeforeShowing) {
  ASSERT_TRUE(form.Image1_Click().ok());
  platform.log.clear();
  platform.log.failOn("setState");

  EXPECT_FALSE(form.Form_MouseMove(0, 0, 7725.0f, 0.0f).ok());
  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{"setState 0"}));
  EXPECT_TRUE(platform.tray.iconShown);
}

// Without a notification area, or when the icon cannot be added, hiding would
// strand the window; it goes to the taskbar instead.
struct NoIconCase {
  const char* name;
  bool hostPresent;
  bool addFails;
  std::vector<std::string> calls;
};

std::ostream& operator<<(std::ostream& out, const NoIconCase& c) {
  return out << c.name;
}

class NoIcon : public Handling, public ::testing::WithParamInterface<NoIconCase> {};

TEST_P(NoIcon, MinimisesInsteadOfHiding) {
  const NoIconCase c = GetParam();
  platform.tray.hostPresent = c.hostPresent;
  if (c.addFails)
    platform.log.failOn("trayNotify 0");

  ASSERT_TRUE(form.Image1_Click().ok());

  EXPECT_EQ(platform.log.calls(), c.calls);
  EXPECT_EQ(platform.window.state, WindowState::Minimized);
  EXPECT_TRUE(platform.window.visible);
  EXPECT_FALSE(platform.tray.iconShown);
  EXPECT_EQ(form.trayData().uID, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Trays, NoIcon,
    ::testing::Values(NoIconCase{"NoTrayHost", false, false, {"setState 1"}},
                      NoIconCase{"AddRefused", true, true, {"trayNotify 0", "setState 1"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Handling, FailedHideIsReported) {
  platform.log.failOn("hide");
  EXPECT_FALSE(form.Image1_Click().ok());
}

// ---- A restore that comes while another handler runs ----------------------------------------

// Passes the record on to the fake tray, then runs what arrives while the tray
// is told: on Windows the call waits on the shell, and requests sent to the
// window meanwhile (a second start's "show") are answered inside it.
class TellingTray final : public Tray {
public:
  explicit TellingTray(Tray& inner) : m_inner(inner) {}
  bool available() const override { return m_inner.available(); }
  Status notify(TrayMessage message, TrayRecordBytes& record) override {
    Status status = m_inner.notify(message, record);
    if (message == TrayMessage::Add && whileAdding)
      std::exchange(whileAdding, nullptr)();
    return status;
  }

  std::function<void()> whileAdding;

private:
  Tray& m_inner;
};

// The real handlers behind the router, with the tray above.
class RestoreDuringAHandler : public Handling {
protected:
  void click(PixelPoint point) {
    router.press(LeftButton, 0, point);
    router.release(LeftButton, 0, point);
  }

  TellingTray tray{platform.tray};
  Services services{platform.elements, platform.window, platform.messageBox, platform.systemClock,
                    platform.http,     platform.codec,  platform.elapsed,    tray,
                    platform.pointer,  platform.process};
  FormTime realForm{services};
  EventRouter router{FormHandlers::of(realForm), platform.elements, platform.messageBox};
};

TEST_F(RestoreDuringAHandler, ShowRequestWhileHidingBringsTheWindowBackAfterTheHide) {
  tray.whileAdding = [this] { router.trayReport(515); };
  click({280, 8}); // minimise
  // Run inside the hide, the restore would take the icon down before the
  // window went: hidden, with nothing to bring it back by.
  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{"trayNotify 0", "hide", "setState 0",
                                                            "show", "trayNotify 2"}));
  EXPECT_TRUE(platform.window.visible);
  EXPECT_FALSE(platform.tray.iconShown);
  EXPECT_TRUE(platform.messageBox.shown.empty());
  // Once the hide is done, reports go straight through again.
  click({280, 8});
  ASSERT_FALSE(platform.window.visible);
  router.trayReport(515);
  EXPECT_TRUE(platform.window.visible);
  EXPECT_FALSE(platform.tray.iconShown);
}

// A box takes the window's mouse, not the restore: a window minimised from the
// taskbar under its box comes back with it, on both platforms.
TEST_F(RestoreDuringAHandler, ShowRequestWhileABoxIsOpenRestoresTheWindow) {
  platform.log.failOn("openInBrowser", makeError(ErrorKind::Unavailable, "no browser"));
  platform.messageBox.whileShown = [this] {
    ASSERT_TRUE(platform.window.setState(WindowState::Minimized).ok());
    router.trayReport(515);
  };
  click({250, 10}); // the link, which cannot open: its box comes up
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.window.state, WindowState::Normal);
  EXPECT_TRUE(platform.window.visible);
}

// ---- Close and the link --------------------------------------------------------------------

TEST_F(Handling, CloseEndsTheProcessAndTouchesNothingElse) {
  ASSERT_TRUE(form.Image2_Click().ok());
  EXPECT_TRUE(platform.process.ended);
  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{"endProcess"}));
}

TEST_F(Handling, EveryLinkClickOpensTheHomePage) {
  ASSERT_TRUE(form.Label3_Click().ok());
  ASSERT_TRUE(form.Label3_Click().ok());
  const std::string call = std::string("openInBrowser ") + settings::HomePageAddress;
  EXPECT_EQ(platform.log.calls(), (std::vector<std::string>{call, call}));
}

TEST_F(Handling, LinkThatCannotOpenTellsTheUser) {
  platform.log.failOn("openInBrowser", makeError(ErrorKind::Unavailable, "xdg-open missing"));
  Status status = form.Label3_Click();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().prompt.find("无法打开浏览器"), std::string::npos);
  EXPECT_EQ(status.error().prompt.find("xdg-open"), std::string::npos);
}

} // namespace
} // namespace xiaoshi
