// The routing of the host's mouse events, ticks and tray reports to the form's handlers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/fake/fake_platform.h"
#include "form/event_router.h"
#include "tests/window/window_fixture.h"

namespace xiaoshi {
namespace {

// The router, with handlers that write down their calls.
class Routing : public testing::Test {
protected:
  // Each handler the router can call is replaced by a recorder, so a test reads the routing as a
  // list of strings. The handlers are moved into the router at the end, and from then on tests
  // steer them only through the fields below.
  Routing() {
    FormHandlers h;
    // Makes a handler without arguments. It first writes its name down, then runs whatever the
    // test queued for that name, and only then picks its result, so nested calls land in the list
    // after the name of the handler that waits.
    auto plain = [this](std::string name, Status result = {}) {
      return [this, name, result] {
        calls.push_back(name);
        if (auto wait = whileWaiting.find(name); wait != whileWaiting.end()) {
          // The action is moved out and its entry erased before it runs. It therefore runs once,
          // even if it makes the same handler run again, and the erase cannot destroy a function
          // that is still executing.
          const auto during = std::move(wait->second);
          whileWaiting.erase(wait);
          during();
        }
        // The exchange empties the field, so one error fails one handler call. Nested actions have
        // already run by now, so a handler started inside the wait would take the error before the
        // one that waits.
        return nextError ? Status(*std::exchange(nextError, std::nullopt)) : result;
      };
    };
    // Makes a mouse handler that writes its name, button, shift state and position, as in
    // "Picture1_MouseDown 1 0 2700 150". It does not look at whileWaiting, so only handlers made
    // by plain can be made to wait.
    auto mouse = [this](std::string name) {
      return [this, name](int button, int shift, float x, float y) -> Status {
        // The coordinates are cut to whole numbers, which keeps the expected strings free of
        // decimals.
        calls.push_back(name + " " + std::to_string(button) + " " + std::to_string(shift) + " " +
                        std::to_string(int(x)) + " " + std::to_string(int(y)));
        return nextError ? Status(*std::exchange(nextError, std::nullopt)) : Status();
      };
    };
    h.formLoad = plain("Form_Load");
    h.timer1Timer = plain("Timer1_Timer");
    h.timerXYTimer = plain("TimerXY_Timer");
    h.image1Click = plain("Image1_Click");
    h.image2Click = plain("Image2_Click");
    h.image3Click = plain("Image3_Click");
    h.label3Click = plain("Label3_Click");
    h.picture1MouseDown = mouse("Picture1_MouseDown");
    h.picture1MouseUp = mouse("Picture1_MouseUp");
    h.formMouseMove = mouse("Form_MouseMove");
    // The router works on the fake platform's elements and message box, so timers it stops and
    // boxes it opens can be checked from the test.
    router = std::make_unique<EventRouter>(std::move(h), platform.elements, platform.messageBox);
  }

  // Declared before the router, which is built on parts of it, so that it is destroyed after the
  // router.
  fake::FakePlatform platform;
  std::vector<std::string> calls;
  // Taken by the next handler that finishes, whichever that is; later calls succeed again.
  std::optional<Error> nextError;
  // What the host delivers while a handler of this name waits for an answer.
  std::map<std::string, std::function<void()>> whileWaiting;
  // Held by pointer so that a test can put a router with handlers of its own in its place.
  std::unique_ptr<EventRouter> router;
};

// One mouse event as the host reports it, in window pixels. The point may lie outside the window
// or be negative, as while a button is held.
struct Step {
  enum Kind { Press, Release, Move } kind;
  int button; // the button, or the buttons held for a move
  PixelPoint point;
};

// A sequence of events and the complete list of handler calls it must cause, in order. An empty
// list means that no handler may run.
struct RoutingCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> calls;
};

// Each case gets a fresh fixture, so a button left held by one case cannot affect the next.
class RoutingTable : public Routing, public testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTable, HandlerCalls) {
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
    case Step::Press:
      router->press(step.button, 0, step.point);
      break;
    case Step::Release:
      router->release(step.button, 0, step.point);
      break;
    case Step::Move:
      router->move(step.button, 0, step.point);
      break;
    }
  }
  // Comparing the whole list catches a call too many or in the wrong order as well as a missing
  // one.
  EXPECT_EQ(calls, GetParam().calls);
}

// Short names keep the table narrow. In the expected strings the left button shows as 1, the right
// as 2 and the middle as 4.
constexpr int L = LeftButton;
constexpr int R = RightButton;
constexpr int M = MiddleButton;
// A pixel is 15 twips. On the strip, (181, 11) gives (181 - 1) * 15 = 2700 and (11 - 1) * 15 =
// 150, and the far release at (900, -40) gives 899 * 15 = 13485 and -41 * 15 = -615. The window's
// own moves have no such offset: (10, 50) gives 150 and 750. A click needs press and release of
// the left button on the same element, whereas the strip hears of each button and gets releases
// wherever they happen. Moves during a strip drag reach no handler.
INSTANTIATE_TEST_SUITE_P(
    Mouse, RoutingTable,
    testing::Values(
        RoutingCase{"ClickOnMinimise",
                    {{Step::Press, L, {280, 8}}, {Step::Release, L, {281, 9}}},
                    {"Image1_Click"}},
        RoutingCase{"ClickOnMinimiseFrame",
                    {{Step::Press, L, {273, 1}}, {Step::Release, L, {273, 1}}},
                    {"Image1_Click"}},
        RoutingCase{"ClickOnClose",
                    {{Step::Press, L, {305, 9}}, {Step::Release, L, {305, 9}}},
                    {"Image2_Click"}},
        RoutingCase{"ClickOnCalibrate",
                    {{Step::Press, L, {290, 45}}, {Step::Release, L, {290, 45}}},
                    {"Image3_Click"}},
        RoutingCase{"ClickOnLink",
                    {{Step::Press, L, {250, 10}}, {Step::Release, L, {250, 10}}},
                    {"Label3_Click"}},
        RoutingCase{"PressedOnOneButtonReleasedOnAnother",
                    {{Step::Press, L, {280, 8}}, {Step::Release, L, {305, 9}}},
                    {}},
        RoutingCase{
            "RightClickIsNoClick", {{Step::Press, R, {280, 8}}, {Step::Release, R, {280, 8}}}, {}},
        RoutingCase{
            "TitleTextStartsNoDrag",
            {{Step::Press, L, {30, 8}}, {Step::Move, L, {200, 200}}, {Step::Release, L, {30, 8}}},
            {}},
        // Twips from the strip's inner area, which begins at window pixel (1, 1).
        RoutingCase{"PressOnTheStripSurface",
                    {{Step::Press, L, {181, 11}}, {Step::Release, L, {181, 11}}},
                    {"Picture1_MouseDown 1 0 2700 150", "Picture1_MouseUp 1 0 2700 150"}},
        RoutingCase{"StripBorderGivesNegativeTwips",
                    {{Step::Press, L, {0, 0}}, {Step::Release, L, {0, 0}}},
                    {"Picture1_MouseDown 1 0 -15 -15", "Picture1_MouseUp 1 0 -15 -15"}},
        RoutingCase{"ReleaseOutsideTheWindowEndsTheDrag",
                    {{Step::Press, M, {181, 11}},
                     {Step::Move, M, {900, -40}},
                     {Step::Release, M, {900, -40}}},
                    {"Picture1_MouseDown 4 0 2700 150", "Picture1_MouseUp 4 0 13485 -615"}},
        RoutingCase{"SecondButtonOnTheStripGivesANewGrabPoint",
                    {{Step::Press, L, {181, 11}},
                     {Step::Press, R, {191, 12}},
                     {Step::Release, R, {191, 12}},
                     {Step::Release, L, {191, 12}}},
                    {"Picture1_MouseDown 1 0 2700 150", "Picture1_MouseDown 2 0 2850 165",
                     "Picture1_MouseUp 2 0 2850 165", "Picture1_MouseUp 1 0 2850 165"}},
        RoutingCase{"StripKeepsTheMouseOverAButton",
                    {{Step::Press, L, {181, 11}}, {Step::Release, L, {280, 8}}},
                    {"Picture1_MouseDown 1 0 2700 150", "Picture1_MouseUp 1 0 4185 105"}},
        RoutingCase{"MovesOnTheWindowSurfaceInTwips",
                    {{Step::Move, 0, {10, 50}}, {Step::Move, 0, {324, 72}}},
                    {"Form_MouseMove 0 0 150 750", "Form_MouseMove 0 0 4860 1080"}},
        RoutingCase{"MovesOverElementsAndStripAreNotTheWindows",
                    {{Step::Move, 0, {40, 40}},
                     {Step::Move, 0, {100, 10}},
                     {Step::Move, 0, {290, 45}},
                     {Step::Move, 0, {400, 10}}},
                    {}},
        // The window keeps the pointer while a button is held on its background.
        RoutingCase{"HeldOnTheBackgroundMovesComeFromOutside",
                    {{Step::Press, L, {10, 50}},
                     {Step::Move, L, {515, 10}},
                     {Step::Release, L, {515, 10}},
                     {Step::Move, 0, {515, 10}}},
                    {"Form_MouseMove 1 0 7725 150"}}),
    [](const auto& test) { return std::string(test.param.name); });

// An error returned by a click handler and the prompts the user must then see, one for each box.
struct ErrorCase {
  const char* name;
  Error error;
  std::vector<std::string> shown;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class HandlerErrors : public Routing, public testing::WithParamInterface<ErrorCase> {};

TEST_P(HandlerErrors, ClickErrorsAreShownToTheUser) {
  // The click below lands on the link, so Label3_Click is the handler that returns this error.
  nextError = GetParam().error;
  router->press(L, 0, {250, 10});
  router->release(L, 0, {250, 10});
  // All prompts are gathered before comparing, so a second box for the same error would fail the
  // test too.
  std::vector<std::string> shown;
  for (const auto& box : platform.messageBox.shown) {
    shown.push_back(box.prompt);
    EXPECT_FALSE(box.title.has_value()); // the application's title
  }
  EXPECT_EQ(shown, GetParam().shown);
}

// An error with a prompt of its own shows that prompt. The other two, one with a developer's text
// and one without, must both end in the same general text.
INSTANTIATE_TEST_SUITE_P(
    Messages, HandlerErrors,
    testing::Values(ErrorCase{"ItsOwnPrompt",
                              Error{ErrorKind::Failed, "no browser could be opened",
                                    "无法打开浏览器"},
                              {"无法打开浏览器"}},
                    // The developer's text is for the log, never for the box.
                    ErrorCase{"GenericWithoutAPrompt",
                              makeError(ErrorKind::Failed, "no browser could be opened"),
                              {"操作失败"}},
                    ErrorCase{"GenericWhenEmpty", makeError(ErrorKind::Failed), {"操作失败"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Events that arrive while a handler waits: the window goes on answering, but
// handlers run one at a time, and only the close button cuts through.
TEST_F(Routing, WhileAHandlerWaitsOnlyCloseAndTheWindowsOwnEventsRun) {
  // A full click, press and release at one point, so no button stays held between two of the
  // events sent below.
  auto click = [this](PixelPoint point) {
    router->press(L, 0, point);
    router->release(L, 0, point);
  };
  // Sends one event of each sort while the outer handler has not returned. The order here fixes
  // the order of the expected nested calls.
  const auto others = [&] {
    click({290, 45}); // calibrate
    click({280, 8});  // minimise
    click({250, 10}); // link
    click({181, 11}); // the strip: a drag may start
    router->trayReport(515);
    router->tick(ElementId::ClockTimer);
    click({305, 9}); // close
  };
  // Calibrate, minimise and link are absent because their clicks are dropped, not queued. The
  // strip's press and release, the tray report, the tick and close remain in the order sent; the
  // report's x is 515 * 15 = 7725.
  const std::vector<std::string> nested = {
      "Picture1_MouseDown 1 0 2700 150",
      "Picture1_MouseUp 1 0 2700 150",
      "Form_MouseMove 0 0 7725 0",
      "Timer1_Timer",
      "Image2_Click",
  };
  for (const char* waiting : {"Form_Load", "Image3_Click"}) {
    SCOPED_TRACE(waiting);
    calls.clear();
    // Set again for each round, since a handler removes its entry when it uses it.
    whileWaiting[waiting] = others;
    // The view compares the text; comparing the bare pointers would depend on where the literals
    // are stored.
    if (std::string_view(waiting) == "Form_Load")
      router->load();
    else
      click({290, 45});
    // The waiting handler comes first because it writes its name down before it starts to wait.
    std::vector<std::string> expected = {waiting};
    expected.insert(expected.end(), nested.begin(), nested.end());
    EXPECT_EQ(calls, expected);
  }
  // Once the handler is done, clicks run again.
  calls.clear();
  click({290, 45});
  EXPECT_EQ(calls, std::vector<std::string>{"Image3_Click"});
  // A tick that waits (a retried start-up) lets the user's own click through.
  calls.clear();
  // Unlike the start-up and the calibration above, a running tick does not hold clicks off, so
  // Image3_Click runs inside it.
  whileWaiting["Timer1_Timer"] = [&] { click({290, 45}); };
  router->tick(ElementId::ClockTimer);
  EXPECT_EQ(calls, (std::vector<std::string>{"Timer1_Timer", "Image3_Click"}));
}

// The window shows it is busy while the start-up or a calibration waits, since those hold the
// other clicks off; the short handlers and the ticks (a retried start-up's too, which lets
// clicks through) leave it alone.
struct BusyCase {
  // One way to start a handler, and whether the window must be busy while it runs. The action
  // takes the router as an argument because the table is set up apart from the fixture that owns
  // the router.
  const char* name;
  std::function<void(EventRouter&)> act;
  // Must be a name given to plain, since the test looks at the busy state from inside that
  // handler's wait.
  const char* handler;
  bool busy;
};

void PrintTo(const BusyCase& c, std::ostream* os) {
  *os << c.name;
}

class BusyTable : public Routing, public testing::WithParamInterface<BusyCase> {};

TEST_P(BusyTable, WhileTheHandlerRuns) {
  router->tellBusyTo(platform.window);
  // Starts empty so that a handler that never ran is told apart from one that ran while the window
  // was not busy.
  std::optional<bool> busyInside;
  whileWaiting[GetParam().handler] = [&] { busyInside = platform.window.busy; };
  GetParam().act(*router);
  ASSERT_TRUE(busyInside.has_value()) << GetParam().handler << " did not run";
  EXPECT_EQ(*busyInside, GetParam().busy);
  EXPECT_FALSE(platform.window.busy) << "still busy after it";
  const std::vector<std::string> told = platform.log.callsOf("setBusy");
  const std::vector<std::string> onAndOff = {"setBusy 1", "setBusy 0"};
  // A handler that is not a busy one must cause no setBusy call at all; switching the state to its
  // old value would fail here as well. A busy one causes exactly one on and one off.
  EXPECT_EQ(told, GetParam().busy ? onAndOff : std::vector<std::string>());
}

// A free function, because the captureless lambdas in the table below have no fixture to call.
void clickAt(EventRouter& router, PixelPoint point) {
  router.press(L, 0, point);
  router.release(L, 0, point);
}

// Calibration appears three times, by mouse, by keyboard and by the press action, since each way
// in must set the busy state alike. The remaining rows must leave it untouched.
INSTANTIATE_TEST_SUITE_P(
    Busy, BusyTable,
    testing::Values(BusyCase{"StartUp", [](EventRouter& r) { r.load(); }, "Form_Load", true},
                    BusyCase{"Calibration",
                             [](EventRouter& r) {
                               clickAt(r, {290, 45});
                             },
                             "Image3_Click", true},
                    BusyCase{"CalibrationFromTheKeyboard",
                             [](EventRouter& r) {
                               // With nothing focused yet, the first Tab lands on calibrate, which
                               // Enter then clicks.
                               r.key(Key::Tab, 0);
                               r.key(Key::Enter, 0);
                             },
                             "Image3_Click", true},
                    BusyCase{"CalibrationByAScreenReader",
                             [](EventRouter& r) { r.activate(ElementId::CalibrateButton); },
                             "Image3_Click", true},
                    BusyCase{"Minimise",
                             [](EventRouter& r) {
                               clickAt(r, {280, 8});
                             },
                             "Image1_Click", false},
                    BusyCase{"Link",
                             [](EventRouter& r) {
                               clickAt(r, {250, 10});
                             },
                             "Label3_Click", false},
                    BusyCase{"Close",
                             [](EventRouter& r) {
                               clickAt(r, {305, 9});
                             },
                             "Image2_Click", false},
                    BusyCase{"ClockTick", [](EventRouter& r) { r.tick(ElementId::ClockTimer); },
                             "Timer1_Timer", false},
                    BusyCase{"DragTick", [](EventRouter& r) { r.tick(ElementId::DragTimer); },
                             "TimerXY_Timer", false}),
    [](const auto& test) { return std::string(test.param.name); });

// Clicks ignored while a calibration waits leave the window busy; its error box comes once it
// is not, and a calibration from inside a tick's wait ends the busy state with it.
TEST_F(Routing, BusyLastsTheWholeWaitAndNotTheBox) {
  router->tellBusyTo(platform.window);
  std::vector<bool> seen;
  whileWaiting["Image3_Click"] = [&] {
    // Both clicks are dropped because the calibration is still running. The state is read after
    // them, which shows that a dropped click does not end it early.
    clickAt(*router, {280, 8});
    clickAt(*router, {290, 45});
    seen.push_back(platform.window.busy);
  };
  // Runs while the error box is up, so the second value seen belongs to the box and must be false.
  platform.messageBox.whileShown = [&] { seen.push_back(platform.window.busy); };
  // The calibration returns this after its wait. A click that got through inside the wait would
  // have taken the error instead.
  nextError = Error{ErrorKind::Failed, "no answer", "网络校时失败"};
  clickAt(*router, {290, 45});
  EXPECT_EQ(calls, std::vector<std::string>{"Image3_Click"});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  // Clears the first half's on and off, so that the count below covers only the calibration inside
  // the tick.
  platform.log.clear();
  calls.clear();
  whileWaiting["Timer1_Timer"] = [&] {
    // The calibration starts and finishes within the tick's wait, so the busy state is off again
    // by the next line although the tick has not returned.
    router->activate(ElementId::CalibrateButton);
    seen.push_back(platform.window.busy);
  };
  router->tick(ElementId::ClockTimer);
  EXPECT_EQ(calls, (std::vector<std::string>{"Timer1_Timer", "Image3_Click"}));
  EXPECT_EQ(platform.log.callsOf("setBusy"), (std::vector<std::string>{"setBusy 1", "setBusy 0"}));
  EXPECT_FALSE(seen.back()) << "the tick still waits, but clicks run again";
}

// No click is involved here: load itself must put the handler's prompt in a box, and only once.
TEST_F(Routing, LoadErrorIsShownLikeAClicks) {
  nextError = Error{ErrorKind::Failed, "load failed", "启动失败"};
  router->load();
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "启动失败");
}

TEST_F(Routing, DragTickErrorEndsTheDrag) {
  ASSERT_TRUE(platform.elements.setTimerEnabled(ElementId::DragTimer, true));
  // A tick without an error leaves the timer on, which shows that the error in the next tick is
  // what stops it.
  router->tick(ElementId::DragTimer);
  EXPECT_TRUE(platform.elements.timerEnabled(ElementId::DragTimer));
  // The drag just ends: the timer goes off and no box appears.
  nextError = makeError(ErrorKind::Overflow, "drag position out of range");
  router->tick(ElementId::DragTimer);
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
  EXPECT_TRUE(platform.messageBox.shown.empty());
}

// Whatever box comes up while the strip is held (here start-up's failure,
// arriving during a drag), the drag ends and the router lets go of the mouse.
TEST_F(Routing, AnyBoxEndsADragAndLetsGoOfTheMouse) {
  // Pressed and not released, so the strip holds the mouse when the box comes up.
  router->press(L, 0, {181, 11});
  ASSERT_TRUE(platform.elements.setTimerEnabled(ElementId::DragTimer, true)); // as the press does
  nextError = Error{ErrorKind::Failed, "load failed", "启动失败"};
  router->load();
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_FALSE(platform.elements.timerEnabled(ElementId::DragTimer));
  // If the strip still held the mouse, this press would arrive as another Picture1_MouseDown, at
  // 304 * 15 = 4560 and 8 * 15 = 120 twips. Image2_Click shows that the hold is gone.
  router->press(L, 0, {305, 9});
  router->release(L, 0, {305, 9});
  EXPECT_EQ(calls, (std::vector<std::string>{"Picture1_MouseDown 1 0 2700 150", "Form_Load",
                                             "Image2_Click"}));
}

TEST_F(Routing, ClockTickErrorsAreNotShown) {
  nextError = makeError(ErrorKind::Failed, "x");
  router->tick(ElementId::ClockTimer);
  // Only the first tick fails. The second must still reach its handler, so an error neither stops
  // later ticks nor opens a box.
  router->tick(ElementId::ClockTimer);
  EXPECT_EQ(calls, (std::vector<std::string>{"Timer1_Timer", "Timer1_Timer"}));
  EXPECT_TRUE(platform.messageBox.shown.empty());
}

TEST_F(Routing, TrayReportsArriveAsMovesWithFifteenTwipsPerMessage) {
  // A tray report has no position. The message number takes the place of the pixel x, with y,
  // button and shift at 0: 512 * 15 = 7680 and 515 * 15 = 7725.
  for (unsigned message : {512u, 515u})
    router->trayReport(message);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"Form_MouseMove 0 0 7680 0", "Form_MouseMove 0 0 7725 0"}));
}

TEST_F(Routing, ReleaseNeverSeenDoesNotKeepTheMouse) {
  router->press(L, 0, {280, 8}); // its release went to a box
  // Tells the router that no button is down now. It forgets the press on minimise without clicking
  // it, so the next press counts as a first press on close.
  router->syncHeldButtons(0);
  router->press(L, 0, {305, 9});
  router->release(L, 0, {305, 9});
  EXPECT_EQ(calls, (std::vector<std::string>{"Image2_Click"}));
}

TEST_F(Routing, SecondButtonKeepsTheFirstPressesElement) {
  router->press(L, 0, {181, 11});
  // The left button is still down, so the strip keeps its hold and the right press over minimise
  // goes to the strip, at 279 * 15 = 4185 and 7 * 15 = 105 twips.
  router->syncHeldButtons(L);
  router->press(R, 0, {280, 8});
  EXPECT_EQ(calls, (std::vector<std::string>{"Picture1_MouseDown 1 0 2700 150",
                                             "Picture1_MouseDown 2 0 4185 105"}));
}

TEST_F(Routing, CursorStaysWithTheStripWhileItHoldsThePointer) {
  router->press(L, 0, {181, 11});
  // The same point over minimise is asked about twice. While the strip holds the mouse, the
  // element under the pointer has no say in the cursor.
  EXPECT_EQ(router->cursor({280, 8}), CursorKind::Arrow);
  router->release(L, 0, {181, 11});
  EXPECT_EQ(router->cursor({280, 8}), CursorKind::Hand);
}

// The keyboard: Tab walks calibrate, the link, minimise and close; Enter and Space click.
struct KeyStep {
  Key key;
  int shift = 0;
};
constexpr KeyStep TabKey{Key::Tab};
constexpr KeyStep BackTab{Key::Tab, 1};
constexpr KeyStep EnterKey{Key::Enter};
constexpr KeyStep SpaceKey{Key::Space};

// A series of keys, the clicks they cause and where the focus must be at the end, which can differ
// even when no click happens.
struct KeyCase {
  const char* name;
  std::vector<KeyStep> keys;
  std::vector<std::string> calls;
  // Empty means that no element has the focus.
  std::optional<ElementId> focused; // afterwards
};

class KeyTable : public Routing, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, HandlerCallsAndFocus) {
  for (const KeyStep& step : GetParam().keys)
    router->key(step.key, step.shift);
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(router->focusedElement(), GetParam().focused);
}

// The focus goes round in a circle in both directions. Tab, Tab, Shift+Tab visits calibrate, link
// and calibrate again, so Enter gives Image3_Click. From no focus at all, Tab starts at the first
// element and Shift+Tab at the last.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyTable,
    testing::Values(
        KeyCase{"NothingFocusedAtFirst", {EnterKey, SpaceKey}, {}, std::nullopt},
        KeyCase{
            "FirstTabCalibrates", {TabKey, EnterKey}, {"Image3_Click"}, ElementId::CalibrateButton},
        KeyCase{"SecondTabIsTheLink",
                {TabKey, TabKey, SpaceKey},
                {"Label3_Click"},
                ElementId::HomePageLink},
        KeyCase{"ThirdTabMinimises",
                {TabKey, TabKey, TabKey, EnterKey},
                {"Image1_Click"},
                ElementId::MinimiseButton},
        KeyCase{"FourthTabCloses",
                {TabKey, TabKey, TabKey, TabKey, SpaceKey},
                {"Image2_Click"},
                ElementId::CloseButton},
        KeyCase{"FifthTabWrapsToCalibrate",
                {TabKey, TabKey, TabKey, TabKey, TabKey, EnterKey},
                {"Image3_Click"},
                ElementId::CalibrateButton},
        KeyCase{"ShiftTabFirstIsClose", {BackTab}, {}, ElementId::CloseButton},
        KeyCase{"ShiftTabGoesBack",
                {TabKey, TabKey, BackTab, EnterKey},
                {"Image3_Click"},
                ElementId::CalibrateButton},
        KeyCase{"ShiftTabWrapsToClose", {TabKey, BackTab}, {}, ElementId::CloseButton},
        // Escape has nothing to cancel: focus stays, nothing runs.
        KeyCase{"EscapeChangesNothing", {TabKey, {Key::Escape}}, {}, ElementId::CalibrateButton},
        KeyCase{"CtrlOrAltEnterIsNoClick",
                {TabKey, {Key::Enter, 2}, {Key::Space, 4}},
                {},
                ElementId::CalibrateButton},
        KeyCase{"ShiftEnterClicks",
                {TabKey, {Key::Enter, 1}},
                {"Image3_Click"},
                ElementId::CalibrateButton}),
    [](const auto& test) { return std::string(test.param.name); });

// The order of these calls matters, because the answer for Enter and Space depends on the focus.
// Tab sets it to calibrate, after which Space is used; Enter with Ctrl is still refused although
// an element has the focus.
TEST_F(Routing, KeysTheWindowUsesAreReportedUsed) {
  EXPECT_FALSE(router->key(Key::Enter, 0)); // nothing focused yet
  EXPECT_FALSE(router->key(Key::Escape, 0));
  EXPECT_TRUE(router->key(Key::Tab, 0));
  EXPECT_TRUE(router->key(Key::Space, 0));
  EXPECT_FALSE(router->key(Key::Enter, 2));
}

// Enter and the press action obey the rule for handlers already running, as a
// click does: while the calibration waits, only close gets through.
TEST_F(Routing, KeyboardAndPressActionWaitLikeClicks) {
  router->key(Key::Tab, 0); // calibrate
  whileWaiting["Image3_Click"] = [this] {
    // This and the next two calls leave no trace in the list: the focused calibrate button and
    // both press actions are held off by the running calibration.
    router->key(Key::Enter, 0);
    router->activate(ElementId::CalibrateButton);
    router->activate(ElementId::HomePageLink);
    // Moving the focus is allowed during the wait. Shift+Tab goes back from calibrate and wraps to
    // close, so the Enter that follows gives one Image2_Click and the press action after it a
    // second.
    router->key(Key::Tab, 1); // close
    router->key(Key::Enter, 0);
    router->activate(ElementId::CloseButton);
  };
  router->key(Key::Enter, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"Image3_Click", "Image2_Click", "Image2_Click"}));
  // After the wait the calibrate button works again, and an element without a click handler adds
  // nothing to the list.
  calls.clear();
  router->activate(ElementId::CalibrateButton);
  router->activate(ElementId::DisplayLine); // no click handler
  EXPECT_EQ(calls, std::vector<std::string>{"Image3_Click"});
}

// Minimise from the keyboard is the same hide: the icon's reports wait until it is done.
TEST_F(Routing, KeyboardMinimiseHoldsTheIconsReports) {
  whileWaiting["Image1_Click"] = [this] { router->trayReport(515); };
  // Three Tabs pass calibrate and the link and stop on minimise, which Space clicks. The report
  // sent during that handler must not be lost: it appears in the list after the click.
  for (int i = 0; i < 3; ++i)
    router->key(Key::Tab, 0);
  router->key(Key::Space, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"Image1_Click", "Form_MouseMove 0 0 7725 0"}));
}

TEST_F(Routing, KeyboardClickErrorsAreShown) {
  nextError = Error{ErrorKind::Failed, "no browser could be opened", "无法打开浏览器"};
  // Two Tabs reach the link. Its error must show the same prompt as when the link is clicked with
  // the mouse.
  router->key(Key::Tab, 0);
  router->key(Key::Tab, 0);
  router->key(Key::Enter, 0);
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].prompt, "无法打开浏览器");
}

// The mark is drawn only while the window has the keyboard and an element is
// focused; otherwise the paint is the window's own, call for call.
TEST_F(Routing, FocusMarkOnlyWhileTheWindowHasTheKeyboard) {
  // One fixed text for every label, so that two paints differ only by the focus mark.
  const CaptionOf captions = [](ElementId) {
    return std::string_view("北京时间：2026-12-19 08:00:00");
  };
  // A new canvas for each paint, so the calls returned belong to that paint alone.
  auto paintCalls = [&] {
    test::RecordingCanvas canvas;
    router->paint(canvas, captions);
    return canvas.calls;
  };
  // The reference is taken before the window has the keyboard, and every later paint is compared
  // with it.
  const std::vector<std::string> plain = paintCalls();
  router->keyboardFocus(true);
  EXPECT_EQ(paintCalls(), plain) << "no element focused yet";
  router->key(Key::Tab, 0);
  // Losing the keyboard hides the mark but keeps the focused element, which is why the first row
  // below expects calibrate with no further Tab.
  router->keyboardFocus(false);
  EXPECT_EQ(paintCalls(), plain) << "the window lost the keyboard";
  router->keyboardFocus(true);
  // The Tabs are counted from the row before, not from the start, so the order of the rows
  // matters.
  struct Mark {
    int tabs;
    std::vector<std::string> outlines;
  };
  const std::vector<Mark> marks = {
      {0, {"outline 8 @273,29 38x38", "outline 14 @274,30 36x36"}}, // calibrate
      {1, {"outline 14 @241,5 25x17"}},                             // the link
      {1, {"outline 8 @274,2 15x15", "outline 14 @275,3 13x13"}},   // minimise
      {1, {"outline 8 @298,2 15x15", "outline 14 @299,3 13x13"}},   // close
  };
  for (const Mark& mark : marks) {
    for (int i = 0; i < mark.tabs; ++i)
      router->key(Key::Tab, 0);
    std::vector<std::string> expected = plain;
    // The outlines come after everything else in the paint, so nothing of the window is drawn over
    // them. On the buttons the second one lies a pixel inside the first: 38x38 at (273, 29), then
    // 36x36 at (274, 30).
    expected.insert(expected.end(), mark.outlines.begin(), mark.outlines.end());
    EXPECT_EQ(paintCalls(), expected) << roleName(*router->focusedElement());
  }
}

// A screen reader watching the display line hears the clock's count once a
// minute, and every change a handler makes: the start-up's, a calibration's (also
// one that runs while a tick waits), after which the minute starts again.
TEST_F(Routing, DisplayLineChangesToldAtMostOnceAMinute) {
  std::vector<std::string> told;
  int tick = 0;
  // Acts as a handler that has just changed the label: it asks the router whether to announce the
  // change and notes who was told yes.
  auto change = [&](const std::string& by) {
    if (router->tellCaptionChange(ElementId::DisplayLine))
      told.push_back(by);
  };
  FormHandlers h;
  h.timer1Timer = [&] {
    change(std::to_string(tick));
    // A retried start-up's tick waits; the user calibrates meanwhile.
    if (tick == 200)
      router->activate(ElementId::CalibrateButton);
    return Status();
  };
  h.image3Click = [&] {
    change("calibration " + std::to_string(tick));
    return Status();
  };
  h.formLoad = [&] {
    change("start-up");
    return Status();
  };
  // Replaces the fixture's router. The handlers above read the router field when they run, so
  // their questions reach this new one.
  router = std::make_unique<EventRouter>(std::move(h), platform.elements, platform.messageBox);
  router->load();
  for (tick = 1; tick <= 270; ++tick) {
    if (tick == 75)
      router->activate(ElementId::CalibrateButton);
    router->tick(ElementId::ClockTimer);
  }
  // The start-up is told at once, then the 60th tick. The calibration comes before tick 75 is
  // sent, so that tick counts as the first and 134 as the 60th, followed by 194. The calibration
  // inside tick 200 starts the count again at 201, which gives 260.
  EXPECT_EQ(told, (std::vector<std::string>{"start-up", "60", "calibration 75", "134", "194",
                                            "calibration 200", "260"}));
  EXPECT_TRUE(router->tellCaptionChange(ElementId::TitleText)) << "other labels: every change";
}

// The minute is counted in the ticks that change the line: ticks aimed at a probe, or early,
// change nothing and do not count.
TEST_F(Routing, TicksThatChangeNothingDoNotCountTowardsTheMinute) {
  std::vector<int> told;
  int tick = 0;
  FormHandlers h;
  h.timer1Timer = [&] {
    // Every other tick is a probe's: the line stays as it is.
    if (tick % 2 == 0 && router->tellCaptionChange(ElementId::DisplayLine))
      told.push_back(tick);
    return Status();
  };
  router = std::make_unique<EventRouter>(std::move(h), platform.elements, platform.messageBox);
  for (tick = 1; tick <= 250; ++tick)
    router->tick(ElementId::ClockTimer);
  // Tick 2 is the first change and is told at once. The 60th changing tick after it is 2 + 60 * 2
  // = 122, and the next is 242. Counting every tick would have given 62 instead.
  EXPECT_EQ(told, (std::vector<int>{2, 122, 242}));
}

} // namespace
} // namespace xiaoshi
