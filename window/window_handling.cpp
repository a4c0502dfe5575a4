// Window handling: drag by the title strip, hide to the tray and restore, close, the link.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "window/form_time.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

// The program's own pixel arithmetic assumes 96 pixels per inch.
constexpr std::int32_t TwipsPerPixel = 15;

constexpr std::uint32_t TraySize = 88;
constexpr std::uint32_t TrayIconId = 1;
constexpr std::uint32_t TrayFlags = 7;             // message + icon + tip
constexpr std::uint32_t TrayCallbackMessage = 512; // mouse move
constexpr std::int32_t LeftButtonDoubleClick = 515;

Error overflow() {
  return makeError(ErrorKind::Overflow, "溢出");
}

// The runtime's rounding to an integer type: to nearest, halves to even, and
// an overflow error outside the type's range.
template <class Int> Result<Int> roundToInteger(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Int>::max())))
    return overflow();
  return static_cast<Int>(rounded);
}

// pixels * 15 - grab, in 32-bit signed arithmetic where each step may overflow.
Result<std::int32_t> edgeTwips(std::int32_t pixels, std::int16_t grab) {
  const std::int64_t product = static_cast<std::int64_t>(pixels) * TwipsPerPixel;
  if (product < std::numeric_limits<std::int32_t>::min() ||
      product > std::numeric_limits<std::int32_t>::max())
    return overflow();
  const std::int64_t difference = product - grab;
  if (difference < std::numeric_limits<std::int32_t>::min() ||
      difference > std::numeric_limits<std::int32_t>::max())
    return overflow();
  return static_cast<std::int32_t>(difference);
}

} // namespace

Status FormTime::Picture1_MouseDown(int /*button*/, int /*shift*/, float x, float y) {
  XIAOSHI_TRY(m_services.elements.setTimerEnabled("TimerXY", true));
  auto grabX = roundToInteger<std::int16_t>(x);
  if (!grabX)
    return grabX.error();
  DragX = *grabX;
  auto grabY = roundToInteger<std::int16_t>(y);
  if (!grabY)
    return grabY.error();
  DragY = *grabY;
  return {};
}

Status FormTime::TimerXY_Timer() {
  // The query's result is not examined: a failed one leaves the point at (0, 0).
  ScreenPoint point;
  if (auto position = m_services.pointer.position(); position.ok())
    point = *position;

  auto left = edgeTwips(point.x, DragX);
  if (!left)
    return left.error();
  XIAOSHI_TRY(m_services.window.setLeft(static_cast<float>(*left)));
  auto top = edgeTwips(point.y, DragY);
  if (!top)
    return top.error();
  XIAOSHI_TRY(m_services.window.setTop(static_cast<float>(*top)));
  return {};
}

Status FormTime::Picture1_MouseUp(int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {
  return m_services.elements.setTimerEnabled("TimerXY", false);
}

Status FormTime::Image1_Click() {
  TrayData.cbSize = TraySize;
  TrayData.uID = TrayIconId;
  TrayData.hWnd = m_services.window.handle();
  TrayData.uFlags = TrayFlags;
  TrayData.uCallbackMessage = TrayCallbackMessage;
  TrayData.hIcon = m_services.window.iconHandle();
  TrayData.szTip = makeTip(m_services.window.caption());

  // Hiding without an icon would leave a window nobody can reach, so where no
  // icon can be put up the window goes to the taskbar instead, which restores it.
  bool iconAdded = false;
  if (m_services.tray.available()) {
    auto record = toAnsiRecord(TrayData, m_services.codec);
    if (!record)
      return record.error();
    iconAdded = m_services.tray.notify(TrayMessage::Add, *record).ok();
    // The platform may write the record back. Should it leave bytes that do
    // not decode, the copy keeps what the hide filled in.
    if (auto refreshed = fromAnsiRecord(*record, m_services.codec); refreshed.ok())
      TrayData = std::move(refreshed).value();
  }
  if (!iconAdded)
    return m_services.window.setState(WindowState::Minimized);
  return m_services.window.hide();
}

Status FormTime::Form_MouseMove(int /*button*/, int /*shift*/, float x, float /*y*/) {
  auto message = roundToInteger<std::int32_t>(x / static_cast<float>(TwipsPerPixel));
  if (!message)
    return message.error();
  if (*message != LeftButtonDoubleClick)
    return {};

  XIAOSHI_TRY(m_services.window.setState(WindowState::Normal));
  XIAOSHI_TRY(m_services.window.show());
  // The removal's result is not examined: on a shown window there is no icon.
  auto record = toAnsiRecord(TrayData, m_services.codec);
  if (!record)
    return record.error();
  (void)m_services.tray.notify(TrayMessage::Delete, *record);
  if (auto refreshed = fromAnsiRecord(*record, m_services.codec); refreshed.ok())
    TrayData = std::move(refreshed).value();
  return {};
}

Status FormTime::Image2_Click() {
  m_services.process.endProcess();
  return {};
}

Status FormTime::Label3_Click() {
  if (auto opened = m_services.process.openInBrowser(settings::HomePageAddress); !opened)
    return makeError(opened.error().kind,
                     std::string("无法打开浏览器，请手动访问 ") + settings::HomePageAddress);
  return {};
}

} // namespace xiaoshi
