// A backend for tests: records every call, can be told to fail any of them,
// and lets a test move time and the pointer.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace xiaoshi::fake {

// The shared record of calls, in order, as "operation detail" lines.
class CallLog {
public:
  // Records the call; fails it when the operation, or the whole line, was set to fail.
  Status record(std::string_view operation, std::string_view detail = {});
  // Makes every later call whose operation or whole line is `what` fail with `error`.
  void failOn(std::string what, Error error = makeError(ErrorKind::Failed, "injected"));
  void clearFailures() { m_failures.clear(); }

  const std::vector<std::string>& calls() const { return m_calls; }
  // The recorded lines whose operation is `operation`.
  std::vector<std::string> callsOf(std::string_view operation) const;
  void clear() { m_calls.clear(); }

private:
  std::vector<std::string> m_calls;
  std::map<std::string, Error, std::less<>> m_failures;
};

class FakeElapsedClock final : public ElapsedClock {
public:
  std::chrono::nanoseconds now() const override { return m_now; }
  void advance(std::chrono::nanoseconds by) { m_now += by; }
  // Moves on to `when`; never back.
  void advanceTo(std::chrono::nanoseconds when) { m_now = std::max(m_now, when); }

private:
  std::chrono::nanoseconds m_now{std::chrono::hours(1)};
};

class FakeElements final : public Elements {
public:
  FakeElements(CallLog& log, const ElapsedClock& elapsed);

  Status setCaption(ElementId label, std::string_view caption) override;
  Status setDescription(ElementId label, std::string_view description) override;
  Status setTimerEnabled(ElementId timer, bool enabled) override;
  // Logged as "aimTimer <timer> <delay>ms".
  Status aimTimer(ElementId timer, std::chrono::nanoseconds delay) override;
  // Logged as "wait <longest>ms"; the platform's waiter lets the time pass, or, without one,
  // the wait ends at once, unwoken.
  Result<bool> wait(std::chrono::nanoseconds longest) override;
  void wake() override;

  // What the elements hold now, without recording a call.
  std::string caption(ElementId label) const;
  std::string description(ElementId label) const;
  bool timerEnabled(ElementId timer) const;
  // When a timer that is on ticks next on the elapsed clock: where it was aimed, or its
  // interval (1 s for the clock, 1 ms for the drag, as the layout makes them) on from when it
  // was switched on or last ticked.
  std::optional<std::chrono::nanoseconds> nextTick(ElementId timer) const;
  // The earliest next tick of any timer that is on, and whose.
  std::optional<std::pair<std::chrono::nanoseconds, ElementId>> nextTick() const;
  // A tick is being delivered now: the timer goes on from here on its interval.
  void ticked(ElementId timer);

  // Lets the time of a wait pass; true when woken. Set by the platform.
  std::function<bool(std::chrono::nanoseconds longest)> waiter;
  // How many wakes are owed: a waiter takes the ones that came during it.
  int wakes = 0;
  // How much after its instant an aimed tick comes, as a host's loop delivers it.
  std::chrono::nanoseconds aimedLateBy{};

private:
  CallLog& m_log;
  const ElapsedClock& m_elapsed;
  std::map<ElementId, std::string> m_captions;
  std::map<ElementId, std::string> m_descriptions;
  std::map<ElementId, bool> m_timerOn;
  std::map<ElementId, std::chrono::nanoseconds> m_nextTick;
};

class FakeWindow final : public Window {
public:
  explicit FakeWindow(CallLog& log) : m_log(log) {}

  Status setLeft(float twips) override;
  Status setTop(float twips) override;
  Status setState(WindowState state) override;
  Status show() override;
  Status hide() override;
  // Logged as "setBusy 1" and "setBusy 0".
  void setBusy(bool on) override;
  std::uint32_t handle() const override { return 0x00010203; }
  std::uint32_t iconHandle() const override { return 0x04050607; }
  std::string caption() const override { return m_caption; }

  float left = 0;
  float top = 0;
  WindowState state = WindowState::Normal;
  bool visible = false;
  bool busy = false;

private:
  CallLog& m_log;
  std::string m_caption = "澜岫时间校对器";
};

struct ShownBox {
  std::string prompt;
  std::optional<std::string> title;
};

class FakeMessageBox final : public MessageBox {
public:
  explicit FakeMessageBox(CallLog& log) : m_log(log) {}
  Status show(std::string_view prompt, std::optional<std::string_view> title) override;

  std::vector<ShownBox> shown;
  // Runs while the box is up, as the events a modal box's loop still delivers.
  std::function<void()> whileShown;

  // Questions are logged as "question <prompt>" and kept apart from the boxes shown;
  // each is answered with `answer`, after `whileAsked` has run.
  Result<bool> ask(std::string_view prompt, std::string_view title, std::string_view yes,
                   std::string_view no) override;
  struct Question {
    std::string prompt;
    std::string title;
    std::string yes;
    std::string no;
  };
  std::vector<Question> asked;
  bool answer = true;
  std::function<void()> whileAsked;

private:
  CallLog& m_log;
};

class FakeSystemClock final : public SystemClock {
public:
  FakeSystemClock(CallLog& log, const ElapsedClock& elapsed) : m_log(log), m_elapsed(elapsed) {}
  Status setUtcDateTime(const DateTime& when) override;
  // `now`, moved on by the elapsed time since it was set; a write sets it.
  Result<DateTime> utcNow() const override;

  // Every instant written, in order.
  std::vector<DateTime> written;
  // When set, the clock cannot be read.
  std::optional<Error> readFailure;
  // What the clock reads, as of `setAt` on the elapsed clock. At first 2026-12-18 04:00:00 UTC,
  // noon in Beijing, when the fake elapsed clock starts.
  void set(const DateTime& utc);

private:
  CallLog& m_log;
  const ElapsedClock& m_elapsed;
  DateTime m_now{2026, 12, 18, 4, 0, 0};
  std::chrono::nanoseconds m_setAt{std::chrono::hours(1)};
};

// One scripted answer of the fake HTTP component: a body, and the status it comes with.
struct FakeAnswer {
  std::vector<std::uint8_t> body;
  int status = 200;
  static FakeAnswer text(std::string_view body, int status = 200);
};

// A time service that serves a clock, for tests of its timing: the answer to an address is
// made at the instant the service reads its clock, `up` after the request went out, and comes
// in `down` after that.
struct ServedClock {
  std::function<FakeAnswer(std::string_view url, std::chrono::nanoseconds readAt)> answer;
  std::chrono::nanoseconds up{};
  std::chrono::nanoseconds down{};
};

// Each get of a session is logged as "http.get <address>" and can be made to fail there.
class FakeHttp final : public Http {
public:
  FakeHttp(CallLog& log, FakeElapsedClock& clock) : m_log(log), m_clock(clock) {}
  Result<std::unique_ptr<HttpSession>> session() override;
  // What every session's get does. With a served clock the get takes its two ways' time: the
  // elapsed clock moves on.
  Result<HttpAnswer> get(std::string_view url);
  // Logged as "http.start <address>"; keeps the request until the test answers it with
  // deliver(), or, with a served clock, until its answer is due (deliverDue).
  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override;

  // Answers every started request that is still wanted, in the order they were
  // started, from the answers set now: as if their answers came in now. Requests
  // started by a callback wait for the next call. Gives how many were answered.
  int deliver();
  // With a served clock: answers the started requests whose answers are due by now, in the
  // order they are due. Gives how many were answered.
  int deliverDue();
  // With a served clock: when the next started request's answer is due.
  std::optional<std::chrono::nanoseconds> nextDue() const;
  // How many started requests wait for deliver(), abandoned ones left out.
  int pendingRequests() const;

  // The answer for an address; an address with no answer fails.
  void answer(std::string url, FakeAnswer answer) { m_answers[std::move(url)] = std::move(answer); }
  void forget(std::string_view url);
  const FakeAnswer* answerFor(std::string_view url) const;

  // Runs while a request is out, before its answer is looked up: time may pass
  // there, or the answers change.
  std::function<void(std::string_view url)> whileSending;
  // When set, no session is made, and no request started.
  std::optional<Error> sessionFailure;
  // When set, no request is started (a backend that makes only requests that wait); the
  // start is logged all the same.
  std::optional<Error> startFailure;
  // When set, the answers come from this clock instead of the ones set by answer().
  std::optional<ServedClock> served;
  // How many sessions are alive now.
  int liveSessions = 0;

private:
  struct Pending {
    std::string url;
    std::chrono::nanoseconds sent{};
    HttpDone done;
    // Cleared when the caller drops the request.
    std::shared_ptr<bool> wanted;
  };
  // The answer for a request sent at `sent` and read by the service at `readAt`, in now.
  Result<HttpAnswer> answerNow(std::string_view url, std::chrono::nanoseconds sent,
                               std::chrono::nanoseconds readAt) const;
  void answerPending(Pending& request, std::chrono::nanoseconds readAt);

  CallLog& m_log;
  FakeElapsedClock& m_clock;
  std::map<std::string, FakeAnswer, std::less<>> m_answers;
  std::vector<Pending> m_pending;
};

// Treats the ANSI code page as UTF-8, so tests can write their bodies plainly.
class FakeCodec final : public TextCodec {
public:
  Result<std::string> ansiToText(std::span<const std::uint8_t> bytes) const override;
  Result<std::string> textToAnsi(std::string_view text) const override;
};

class FakeTray final : public Tray {
public:
  explicit FakeTray(CallLog& log) : m_log(log) {}
  bool available() const override { return hostPresent; }
  Status notify(TrayMessage message, TrayRecordBytes& record) override;

  bool hostPresent = true;
  bool iconShown = false;
  TrayRecordBytes lastRecord{};

private:
  CallLog& m_log;
};

class FakePointer final : public Pointer {
public:
  explicit FakePointer(CallLog& log) : m_log(log) {}
  Result<ScreenPoint> position() const override;
  int heldButtons() const override;

  ScreenPoint at;
  int buttons = 0; // the buttons held

private:
  CallLog& m_log;
};

class FakeProcess final : public Process {
public:
  explicit FakeProcess(CallLog& log) : m_log(log) {}
  Status openInBrowser(std::string_view address) override;
  void endProcess() override;

  bool ended = false;

private:
  CallLog& m_log;
};

// All of the fakes together, wired into one Services.
class FakePlatform {
public:
  FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  CallLog log;
  FakeElapsedClock elapsed;
  FakeElements elements{log, elapsed};
  FakeWindow window{log};
  FakeMessageBox messageBox{log};
  FakeSystemClock systemClock{log, elapsed};
  FakeHttp http{log, elapsed};
  FakeCodec codec;
  FakeTray tray{log};
  FakePointer pointer{log};
  FakeProcess process{log};

  // Lets the time pass until `until` as a host's event loop does: the ticks of the timers that
  // are on go to `onTick` when they are due, and, with a served clock, the started requests'
  // answers come in when they are due. Runs nest: a wait inside a tick goes on from there.
  void runUntil(std::chrono::nanoseconds until);
  // Where the ticks go; none drops them.
  std::function<void(ElementId timer)> onTick;

  Services& services() { return m_services; }

private:
  // The next tick or answer, at or before `until`, delivered; false when there is none.
  bool deliverNext(std::chrono::nanoseconds until);
  // The elements' wait: runs until `longest` has passed or a wake came.
  bool waitFor(std::chrono::nanoseconds longest);

  Services m_services;
};

} // namespace xiaoshi::fake
