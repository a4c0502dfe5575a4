// FormTime: the one window, its state and the handlers of its events.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "clock/clock_fields.h"
#include "clock/running_clock.h"
#include "net/time_service.h"
#include "platform/date_time.h"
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

  // Display clock (form/display_clock.cpp).
  Status Form_Load();
  Status Timer1_Timer();

  // Calibration (form/calibrate.cpp).
  Status Image3_Click();

  // Window handling (form/window_handling.cpp). Positions are twips.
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
  const ClockFields& clockFields() const { return m_clock.fields(); }
  // Whether the display clock holds a usable time and counts on.
  bool clockRunning() const { return m_clock.running(); }

private:
  // The calendar day a date text names; none when the program cannot read it.
  static std::optional<DateTime> dayOfText(std::string_view dateText);
  // Brings the clock up to the seconds elapsed since its anchor and gives how
  // many it counted; NetDate moves on by the midnights they passed. The tick and
  // the calibration both count through it; the calibration's goes back to the
  // estimate too where the fields are ahead of it.
  enum class Count { Forward, ToTheEstimate };
  Result<std::int64_t> countElapsedSeconds(Count how = Count::Forward);
  Status showDisplayLine();
  Status showNote(std::string_view note);

  // Start-up that got no usable time tries again by itself, further apart each time.
  Status retryStartUp();
  // The next try after a wait drawn from `wait`.
  void scheduleRetry(std::chrono::nanoseconds wait);
  // A wait drawn between half the delay and all of it, so copies of the program that
  // lost the service together do not come back to it together.
  std::chrono::nanoseconds jittered(std::chrono::nanoseconds delay);
  // A time answer in a form the fields cannot count (a 12-hour time) as HH:MM:SS;
  // empty when it reads as no time of day.
  static std::string readTimeOfDay(std::string_view timeText);

  // The calibration's steps (form/calibrate.cpp).
  struct Fetched {
    std::string text;
    // The date and time, the date moved on when a midnight fell between their readings.
    DateTime date;
    // The date as served, or so written when it was moved on.
    std::string dateText;
    bool hasTime = false;
    // When the time was asked for and answered.
    RequestTimes answer;
  };
  // A fetch that gives a calendar date; the time too, when the service sent one.
  // The error's prompt says why there is none.
  Result<Fetched> fetchForCalibration();
  // The day of the time answer, in days from the served date; none when the
  // answers leave several possible and a running clock does not settle it.
  std::optional<int> timeAnswerDay(const DateTime& fetched, const RequestTimes& date,
                                   const RequestTimes& time) const;
  // Start-up's date and time came from two fetches: NetDate moved on when a
  // midnight fell between them; false when that cannot be told.
  bool settleStartUpDate(const RequestTimes& date, const RequestTimes& time);
  // Seeds the clock and NetDate from a fetch that holds a time; false when it cannot.
  bool seedFrom(const Fetched& fetched);
  // A running clock checked against a fresh fetch: re-seeded from it when the two disagree.
  Status correctClockFrom(const Fetched& fetched);
  // The date of the written instant as the service writes its dates.
  std::string writtenDate(const DateTime& when, std::string_view fetchedDate) const;
  Status calibrationFailed();
  // The instant a calibration writes, in Beijing time and UTC, and the time the box tells.
  struct WriteInstant {
    DateTime beijing;
    DateTime utc;
    std::string time;
  };
  // The error's prompt says why nothing can be written.
  Result<WriteInstant> instantToWrite(const Fetched& fetched);

  Services& m_services;

  // The date text fetched at start-up or by the last correction, moved on at midnight.
  std::string NetDate;
  // The grab point of the last press on the title strip, in twips.
  std::int16_t DragX = 0;
  std::int16_t DragY = 0;
  // The notification-area record, filled in full by every hide.
  NotifyIconData TrayData;

  // The fields behind the display line and the count that moves them on.
  RunningClock m_clock;

  // How many handlers that fetch wait for their answers; no retry starts then.
  int m_fetching = 0;
  struct FetchingGuard {
    explicit FetchingGuard(int& count) : m_count(count) { ++m_count; }
    ~FetchingGuard() { --m_count; }
    FetchingGuard(const FetchingGuard&) = delete;
    FetchingGuard& operator=(const FetchingGuard&) = delete;
    int& m_count;
  };
  // When start-up tries again, and the delay the wait after that try is drawn from.
  // The handlers' own, not the clock's: they decide when to fetch, the clock only
  // counts from what a fetch brought.
  std::optional<std::chrono::nanoseconds> m_retryAt;
  std::chrono::nanoseconds m_retryWait{};
  // Seeded at the first retry: a start that goes well never asks the system for randomness.
  std::optional<std::minstd_rand> m_random;
};

} // namespace xiaoshi
