// The frameless window on Qt: its pixels as the core's router paints them, its repaints, and
// its keys, mouse and cursor as the core is told them.
#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "backends/fake/fake_platform.h"
#include "backends/qt/canvas.h"
#include "backends/qt/classic_palette.h"
#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/resources.h"
#include "form/event_router.h"
#include "tests/backends/qt/event_loop_fixture.h"
#include "window/layout.h"

namespace xiaoshi {
namespace {

using test::processEventsUntil;

// The window as the program builds it, painted by the core's router, rendered into an image.
class RenderedWindow : public testing::Test {
protected:
  RenderedWindow() { widget.setEvents(&router); }

  QImage render() {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows wherever nothing was painted
    widget.render(&image);
    return image;
  }
  QColor colour(SystemColour index) const { return qt::systemColour(index, qt::classicPalette()); }
  static QImage picture(ResourceId id) {
    return qt::compiledPicture(id).convertToFormat(QImage::Format_RGB32);
  }

  qt::Resources resources;
  qt::QtElements elements{layout::formSpec()};
  qt::FormWidget widget{layout::formSpec(), resources, elements};
  fake::FakePlatform platform;
  EventRouter router{FormHandlers{}, elements, platform.messageBox};
};

TEST_F(RenderedWindow, SizeTitleAndFrameFromTheLayout) {
  EXPECT_EQ(widget.size(), QSize(325, 73));
  EXPECT_EQ(widget.minimumSize(), widget.maximumSize()); // the user cannot resize it
  EXPECT_EQ(widget.windowTitle(), QString::fromUtf8("澜岫时间校对器"));
  EXPECT_TRUE(widget.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(widget.windowFlags() & Qt::Window);
  EXPECT_FALSE(widget.windowIcon().isNull());
  EXPECT_TRUE(widget.hasMouseTracking());
}

TEST_F(RenderedWindow, OnePixelOutlineOnAllFourSides) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage image = render();
  const QRgb frame = colour(6).rgb();      // the strip's border
  const QRgb windowText = colour(8).rgb(); // the clock frame
  for (int x = 0; x < 325; ++x) {
    ASSERT_EQ(image.pixel(x, 0), frame) << "top, column " << x;
    ASSERT_EQ(image.pixel(x, 24), frame) << "strip bottom over the clock frame's top, column " << x;
    ASSERT_EQ(image.pixel(x, 72), windowText) << "bottom, column " << x;
  }
  for (int y = 0; y < 73; ++y) {
    const QRgb expected = y <= 24 ? frame : windowText;
    ASSERT_EQ(image.pixel(0, y), expected) << "left, row " << y;
    ASSERT_EQ(image.pixel(324, y), expected) << "right, row " << y;
  }
}

TEST_F(RenderedWindow, ButtonsCarryAFrameOnTheirOutermostPixels) {
  const QImage image = render();
  const QRgb desktop = colour(1).rgb();
  for (ElementId button : {ElementId::MinimiseButton, ElementId::CloseButton}) {
    SCOPED_TRACE(roleName(button));
    const PixelRect box = layout::boxInWindow(layout::get(button));
    for (int i = 0; i < box.width; ++i) {
      EXPECT_EQ(image.pixel(box.x + i, box.y), desktop);
      EXPECT_EQ(image.pixel(box.x + i, box.bottom() - 1), desktop);
      EXPECT_EQ(image.pixel(box.x, box.y + i), desktop);
      EXPECT_EQ(image.pixel(box.right() - 1, box.y + i), desktop);
    }
    // Inside the frame the button's picture shows.
    const QImage face = picture(layout::get(button).picture);
    EXPECT_EQ(image.pixel(box.x + 8, box.y + 4), face.pixel(8, 4));
    EXPECT_EQ(image.pixel(box.x + 1, box.y + 8), face.pixel(1, 8));
  }
}

TEST_F(RenderedWindow, PicturesAtNaturalSizeFromTheirCorners) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage image = render();
  const QImage window = picture(ResourceId::WindowPicture);
  const QImage strip = picture(ResourceId::StripPicture);
  const QImage calibrate = picture(ResourceId::CalibratePicture);
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::CalibrateButton));
  // Of the window picture, rows 25 to 72 show inside the outline.
  for (int y = 25; y < 72; ++y) {
    for (int x = 1; x < 324; ++x) {
      if (box.contains(x, y))
        continue;
      ASSERT_EQ(image.pixel(x, y), window.pixel(x, y)) << x << "," << y;
    }
  }
  // The strip picture from the inner area's corner, cut at its right edge.
  for (QPoint p : {QPoint(1, 1), QPoint(150, 12), QPoint(200, 23), QPoint(323, 23)})
    EXPECT_EQ(image.pixel(p), strip.pixel(p - QPoint(1, 1))) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(0, 0), QPoint(20, 12), QPoint(39, 39)})
    EXPECT_EQ(image.pixel(box.x + p.x(), box.y + p.y()), calibrate.pixel(p));
}

TEST_F(RenderedWindow, HiddenFieldsAreNeverDrawn) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage before = render();
  const std::vector<ElementId> fields{ElementId::HourField, ElementId::MinuteField,
                                      ElementId::SecondField};
  // The host holds no caption for a field...
  for (ElementId field : fields)
    EXPECT_FALSE(elements.setCaption(field, "88"));
  EXPECT_EQ(render(), before);
  // ...and a paint that offers the fields one still passes them over.
  QImage offered(widget.size(), QImage::Format_RGB32);
  offered.fill(Qt::magenta);
  {
    QPainter painter(&offered);
    const QPalette palette = widget.palette();
    qt::PainterCanvas canvas(painter, resources, palette);
    router.paint(canvas, [&](ElementId label) -> std::string_view {
      return std::ranges::find(fields, label) != fields.end() ? "88" : elements.caption(label);
    });
  }
  EXPECT_EQ(offered, before);
}

TEST_F(RenderedWindow, LabelTextStaysInsideItsBox) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, ""));
  const QImage empty = render();
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine,
                                  "北京时间：2026-12-18 12:34:56 溢出的第三行 第四行 第五行"));
  const QImage full = render();
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  int changedInside = 0;
  for (int y = 0; y < 73; ++y) {
    for (int x = 0; x < 325; ++x) {
      if (full.pixel(x, y) == empty.pixel(x, y))
        continue;
      ASSERT_TRUE(box.contains(x, y)) << "drawn outside the box at " << x << "," << y;
      ++changedInside;
    }
  }
  EXPECT_GT(changedInside, 0);
  // The third line would start 32 rows down the 41-row box and show only its top 9 rows,
  // stray marks under the second: nothing of it is drawn.
  for (int y = box.y + 32; y < box.bottom(); ++y) {
    for (int x = box.x; x < box.right(); ++x)
      ASSERT_EQ(full.pixel(x, y), empty.pixel(x, y))
          << "the cut third line drew at " << x << "," << y;
  }
}

TEST_F(RenderedWindow, DisplayLineTextInWindowTextColour) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:56"));
  const QImage image = render();
  const PixelRect box = layout::boxInWindow(layout::get(ElementId::DisplayLine));
  int exact = 0;
  for (int y = box.y; y < box.bottom(); ++y) {
    for (int x = box.x; x < box.right(); ++x)
      exact += image.pixel(x, y) == colour(8).rgb() ? 1 : 0;
  }
  EXPECT_GT(exact, 50); // glyph cores in the label's own colour
}

// A dark desktop scheme: light text on dark grounds, as a dark kdeglobals gives.
QPalette darkPalette() {
  QPalette dark;
  for (QPalette::ColorRole role :
       {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
    dark.setColor(role, QColor(0x23, 0x26, 0x29));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                   QPalette::HighlightedText, QPalette::BrightText})
    dark.setColor(role, QColor(0xef, 0xf0, 0xf1));
  dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  return dark;
}

TEST_F(RenderedWindow, ADarkDesktopSchemeLeavesEveryPixelAsItWas) {
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:34:56"));
  const QPalette desktop = QApplication::palette();
  const QImage light = render();
  QApplication::setPalette(darkPalette());
  QCoreApplication::processEvents();
  ASSERT_EQ(widget.palette().color(QPalette::Active, QPalette::Text), QColor(0xef, 0xf0, 0xf1))
      << "the window does see the dark scheme";
  const QImage dark = render();
  QApplication::setPalette(desktop);
  EXPECT_EQ(dark, light);
  // The display line's text is the classic dark on the pale picture.
  EXPECT_EQ(colour(8), QColor(0, 0, 0));
}

TEST_F(RenderedWindow, NothingIsPaintedBeforeTheEventsAreSet) {
  qt::FormWidget bare(layout::formSpec(), resources, elements);
  QImage image(bare.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  bare.render(&image);
  QImage untouched(bare.size(), QImage::Format_RGB32);
  untouched.fill(Qt::magenta);
  EXPECT_EQ(image, untouched);
}

// The window's paints, the region of each.
struct PaintRegions final : QObject {
  std::vector<QRegion> regions;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

// The window shown, its captions changed as the core changes them. These tests run at
// scale 1 and again at 1.5, 2 and 3 (QT_SCALE_FACTOR), where the display line's whole box is
// too large an image to send each second and only the pixels that changed are repainted.
class Repaints : public RenderedWindow {
protected:
  Repaints() {
    widget.installEventFilter(&painted);
    repaintOnChange();
  }
  ~Repaints() override { widget.hide(); }

  void repaintOnChange() {
    elements.onCaptionChanged([this](ElementId label) { widget.repaintLabel(label); });
  }
  void show(std::string_view caption) {
    ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, caption));
    widget.show();
    ASSERT_TRUE(processEventsUntil([&] { return !painted.regions.empty(); }));
    settle();
    painted.regions.clear();
  }
  // Runs the events for a moment, for the paints that follow the first (the keyboard's).
  static void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 50)
      QCoreApplication::processEvents();
  }
  // Sets the caption and runs the events until its repaint is in, or for a moment when none
  // comes.
  void change(std::string_view caption) {
    painted.regions.clear();
    ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, caption));
    if (processEventsUntil([&] { return !painted.regions.empty(); }))
      settle();
  }
  // From 1.5 on the box is more than twice the image it is at 1.
  bool largeScale() const { return widget.devicePixelRatio() >= 1.5; }
  // What the window shows, in its device pixels: the offscreen platform's backing store.
  QImage shown() {
    QPaintDevice* device = widget.backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
      return {};
    QImage image = static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
  }
  // What a whole repaint draws at the window's scale, painted by the core apart from the window
  // (a render of the window would be a paint of it too).
  QImage wholeRepaint() {
    const qreal ratio = widget.devicePixelRatio();
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    {
      QPainter painter(&image);
      qt::PainterCanvas canvas(painter, resources, qt::classicPalette());
      router.paint(canvas, [&](ElementId label) { return elements.caption(label); });
    }
    image.setDevicePixelRatio(1);
    return image;
  }
  QRegion box() const {
    const PixelRect b = layout::boxInWindow(layout::get(ElementId::DisplayLine));
    return QRegion(b.x, b.y, b.width, b.height);
  }
  static int area(const QRegion& region) {
    int pixels = 0;
    for (const QRect& rect : region)
      pixels += rect.width() * rect.height();
    return pixels;
  }

  PaintRegions painted;
};

struct CaptionStep {
  const char* caption;
  const char* what;
  bool oneDigit;
};

// A new caption repaints within its box alone and leaves what a whole repaint draws: at scale
// 1 the box, at a larger scale the pixels that changed, and nothing for the same caption.
TEST_F(Repaints, ANewCaptionLeavesWhatAWholeRepaintDraws) {
  const CaptionStep steps[] = {
      {"北京时间：2026-12-18 12:34:57", "the first change after the show", false},
      {"北京时间：2026-12-18 12:34:58", "the second", true},
      {"北京时间：2026-12-18 12:35:00", "the minute", false},
      {"北京时间：2026-12-18 12:35:00", "the same caption", false},
      {"北京时间：2026-12-19 00:00:00 溢出的第二行", "a second row", false},
      {"北京时间：", "the prefix alone", false},
      {"北京时间：2026-12-19 00:00:01", "the time again", false},
  };
  show("北京时间：2026-12-18 12:34:56");
  for (const CaptionStep& step : steps) {
    SCOPED_TRACE(step.what);
    const bool same = std::string_view(step.caption) == elements.caption(ElementId::DisplayLine);
    change(step.caption);
    for (const QRegion& region : painted.regions)
      EXPECT_TRUE(box().contains(region.boundingRect())) << "repainted outside the box";
    if (widget.devicePixelRatio() == 1) {
      ASSERT_EQ(painted.regions.size(), 1u);
      EXPECT_EQ(painted.regions.front(), box());
    } else if (largeScale() && same) {
      EXPECT_TRUE(painted.regions.empty()) << "nothing changed, nothing to send";
    } else if (largeScale() && step.oneDigit) {
      ASSERT_EQ(painted.regions.size(), 1u);
      EXPECT_LT(area(painted.regions.front()), area(box()) / 16);
    }
    EXPECT_EQ(shown(), wholeRepaint());
  }
}

// A paint of the box for anything else (here a whole repaint showing a caption set while the
// window did not repaint for it) leaves there what the next change must be measured against.
TEST_F(Repaints, AWholeRepaintBetweenChangesIsNotOverlooked) {
  show("北京时间：2026-12-18 12:34:55");
  change("北京时间：2026-12-18 12:34:56");
  elements.onCaptionChanged([](ElementId) {});
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 12:35:00"));
  painted.regions.clear();
  widget.update();
  ASSERT_TRUE(processEventsUntil([&] { return !painted.regions.empty(); }));
  repaintOnChange();
  // One digit away from the caption before, five from the one shown.
  change("北京时间：2026-12-18 12:34:57");
  EXPECT_EQ(shown(), wholeRepaint());
}

// The window's mouse as the core is told it.
class RecordingEvents final : public WindowEvents {
public:
  void press(int button, int shift, PixelPoint p) override { log("press", button, shift, p); }
  void release(int button, int shift, PixelPoint p) override { log("release", button, shift, p); }
  void move(int buttons, int shift, PixelPoint p) override { log("move", buttons, shift, p); }
  void syncHeldButtons(int others) override { calls.push_back("held " + std::to_string(others)); }
  void tick(ElementId timer) override { calls.push_back("tick " + std::string(roleName(timer))); }
  void trayReport(unsigned message) override { calls.push_back("tray " + std::to_string(message)); }
  void paint(Canvas&, const CaptionOf&) const override {}
  // A hand left of x = 100.
  CursorKind cursor(PixelPoint p) const override {
    return p.x < 100 ? CursorKind::Hand : CursorKind::Arrow;
  }
  bool key(Key key, int shift) override {
    calls.push_back("key " + std::to_string(int(key)) + " " + std::to_string(shift));
    return key != Key::Escape;
  }
  void keyboardFocus(bool hasFocus) override {
    calls.push_back(hasFocus ? "focus in" : "focus out");
  }
  std::optional<ElementId> focusedElement() const override { return std::nullopt; }
  void activate(ElementId element) override {
    calls.push_back("activate " + std::string(roleName(element)));
  }
  bool tellCaptionChange(ElementId) override { return true; }

  std::vector<std::string> calls;

private:
  void log(const char* what, int button, int shift, PixelPoint p) {
    calls.push_back(std::string(what) + " " + std::to_string(button) + " " + std::to_string(shift) +
                    " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
};

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  bool autoRepeat;
  std::vector<std::string> calls;
  bool accepted;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class WidgetKeys : public testing::TestWithParam<KeyCase> {};

// The window's keys reach the core, Tab and Shift+Tab too (no widget takes them to move
// the focus elsewhere); a held key's repeats and the other keys do not.
TEST_P(WidgetKeys, ReachTheCore) {
  const KeyCase& c = GetParam();
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
  event.setAccepted(false);
  QCoreApplication::sendEvent(&widget, &event);
  EXPECT_EQ(events.calls, c.calls);
  EXPECT_EQ(event.isAccepted(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Events, WidgetKeys,
    testing::Values(
        KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, false, {"key 0 0"}, true},
        KeyCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, false, {"key 0 1"}, true},
        KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, false, {"key 1 0"}, true},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false, {"key 1 0"}, true},
        KeyCase{"CtrlSpace", Qt::Key_Space, Qt::ControlModifier, false, {"key 2 2"}, true},
        KeyCase{"HeldSpaceRepeats", Qt::Key_Space, Qt::NoModifier, true, {}, true},
        // Not used: passed on.
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, false, {"key 3 0"}, false},
        KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, false, {}, false}),
    [](const auto& test) { return std::string(test.param.name); });

struct MouseCase {
  const char* name;
  QEvent::Type type;
  Qt::MouseButton button;
  Qt::MouseButtons buttons; // held after the event
  Qt::KeyboardModifiers modifiers;
  QPoint point;
  std::vector<std::string> calls;
};

void PrintTo(const MouseCase& c, std::ostream* os) {
  *os << c.name;
}

class WidgetMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(WidgetMouse, ReachesTheCore) {
  const MouseCase& c = GetParam();
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  QMouseEvent event(c.type, QPointF(c.point), widget.mapToGlobal(QPointF(c.point)), c.button,
                    c.buttons, c.modifiers);
  QCoreApplication::sendEvent(&widget, &event);
  EXPECT_EQ(events.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Events, WidgetMouse,
    testing::Values(MouseCase{"LeftPress",
                              QEvent::MouseButtonPress,
                              Qt::LeftButton,
                              Qt::LeftButton,
                              Qt::NoModifier,
                              {181, 11},
                              {"held 0", "press 1 0 181,11"}},
                    // The other buttons held tell the core of releases it never saw.
                    MouseCase{"RightPressWhileLeftAndMiddleHeld",
                              QEvent::MouseButtonPress,
                              Qt::RightButton,
                              Qt::LeftButton | Qt::RightButton | Qt::MiddleButton,
                              Qt::NoModifier,
                              {5, 6},
                              {"held 5", "press 2 0 5,6"}},
                    MouseCase{"MiddleReleaseWithShiftCtrlAlt",
                              QEvent::MouseButtonRelease,
                              Qt::MiddleButton,
                              Qt::NoButton,
                              Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                              {300, 9},
                              {"release 4 7 300,9"}},
                    MouseCase{"MoveWithButtonsHeld",
                              QEvent::MouseMove,
                              Qt::NoButton,
                              Qt::LeftButton | Qt::RightButton,
                              Qt::ControlModifier,
                              {-3, 80},
                              {"move 3 2 -3,80"}},
                    MouseCase{"MoveWithNoButton",
                              QEvent::MouseMove,
                              Qt::NoButton,
                              Qt::NoButton,
                              Qt::NoModifier,
                              {10, 50},
                              {"move 0 0 10,50"}},
                    // Buttons the handlers have no number for are not passed on.
                    MouseCase{"BackButtonIsNoPress",
                              QEvent::MouseButtonPress,
                              Qt::BackButton,
                              Qt::BackButton,
                              Qt::NoModifier,
                              {10, 50},
                              {}},
                    MouseCase{"BackButtonIsNoRelease",
                              QEvent::MouseButtonRelease,
                              Qt::BackButton,
                              Qt::NoButton,
                              Qt::NoModifier,
                              {10, 50},
                              {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WidgetCursor, TheCoreChoosesTheHand) {
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  auto moveTo = [&](QPoint point) {
    QMouseEvent event(QEvent::MouseMove, QPointF(point), widget.mapToGlobal(QPointF(point)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
  };
  moveTo({50, 10});
  EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(widget.cursor().hotSpot(), resources.handCursor().hotSpot());
  moveTo({150, 10});
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

// While the core says the window is busy, the pointer over all of it is the busy one, whatever
// the element under it, and the window's accessible object says so; then the core's cursor
// is back.
TEST(WidgetCursor, BusyOverTheWholeWindowWhileTheCoreSaysSo) {
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  RecordingEvents events;
  widget.setEvents(&events);
  widget.show();
  auto moveTo = [&](QPoint point) {
    QMouseEvent event(QEvent::MouseMove, QPointF(point), widget.mapToGlobal(QPointF(point)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
  };
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&widget);
  ASSERT_NE(form, nullptr);
  QCursor::setPos(widget.mapToGlobal(QPoint(50, 10)));
  moveTo({50, 10});
  ASSERT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
  EXPECT_FALSE(form->state().busy);

  widget.setBusy(true);
  EXPECT_EQ(widget.cursor().shape(), Qt::BusyCursor) << "at once, with no move";
  EXPECT_TRUE(form->state().busy);
  for (const QPoint point : {QPoint(150, 10), QPoint(50, 10)}) {
    moveTo(point);
    EXPECT_EQ(widget.cursor().shape(), Qt::BusyCursor) << point.x();
  }

  widget.setBusy(false);
  EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor) << "the hand where the pointer is";
  EXPECT_FALSE(form->state().busy);
  moveTo({150, 10});
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace xiaoshi
