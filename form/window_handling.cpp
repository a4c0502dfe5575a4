// Window handling: drag by the title strip, hide to the tray and restore, close, the link.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "form/form_time.h"
#include "platform/tray.h"
#include "window/user_texts.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

constexpr std::uint32_t TraySize = 88;
constexpr std::uint32_t TrayIconId = 1;
constexpr std::uint32_t TrayFlags = 7;             // message + icon + tip
constexpr std::uint32_t TrayCallbackMessage = 512; // mouse move

Error overflow() {
  return texts::withPrompt(makeError(ErrorKind::Overflow, "overflow"),
                           std::string(texts::OverflowFailure));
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

// Hands the record to the tray and gives what the platform answered. The
// platform may write the record back; should it leave bytes that do not
// decode, the copy keeps what it held.
Status notifyTray(Tray& tray, const TextCodec& codec, TrayMessage message, NotifyIconData& data,
                  TrayRecordBytes record) {
  const Status answered = tray.notify(message, record);
  if (auto refreshed = fromAnsiRecord(record, codec); refreshed.ok())
    data = std::move(refreshed).value();
  return answered;
}

} // namespace

Status FormTime::Picture1_MouseDown(int /*button*/, int /*shift*/, float x, float y) {
  XIAOSHI_TRY(m_services.elements.setTimerEnabled(ElementId::DragTimer, true));
  DragX = XIAOSHI_TRY(roundToInteger<std::int16_t>(x));
  DragY = XIAOSHI_TRY(roundToInteger<std::int16_t>(y));
  return {};
}

Status FormTime::TimerXY_Timer() {
  // A drag lasts while a button is held: one released where the window never
  // saw it ends the drag here, instead of the window following a free pointer.
  if (m_services.pointer.heldButtons() == 0)
    return m_services.elements.setTimerEnabled(ElementId::DragTimer, false);

  // The query's result is not examined: a failed one leaves the point at (0, 0).
  ScreenPoint point;
  if (auto position = m_services.pointer.position(); position.ok())
    point = *position;

  const std::int32_t left = XIAOSHI_TRY(edgeTwips(point.x, DragX));
  XIAOSHI_TRY(m_services.window.setLeft(static_cast<float>(left)));
  const std::int32_t top = XIAOSHI_TRY(edgeTwips(point.y, DragY));
  XIAOSHI_TRY(m_services.window.setTop(static_cast<float>(top)));
  return {};
}

Status FormTime::Picture1_MouseUp(int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {
  return m_services.elements.setTimerEnabled(ElementId::DragTimer, false);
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
  if (!m_services.tray.available())
    return m_services.window.setState(WindowState::Minimized);
  const TrayRecordBytes record = XIAOSHI_TRY(toAnsiRecord(TrayData, m_services.codec));
  if (!notifyTray(m_services.tray, m_services.codec, TrayMessage::Add, TrayData, record))
    return m_services.window.setState(WindowState::Minimized);
  return m_services.window.hide();
}

Status FormTime::Form_MouseMove(int /*button*/, int /*shift*/, float x, float /*y*/) {
  const auto message =
      XIAOSHI_TRY(roundToInteger<std::int32_t>(x / static_cast<float>(TwipsPerPixel)));
  if (message != static_cast<std::int32_t>(tray_report::LeftDoubleClick))
    return {};

  XIAOSHI_TRY(m_services.window.setState(WindowState::Normal));
  XIAOSHI_TRY(m_services.window.show());
  const TrayRecordBytes record = XIAOSHI_TRY(toAnsiRecord(TrayData, m_services.codec));
  // The removal's answer is not examined: on a shown window there is no icon.
  (void)notifyTray(m_services.tray, m_services.codec, TrayMessage::Delete, TrayData, record);
  return {};
}

Status FormTime::Image2_Click() {
  m_services.process.endProcess();
  return {};
}

Status FormTime::Label3_Click() {
  if (auto opened = m_services.process.openInBrowser(settings::HomePageAddress); !opened)
    return texts::withPrompt(opened.error(), texts::noBrowser(settings::HomePageAddress));
  return {};
}

} // namespace xiaoshi
