// The recording fakes.
#include "backends/fake/fake_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace xiaoshi::fake {

namespace {

std::string line(std::string_view operation, std::string_view detail) {
  std::string result(operation);
  if (!detail.empty()) {
    result += ' ';
    result += detail;
  }
  return result;
}

std::string twipsText(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

} // namespace

Status CallLog::record(std::string_view operation, std::string_view detail) {
  std::string entry = line(operation, detail);
  m_calls.push_back(entry);
  if (auto it = m_failures.find(entry); it != m_failures.end())
    return it->second;
  if (auto it = m_failures.find(operation); it != m_failures.end())
    return it->second;
  return {};
}

void CallLog::failOn(std::string what, Error error) {
  m_failures[std::move(what)] = std::move(error);
}

std::vector<std::string> CallLog::callsOf(std::string_view operation) const {
  std::vector<std::string> result;
  for (const auto& call : m_calls) {
    if (call.starts_with(operation) &&
        (call.size() == operation.size() || call[operation.size()] == ' '))
      result.push_back(call);
  }
  return result;
}

FakeElements::FakeElements(CallLog& log) : m_log(log) {
  // The labels and timers as the window creates them.
  m_captions = {{ElementId::DisplayLine, "time"},
                {ElementId::TitleText, "澜岫时间校对器"},
                {ElementId::HomePageLink, "推荐"}};
  m_timerOn = {{ElementId::ClockTimer, false}, {ElementId::DragTimer, false}};
}

Status FakeElements::setCaption(ElementId label, std::string_view caption) {
  XIAOSHI_TRY(m_log.record("setCaption", line(roleName(label), caption)));
  auto it = m_captions.find(label);
  if (it == m_captions.end())
    return makeError(ErrorKind::Failed, "no label " + std::string(roleName(label)));
  it->second = caption;
  return {};
}

Status FakeElements::setTimerEnabled(ElementId timer, bool enabled) {
  XIAOSHI_TRY(m_log.record("setTimerEnabled", line(roleName(timer), enabled ? "on" : "off")));
  auto it = m_timerOn.find(timer);
  if (it == m_timerOn.end())
    return makeError(ErrorKind::Failed, "no timer " + std::string(roleName(timer)));
  it->second = enabled;
  return {};
}

std::string FakeElements::caption(ElementId label) const {
  auto it = m_captions.find(label);
  return it == m_captions.end() ? std::string() : it->second;
}

bool FakeElements::timerEnabled(ElementId timer) const {
  auto it = m_timerOn.find(timer);
  return it != m_timerOn.end() && it->second;
}

Status FakeWindow::setLeft(float twips) {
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

void FakeWindow::setBusy(bool on) {
  (void)m_log.record("setBusy", on ? "1" : "0");
  busy = on;
}

Status FakeMessageBox::show(std::string_view prompt, std::optional<std::string_view> title) {
  XIAOSHI_TRY(m_log.record("messageBox", prompt));
  shown.push_back({std::string(prompt),
                   title ? std::optional<std::string>(std::string(*title)) : std::nullopt});
  if (whileShown)
    whileShown();
  return {};
}

Result<bool> FakeMessageBox::ask(std::string_view prompt, std::string_view title,
                                 std::string_view yes, std::string_view no) {
  XIAOSHI_TRY(m_log.record("question", prompt));
  asked.push_back({std::string(prompt), std::string(title), std::string(yes), std::string(no)});
  if (whileAsked)
    whileAsked();
  return answer;
}

void FakeSystemClock::set(const DateTime& utc) {
  m_now = utc;
  m_setAt = m_elapsed.now();
}

Result<DateTime> FakeSystemClock::utcNow() const {
  using namespace std::chrono;
  return dateTimeOf(instantOf(m_now) + duration_cast<microseconds>(m_elapsed.now() - m_setAt));
}

Status FakeSystemClock::setUtcDateTime(const DateTime& when) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  XIAOSHI_TRY(m_log.record("setUtcDateTime", text));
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

const FakeAnswer* FakeHttp::answerFor(std::string_view url) const {
  auto it = m_answers.find(url);
  return it == m_answers.end() ? nullptr : &it->second;
}

namespace {

class FakeSession final : public HttpSession {
public:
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
  const std::chrono::nanoseconds sent = m_clock.now();
  if (whileSending)
    whileSending(url);
  return answerNow(url, sent);
}

Result<HttpAnswer> FakeHttp::answerNow(std::string_view url, std::chrono::nanoseconds sent) const {
  const FakeAnswer* answer = answerFor(url);
  if (!answer)
    return makeError(ErrorKind::Failed, "cannot reach " + std::string(url));
  return HttpAnswer{answer->status, answer->body, {sent, m_clock.now()}};
}

namespace {

class FakeRequest final : public HttpRequest {
public:
  explicit FakeRequest(std::shared_ptr<bool> wanted) : m_wanted(std::move(wanted)) {}
  ~FakeRequest() override { *m_wanted = false; }
  FakeRequest(const FakeRequest&) = delete;
  FakeRequest& operator=(const FakeRequest&) = delete;

private:
  std::shared_ptr<bool> m_wanted;
};

} // namespace

Result<std::unique_ptr<HttpRequest>> FakeHttp::start(std::string_view url, HttpDone done) {
  XIAOSHI_TRY(m_log.record("http.start", url));
  if (sessionFailure)
    return *sessionFailure;
  auto wanted = std::make_shared<bool>(true);
  m_pending.push_back({std::string(url), m_clock.now(), std::move(done), wanted});
  return std::unique_ptr<HttpRequest>(std::make_unique<FakeRequest>(std::move(wanted)));
}

int FakeHttp::deliver() {
  // A callback may start the next request; that one waits for the next delivery.
  std::vector<Pending> due;
  due.swap(m_pending);
  int answered = 0;
  for (Pending& request : due) {
    if (!*request.wanted)
      continue;
    ++answered;
    request.done(answerNow(request.url, request.sent));
  }
  return answered;
}

int FakeHttp::pendingRequests() const {
  return static_cast<int>(std::count_if(m_pending.begin(), m_pending.end(),
                                        [](const Pending& p) { return *p.wanted; }));
}

Result<std::string> FakeCodec::ansiToText(std::span<const std::uint8_t> bytes) const {
  return std::string(bytes.begin(), bytes.end());
}

Result<std::string> FakeCodec::textToAnsi(std::string_view text) const {
  return std::string(text);
}

Status FakeTray::notify(TrayMessage message, TrayRecordBytes& record) {
  XIAOSHI_TRY(m_log.record("trayNotify", std::to_string(static_cast<std::uint32_t>(message))));
  lastRecord = record;
  if (!hostPresent)
    return makeError(ErrorKind::Unavailable, "no notification area");
  if (message == TrayMessage::Add)
    iconShown = true;
  else if (message == TrayMessage::Delete)
    iconShown = false;
  return {};
}

Result<ScreenPoint> FakePointer::position() const {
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
  ended = true;
}

FakePlatform::FakePlatform()
    : m_services{elements, window,  messageBox, systemClock, http,
                 codec,    elapsed, tray,       pointer,     process} {}

} // namespace xiaoshi::fake
