// FormTime: the one window, its state and the handlers of its events.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "clock/clock_fields.h"
#include "platform/result.h"
#include "platform/services.h"
#include "platform/window_events.h"
#include "window/tray_record.h"

namespace xiaoshi {

class FormTime {
public:
  explicit FormTime(Services& services);
  FormTime(const FormTime&) = delete;
  FormTime& operator=(const FormTime&) = delete;

  // The handlers. Each returns the error that ended it, if any; the runtime
  // decides what becomes of an error that no handler trapped.

  // Display clock (clock/display_clock.cpp).
  Status Form_Load();
  Status Timer1_Timer();

  // Calibration (clock/calibrate.cpp).
  Status Image3_Click();

  // Window handling (window/window_handling.cpp). Positions are twips.
  Status Picture1_MouseDown(int button, int shift, float x, float y);
  Status Picture1_MouseUp(int button, int shift, float x, float y);
  Status TimerXY_Timer();
  Status Image1_Click();
  Status Form_MouseMove(int button, int shift, float x, float y);
  Status Image2_Click();
  Status Label3_Click();

  // State, read by the tests.
  const std::string& netDate() const { return NetDate; }
  std::int16_t dragX() const { return DragX; }
  std::int16_t dragY() const { return DragY; }
  const NotifyIconData& trayData() const { return TrayData; }
  // The hidden hour, minute and second fields.
  const ClockFields& clockFields() const { return m_fields; }
  // Whether the display clock holds a usable time and counts on.
  bool clockRunning() const { return m_clockRunning; }

private:
  // Seeds the clock's fields from a time text and starts counting; false, with
  // the fields left alone, when the text does not give three numeric fields.
  bool seedClock(std::string_view timeText);
  // Brings the fields up to the seconds elapsed since the seeding; true when it
  // counted any. The tick and the calibration both count through it.
  Result<bool> countElapsedSeconds();
  Status showDisplayLine();
  Status showNote(std::string_view note);
  // How far into the shown second the time is now, in microseconds.
  int intoShownSecond() const;

  // The calibration's steps (clock/calibrate.cpp).
  struct Fetched;
  // A fetch that gives a calendar date; the time too, when the service sent one.
  std::optional<Fetched> fetchForCalibration();
  // A clock that got no usable time at start-up comes alive from the fetch.
  Status startClockFrom(const Fetched& fetched);
  Status calibrationFailed();

  Services& m_services;

  // The date text fetched at start-up; written once, never advanced.
  std::string NetDate;
  // The grab point of the last press on the title strip, in twips.
  std::int16_t DragX = 0;
  std::int16_t DragY = 0;
  // The notification-area record, filled in full by every hide.
  NotifyIconData TrayData;

  ClockFields m_fields;
  // The clock counts the seconds elapsed since it was seeded, so late or
  // missed ticks are made up.
  bool m_clockRunning = false;
  std::chrono::nanoseconds m_seededAt{};
  std::int64_t m_secondsCounted = 0;
};

} // namespace xiaoshi
