// FormTime: the one window, its state and the handlers of its events.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "clock/clock_fields.h"
#include "clock/probe_schedule.h"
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
  // Where the service's seconds begin, as the display clock counts them.
  const ServiceEstimate& estimate() const { return m_clock.estimate(); }
  // When the service is asked for the time alone.
  const ProbeSchedule& probes() const { return m_probes; }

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
  // Every change of the display line goes through here, and only a change.
  Status showLine(std::string text);

  // The probes (form/probing.cpp). Probing begins once start-up's answers are in and the
  // window shows; a new anchor starts a round of them at once.
  void beginProbing();
  void endProbing();
  // Sends the background's next probe when it is due.
  void probeIfDue(std::chrono::nanoseconds now);
  // Whether a probe went out; `aimedAt` is the instant its tick or wait was aimed at.
  bool sendProbe(std::chrono::nanoseconds now, const Straddle& plan,
                 std::chrono::nanoseconds aimedAt);
  // How much earlier than its instant a probe is aimed: the least lateness of the last few.
  std::chrono::nanoseconds sendLead() const;
  // A probe's answer, on the window's thread.
  void probeAnswered(Result<TimedText> answer);
  // Takes a probe's answer into the clock; whether it was used. A contradicting one
  // re-anchors the clock from its time, on the nearest day.
  bool takeProbe(Result<TimedText> answer);
  // The widest span the service's second may have begun in for a write made whatever the
  // computer's clock says: the instant written is then within ±1 s of the service's.
  static constexpr std::chrono::nanoseconds MostSpan = std::chrono::seconds(2);
  // A click with a wide span finds the edge first, with its own probes, the window answering.
  Status refindEdge();
  // Aims the clock timer at the next change of the shown second, or at the next probe.
  Status aimClockTimer(std::chrono::nanoseconds now);
  // A tick far later than it was aimed for: the machine slept.
  void noticeSuspend(std::chrono::nanoseconds now);
  // The display line's tip: how far the shown second may be from the service's.
  Status showAccuracy(std::chrono::nanoseconds now);
  // An answer used: its instant gives the tip's time of the last answer.
  void answeredAt(const RequestTimes& answer);
  // A fraction in [0, 1) for the jitter of waits.
  double draw();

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
  // Whether writing `utc` can make the clock worse: past a span of 2 s, only a clock outside
  // the span is written. The error's prompt says why not.
  Status writeHelps(const DateTime& utc);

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

  // What the display line and its description show now.
  std::string m_shownLine;
  std::string m_shownTip;
  // When the aimed tick is due: one far later tells of a suspend.
  std::optional<std::chrono::nanoseconds> m_tickDue;
  // When the last answer the clock used came in.
  std::optional<std::chrono::nanoseconds> m_lastAnswer;

  ProbeSchedule m_probes;
  // The probe out, what it was sent for, and the last one answered, dropped outside its
  // own callback.
  std::unique_ptr<HttpRequest> m_probe;
  std::unique_ptr<HttpRequest> m_spentProbe;
  // When the probe out was aimed to go, and how late the last few went out after that (the
  // host's tick, the hop to the HTTP thread): a straddle is only as good as its timing.
  std::chrono::nanoseconds m_probeAimedAt{};
  std::deque<std::chrono::nanoseconds> m_sendLate;
  // While a click finds the edge, its probes' answers come here, and the background sends none.
  bool m_clickProbing = false;
  std::optional<Result<TimedText>> m_clickAnswer;
};

} // namespace xiaoshi
