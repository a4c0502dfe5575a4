// The recording fakes.
#include "backends/fake/fake_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace xiaoshi::fake {

namespace {

// An empty detail adds no trailing space, so a call logged without one reads exactly as its
// operation, "show" for instance, and matches a failure or a search under that name.
std::string line(std::string_view operation, std::string_view detail) {
  std::string result(operation);
  if (!detail.empty()) {
    result += ' ';
    result += detail;
  }
  return result;
}

// %g keeps six significant digits and drops trailing zeros: 1500 is logged as "1500", and 1234567
// as "1.23457e+06".
std::string twipsText(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

} // namespace

// The entry is logged before any failure is looked up, so a call that is made to fail still shows
// in the log. A failure for the full entry wins over one for the bare operation, and neither is
// used up: the same call fails again next time.
Status CallLog::record(std::string_view operation, std::string_view detail) {
  std::string entry = line(operation, detail);
  m_calls.push_back(entry);
  if (auto it = m_failures.find(entry); it != m_failures.end())
    return it->second;
  if (auto it = m_failures.find(operation); it != m_failures.end())
    return it->second;
  return {};
}

// The key is either an operation, "setLeft", which fails whatever the detail, or a whole entry,
// "setLeft 1500", which fails for that value alone. A second error for the same key replaces the
// first.
void CallLog::failOn(std::string what, Error error) {
  m_failures[std::move(what)] = std::move(error);
}

std::vector<std::string> CallLog::callsOf(std::string_view operation) const {
  std::vector<std::string> result;
  for (const auto& call : m_calls) {
    // The name must end where the entry ends or at a space, so "setTimer" does not collect
    // "setTimerEnabled" calls.
    if (call.starts_with(operation) &&
        (call.size() == operation.size() || call[operation.size()] == ' '))
      result.push_back(call);
  }
  return result;
}

FakeElements::FakeElements(CallLog& log, const ElapsedClock& elapsed)
    : m_log(log), m_elapsed(elapsed) {
  // The labels and timers as the window creates them.
  m_captions = {{ElementId::DisplayLine, "time"},
                {ElementId::TitleText, "澜岫时间校对器"},
                {ElementId::HomePageLink, "推荐"}};
  // Only ids listed in these two maps are accepted by the setters below; another id is an error,
  // not a new entry.
  m_timerOn = {{ElementId::ClockTimer, false}, {ElementId::DragTimer, false}};
}

namespace {

// The timers' intervals, as the layout makes them.
std::chrono::nanoseconds intervalOf(ElementId timer) {
  return timer == ElementId::ClockTimer ? std::chrono::nanoseconds(std::chrono::seconds(1))
                                        : std::chrono::nanoseconds(std::chrono::milliseconds(1));
}

// Milliseconds with no more decimals than they need: "500ms", "0.25ms".
std::string millisecondsText(std::chrono::nanoseconds value) {
  char text[48];
  // Six decimals of a millisecond reach down to one nanosecond. The point stops the trimming
  // before it can eat zeros of the whole part: "500.000000" becomes "500." and then "500".
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value.count()) / 1e6);
  std::string shown = text;
  while (shown.back() == '0')
    shown.pop_back();
  if (shown.back() == '.')
    shown.pop_back();
  return shown + "ms";
}

} // namespace

Status FakeElements::setCaption(ElementId label, std::string_view caption) {
  // Logged before the label is looked up, so a call for an unknown label is on record too. A
  // failure planned in the log returns here and leaves the caption as it was.
  XIAOSHI_TRY(m_log.record("setCaption", line(roleName(label), caption)));
  auto it = m_captions.find(label);
  if (it == m_captions.end())
    return makeError(ErrorKind::Failed, "no label " + std::string(roleName(label)));
  it->second = caption;
  return {};
}

Status FakeElements::setDescription(ElementId label, std::string_view description) {
  XIAOSHI_TRY(m_log.record("setDescription", line(roleName(label), description)));
  // Checked against the captions, because a label has no entry among the descriptions until its
  // first one is set.
  if (!m_captions.contains(label))
    return makeError(ErrorKind::Failed, "no label " + std::string(roleName(label)));
  m_descriptions[label] = description;
  return {};
}

Status FakeElements::setTimerEnabled(ElementId timer, bool enabled) {
  XIAOSHI_TRY(m_log.record("setTimerEnabled", line(roleName(timer), enabled ? "on" : "off")));
  auto it = m_timerOn.find(timer);
  if (it == m_timerOn.end())
    return makeError(ErrorKind::Failed, "no timer " + std::string(roleName(timer)));
  // Switching on a running timer leaves its rhythm alone.
  if (enabled && !it->second)
    m_nextTick[timer] = m_elapsed.now() + intervalOf(timer);
  // Forgetting the planned tick makes the next start count a full interval: a clock timer switched
  // off at 5.4 s and on again at 5.5 s ticks at 6.5 s.
  if (!enabled)
    m_nextTick.erase(timer);
  it->second = enabled;
  return {};
}

// Switches the timer on if need be and replaces its next tick only; once that tick is delivered,
// ticked() goes back to the usual interval. Aimed 250 ms ahead at 10 s, the clock timer ticks at
// 10.25 s and then at 11.25 s, when aimedLateBy is zero. A negative delay counts as none.
Status FakeElements::aimTimer(ElementId timer, std::chrono::nanoseconds delay) {
  XIAOSHI_TRY(m_log.record("aimTimer", line(roleName(timer), millisecondsText(delay))));
  auto it = m_timerOn.find(timer);
  if (it == m_timerOn.end())
    return makeError(ErrorKind::Failed, "no timer " + std::string(roleName(timer)));
  it->second = true;
  m_nextTick[timer] =
      m_elapsed.now() + std::max(delay, std::chrono::nanoseconds::zero()) + aimedLateBy;
  return {};
}

Result<bool> FakeElements::wait(std::chrono::nanoseconds longest) {
  XIAOSHI_TRY(m_log.record("wait", millisecondsText(longest)));
  // With no waiter set the wait ends at once, unwoken, and no time passes. FakePlatform sets one
  // that runs its waitFor.
  return waiter ? waiter(longest) : false;
}

void FakeElements::wake() {
  (void)m_log.record("wake");
  // The count is what ends a running FakePlatform::waitFor, which compares it with the value it
  // found on entry.
  ++wakes;
}

std::string FakeElements::caption(ElementId label) const {
  auto it = m_captions.find(label);
  return it == m_captions.end() ? std::string() : it->second;
}

std::string FakeElements::description(ElementId label) const {
  auto it = m_descriptions.find(label);
  return it == m_descriptions.end() ? std::string() : it->second;
}

bool FakeElements::timerEnabled(ElementId timer) const {
  auto it = m_timerOn.find(timer);
  return it != m_timerOn.end() && it->second;
}

// Empty for a timer that is off or unknown, so a caller need not check timerEnabled first.
std::optional<std::chrono::nanoseconds> FakeElements::nextTick(ElementId timer) const {
  auto it = m_nextTick.find(timer);
  if (!timerEnabled(timer) || it == m_nextTick.end())
    return std::nullopt;
  return it->second;
}

std::optional<std::pair<std::chrono::nanoseconds, ElementId>> FakeElements::nextTick() const {
  std::optional<std::pair<std::chrono::nanoseconds, ElementId>> first;
  for (const auto& [timer, at] : m_nextTick) {
    // The strict comparison settles a tie: of two timers due at the same moment, the one met first
    // in the map is returned.
    if (timerEnabled(timer) && (!first || at < first->first))
      first = std::pair{at, timer};
  }
  return first;
}

// The next tick is counted from the clock's present time, not from the time the last was planned
// for, so a late tick shifts those after it and none are made up. A timer that is off stays
// without a planned tick.
void FakeElements::ticked(ElementId timer) {
  if (timerEnabled(timer))
    m_nextTick[timer] = m_elapsed.now() + intervalOf(timer);
}

Status FakeWindow::setLeft(float twips) {
  // As in the other setters of this class that return a Status, the field changes only after the
  // log has let the call pass; a planned failure leaves the old value.
  XIAOSHI_TRY(m_log.record("setLeft", twipsText(twips)));
  left = twips;
  return {};
}

Status FakeWindow::setTop(float twips) {
  XIAOSHI_TRY(m_log.record("setTop", twipsText(twips)));
  top = twips;
  return {};
}

Status FakeWindow::setState(WindowState newState) {
  XIAOSHI_TRY(m_log.record("setState", std::to_string(static_cast<int>(newState))));
  state = newState;
  return {};
}

Status FakeWindow::show() {
  XIAOSHI_TRY(m_log.record("show"));
  visible = true;
  return {};
}

Status FakeWindow::hide() {
  XIAOSHI_TRY(m_log.record("hide"));
  visible = false;
  return {};
}

// There is no status to return, so a failure planned for this operation has no effect and the flag
// changes regardless.
void FakeWindow::setBusy(bool on) {
  (void)m_log.record("setBusy", on ? "1" : "0");
  busy = on;
}

Status FakeMessageBox::show(std::string_view prompt, std::optional<std::string_view> title) {
  XIAOSHI_TRY(m_log.record("messageBox", prompt));
  // Stored before whileShown runs, so that callback already finds this box in the list. A missing
  // title is kept apart from an empty one.
  shown.push_back({std::string(prompt),
                   title ? std::optional<std::string>(std::string(*title)) : std::nullopt});
  if (whileShown)
    whileShown();
  return {};
}

Result<bool> FakeMessageBox::ask(std::string_view prompt, std::string_view title,
                                 std::string_view yes, std::string_view no) {
  // Only the prompt goes into the log; the title and the button texts are found in `asked`.
  XIAOSHI_TRY(m_log.record("question", prompt));
  asked.push_back({std::string(prompt), std::string(title), std::string(yes), std::string(no)});
  if (whileAsked)
    whileAsked();
  // Read after whileAsked, so that callback can still choose the answer.
  return answer;
}

// Ties the given time to the present elapsed reading; from here on the clock runs with the elapsed
// clock.
void FakeSystemClock::set(const DateTime& utc) {
  m_now = utc;
  m_setAt = m_elapsed.now();
}

Result<DateTime> FakeSystemClock::utcNow() const {
  using namespace std::chrono;
  if (readFailure)
    return *readFailure;
  // Set to 12:00:00 when the elapsed clock stood at 3 s, it reads 12:00:02 at 5 s. Parts of a
  // microsecond are cut off.
  return dateTimeOf(instantOf(m_now) + duration_cast<microseconds>(m_elapsed.now() - m_setAt));
}

Status FakeSystemClock::setUtcDateTime(const DateTime& when) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  XIAOSHI_TRY(m_log.record("setUtcDateTime", text));
  // A planned failure has returned by now, so `written` holds only the settings that took effect.
  written.push_back(when);
  set(when);
  return {};
}

FakeAnswer FakeAnswer::text(std::string_view body, int status) {
  return FakeAnswer{std::vector<std::uint8_t>(body.begin(), body.end()), status};
}

void FakeHttp::forget(std::string_view url) {
  if (auto it = m_answers.find(url); it != m_answers.end())
    m_answers.erase(it);
}

// The pointer leads into the stored answers and must not be kept past a forget() of the same
// address.
const FakeAnswer* FakeHttp::answerFor(std::string_view url) const {
  auto it = m_answers.find(url);
  return it == m_answers.end() ? nullptr : &it->second;
}

namespace {

class FakeSession final : public HttpSession {
public:
  // Counts itself in and out, so liveSessions shows whether the code under test let its sessions
  // go. Copying is ruled out because a copy would be counted out without having been counted in.
  // The FakeHttp must outlive its sessions.
  explicit FakeSession(FakeHttp& http) : m_http(http) { ++m_http.liveSessions; }
  ~FakeSession() override { --m_http.liveSessions; }
  FakeSession(const FakeSession&) = delete;
  FakeSession& operator=(const FakeSession&) = delete;

  Result<HttpAnswer> get(std::string_view url) override { return m_http.get(url); }

private:
  FakeHttp& m_http;
};

} // namespace

Result<std::unique_ptr<HttpSession>> FakeHttp::session() {
  if (sessionFailure)
    return *sessionFailure;
  return std::unique_ptr<HttpSession>(std::make_unique<FakeSession>(*this));
}

Result<HttpAnswer> FakeHttp::get(std::string_view url) {
  XIAOSHI_TRY(m_log.record("http.get", url));
  // Taken before whileSending, so time that callback lets pass counts as part of the round trip.
  const std::chrono::nanoseconds sent = m_clock.now();
  if (whileSending)
    whileSending(url);
  if (!served)
    return answerNow(url, sent, m_clock.now());
  // The blocking request moves the clock itself. Sent at 100 ms with 30 ms up and 50 ms down, it
  // is read by the server at 130 ms and is back at 180 ms.
  m_clock.advance(served->up);
  const std::chrono::nanoseconds readAt = m_clock.now();
  m_clock.advance(served->down);
  return answerNow(url, sent, readAt);
}

Result<HttpAnswer> FakeHttp::answerNow(std::string_view url, std::chrono::nanoseconds sent,
                                       std::chrono::nanoseconds readAt) const {
  // The clock's present time is taken as the arrival, so a caller has to move the clock on before
  // calling.
  const RequestTimes times{sent, m_clock.now()};
  // While `served` is set it answers every address, and the stored answers are not consulted.
  if (served) {
    const FakeAnswer answer = served->answer(url, readAt);
    return HttpAnswer{answer.status, answer.body, times};
  }
  const FakeAnswer* answer = answerFor(url);
  if (!answer)
    return makeError(ErrorKind::Failed, "cannot reach " + std::string(url));
  return HttpAnswer{answer->status, answer->body, times};
}

namespace {

class FakeRequest final : public HttpRequest {
public:
  explicit FakeRequest(std::shared_ptr<bool> wanted) : m_wanted(std::move(wanted)) {}
  // Dropping the handle abandons the request. The flag is shared with the pending entry, which may
  // outlive this object and is skipped once the flag is false.
  ~FakeRequest() override { *m_wanted = false; }
  FakeRequest(const FakeRequest&) = delete;
  FakeRequest& operator=(const FakeRequest&) = delete;

private:
  std::shared_ptr<bool> m_wanted;
};

} // namespace

// Returns without moving the clock or calling `done`; that happens in deliver() or deliverDue().
// When an error is returned here, nothing is queued and `done` is not called.
Result<std::unique_ptr<HttpRequest>> FakeHttp::start(std::string_view url, HttpDone done) {
  XIAOSHI_TRY(m_log.record("http.start", url));
  if (sessionFailure)
    return *sessionFailure;
  if (startFailure)
    return *startFailure;
  auto wanted = std::make_shared<bool>(true);
  m_pending.push_back({std::string(url), m_clock.now(), std::move(done), wanted});
  return std::unique_ptr<HttpRequest>(std::make_unique<FakeRequest>(std::move(wanted)));
}

// Both callers take the request out of m_pending first: a callback that starts another request
// adds to that list, which could move an entry still in use.
void FakeHttp::answerPending(Pending& request, std::chrono::nanoseconds readAt) {
  // The callback may drop its own request, or start the next.
  const HttpDone done = std::move(request.done);
  done(answerNow(request.url, request.sent, readAt));
}

int FakeHttp::deliver() {
  // A callback may start the next request; that one waits for the next delivery.
  std::vector<Pending> due;
  due.swap(m_pending);
  int answered = 0;
  for (Pending& request : due) {
    // Looked at just before each answer, so a request dropped by an earlier callback of this same
    // round is neither answered nor counted.
    if (!*request.wanted)
      continue;
    ++answered;
    // Delivers even before the answer is due, so the server's reading time is held to the present.
    // Sent at 100 ms with 30 ms up, it is 110 ms if delivered at 110 ms, and 130 ms if delivered
    // at 200 ms.
    const std::chrono::nanoseconds readAt =
        served ? std::min(m_clock.now(), request.sent + served->up) : m_clock.now();
    answerPending(request, readAt);
  }
  return answered;
}

// Empty without `served`, as there are then no travel times to reckon with; such requests wait for
// deliver().
std::optional<std::chrono::nanoseconds> FakeHttp::nextDue() const {
  if (!served)
    return std::nullopt;
  std::optional<std::chrono::nanoseconds> first;
  for (const Pending& request : m_pending) {
    const auto due = request.sent + served->up + served->down;
    if (*request.wanted && (!first || due < *first))
      first = due;
  }
  return first;
}

int FakeHttp::deliverDue() {
  if (!served)
    return 0;
  int answered = 0;
  for (;;) {
    // One at a time, the earliest first: each callback may start or drop requests.
    auto next = m_pending.end();
    // The search starts afresh each round because a callback may have changed the list. All
    // requests share the same travel times, so the earliest sent is also the earliest due.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      if (*it->wanted && it->sent + served->up + served->down <= m_clock.now() &&
          (next == m_pending.end() || it->sent < next->sent))
        next = it;
    }
    if (next == m_pending.end())
      break;
    Pending request = std::move(*next);
    m_pending.erase(next);
    ++answered;
    answerPending(request, request.sent + served->up);
  }
  // Abandoned requests go.
  std::erase_if(m_pending, [](const Pending& p) { return !*p.wanted; });
  return answered;
}

// Abandoned requests can linger in the list until a delivery clears them, so its size would count
// too many.
int FakeHttp::pendingRequests() const {
  return static_cast<int>(std::count_if(m_pending.begin(), m_pending.end(),
                                        [](const Pending& p) { return *p.wanted; }));
}

// Bytes and text pass unchanged both ways, so a test's answer bodies must already be in the
// encoding the program uses for text.
Result<std::string> FakeCodec::ansiToText(std::span<const std::uint8_t> bytes) const {
  return std::string(bytes.begin(), bytes.end());
}

Result<std::string> FakeCodec::textToAnsi(std::string_view text) const {
  return std::string(text);
}

Status FakeTray::notify(TrayMessage message, TrayRecordBytes& record) {
  XIAOSHI_TRY(m_log.record("trayNotify", std::to_string(static_cast<std::uint32_t>(message))));
  // Kept even when there is no notification area, so a test can inspect a record that was refused.
  lastRecord = record;
  if (!hostPresent)
    return makeError(ErrorKind::Unavailable, "no notification area");
  // Other messages leave iconShown as it was.
  if (message == TrayMessage::Add)
    iconShown = true;
  else if (message == TrayMessage::Delete)
    iconShown = false;
  return {};
}

Result<ScreenPoint> FakePointer::position() const {
  // Reading the pointer is logged although the method is const, hence the cast; it is defined only
  // while the log object itself was not created const.
  XIAOSHI_TRY(const_cast<CallLog&>(m_log).record("pointerPosition"));
  return at;
}

int FakePointer::heldButtons() const {
  (void)const_cast<CallLog&>(m_log).record("heldButtons");
  return buttons;
}

Status FakeProcess::openInBrowser(std::string_view address) {
  return m_log.record("openInBrowser", address);
}

void FakeProcess::endProcess() {
  (void)m_log.record("endProcess");
  // The call returns here, so code after it in the program still runs under test.
  ended = true;
}

FakePlatform::FakePlatform()
    : m_services{elements, window,  messageBox, systemClock, http,
                 codec,    elapsed, tray,       pointer,     process} {
  // The waiter holds this object's address, so the platform must stay where it was built.
  elements.waiter = [this](std::chrono::nanoseconds longest) { return waitFor(longest); };
}

// Moves the clock to the earliest event and delivers it; an event exactly at `until` still counts.
// When nothing is due by then it returns false and leaves the clock alone.
bool FakePlatform::deliverNext(std::chrono::nanoseconds until) {
  const auto tick = elements.nextTick();
  const auto answer = http.nextDue();
  if ((!tick || tick->first > until) && (!answer || *answer > until))
    return false;
  // An answer due with a tick goes first: the tick then sees it.
  if (answer && (!tick || *answer <= tick->first)) {
    elapsed.advanceTo(*answer);
    (void)http.deliverDue();
    return true;
  }
  elapsed.advanceTo(tick->first);
  // The next tick is planned before onTick runs, so a handler that stops or aims its timer has the
  // last word.
  elements.ticked(tick->second);
  if (onTick)
    onTick(tick->second);
  return true;
}

void FakePlatform::runUntil(std::chrono::nanoseconds until) {
  // Events that callbacks plan along the way are delivered too, as long as they fall within
  // `until`.
  while (deliverNext(until)) {
  }
  elapsed.advanceTo(until);
}

bool FakePlatform::waitFor(std::chrono::nanoseconds longest) {
  const std::chrono::nanoseconds until = elapsed.now() + longest;
  // Wakes made before this call are part of the starting count and do not end it.
  const int owed = elements.wakes;
  while (elements.wakes == owed && deliverNext(until)) {
  }
  if (elements.wakes != owed) {
    // Puts the count back, so several wakes during one wait count as one, and a wait further out,
    // if this one runs inside its callback, is not ended by them. The clock stays at the event
    // that woke it.
    elements.wakes = owed;
    return true;
  }
  elapsed.advanceTo(until);
  return false;
}

} // namespace xiaoshi::fake
