// HTTP through the XMLHTTP component against a real server on 127.0.0.1: gets that wait and
// requests that are started, their answers and times, and the web cache they leave empty.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/cp936_codec.h"
#include "backends/win32/performance_clock.h"
#include "backends/win32/windows_headers.h"
#include "backends/win32/xmlhttp.h"
#include "net/time_service.h"

// After the Windows headers, which it needs.
#include <wininet.h>

namespace xiaoshi::win32 {
namespace {

std::string base() {
  const char* value = std::getenv("XIAOSHI_TEST_HTTP_BASE");
  return value ? value : "";
}

// One GET in a session of its own.
Result<HttpAnswer> getOnce(Http& http, const std::string& url) {
  const std::unique_ptr<HttpSession> session = XIAOSHI_TRY(http.session());
  return session->get(url);
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Dispatches this thread's messages until `done` holds or `most` milliseconds have passed.
bool pumpUntil(const std::function<bool()>& done, DWORD most = 30000) {
  const ULONGLONG deadline = GetTickCount64() + most;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20)),
                              QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// One started GET, its answer waited for in this thread's message loop.
Result<HttpAnswer> startOnce(Http& http, const std::string& url) {
  std::optional<Result<HttpAnswer>> got;
  auto request =
      http.start(url, [&](Result<HttpAnswer> answer) { got.emplace(std::move(answer)); });
  if (!request)
    return request.error();
  EXPECT_FALSE(got) << "the callback ran inside start";
  if (!pumpUntil([&] { return got.has_value(); }))
    return makeError(ErrorKind::Failed, "the callback never ran");
  return std::move(*got);
}

// The two ways to ask: a session's get, which waits, and a started request, which calls back.
struct Way {
  const char* name;
  Result<HttpAnswer> (*fetch)(Http&, const std::string&);
};
const Way Ways[] = {{"a session's get", getOnce}, {"a started request", startOnce}};

class XmlHttpTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (base().empty())
      GTEST_SKIP() << "run under with_http_fixture.sh";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  // One whole exchange: the body, or the error.
  Result<std::vector<std::uint8_t>> get(const std::string& url) {
    HttpAnswer answer = XIAOSHI_TRY(getOnce(m_http, url));
    return std::move(answer.body);
  }

  // The program's own elapsed clock.
  PerformanceClock m_clock;
  XmlHttp m_http{m_clock};
};

struct AnswerCase {
  const char* path;
  bool ok;
  int status;       // when ok
  std::string body; // when ok
};

class XmlHttpAnswers : public XmlHttpTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(XmlHttpAnswers, StatusAndBodyOrFailure) {
  const AnswerCase& c = GetParam();
  for (const Way& way : Ways) {
    SCOPED_TRACE(way.name);
    auto answer = way.fetch(m_http, base() + c.path);
    ASSERT_EQ(answer.ok(), c.ok) << c.path << (answer ? "" : ": " + answer.error().message);
    if (c.ok) {
      EXPECT_EQ(answer->status, c.status) << c.path;
      EXPECT_EQ(text(answer->body), c.body) << c.path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, XmlHttpAnswers,
    ::testing::Values(AnswerCase{"/date", true, 200, "2026-12-18"},
                      // The bytes as sent, whatever charset the answer declares.
                      AnswerCase{"/gbk", true, 200, "\xB1\xB1\xBE\xA9\xCA\xB1\xBC\xE4"},
                      AnswerCase{"/crlf", true, 200, "12:00:00\r\n"},
                      AnswerCase{"/blank-end", true, 200, "2026-12-18 "},
                      AnswerCase{"/empty", true, 200, ""}, AnswerCase{"/no-content", true, 204, ""},
                      // A redirect is followed to the final answer.
                      AnswerCase{"/moved", true, 200, "2026-12-18"},
                      // An error page comes back with its status, for the caller to refuse.
                      AnswerCase{"/missing", true, 404, "<html><body>404 Not Found</body></html>"},
                      AnswerCase{"/broken", true, 500, "<html><body>500</body></html>"},
                      // Longer than any date or time: refused rather than kept.
                      AnswerCase{"/big", false, 0, ""}));

TEST_F(XmlHttpTest, NobodyListeningFails) {
  const char* closed = std::getenv("XIAOSHI_TEST_CLOSED_BASE");
  ASSERT_NE(closed, nullptr);
  for (const Way& way : Ways) {
    SCOPED_TRACE(way.name);
    EXPECT_FALSE(way.fetch(m_http, std::string(closed) + "/date").ok());
  }
}

TEST_F(XmlHttpTest, SendsAPlainGetWithNoBody) {
  ASSERT_TRUE(get(base() + "/date").ok());
  auto seen = get(base() + "/seen");
  ASSERT_TRUE(seen.ok());
  const std::string record = text(*seen);
  EXPECT_EQ(record.substr(0, record.find('\n')), "GET /date HTTP/1.1") << record;
  EXPECT_NE(record.find("\nbody 0\n"), std::string::npos) << record;
}

TEST_F(XmlHttpTest, OneObjectServesCallAfterCall) {
  auto date = get(base() + "/date");
  auto time = get(base() + "/time");
  ASSERT_TRUE(date.ok() && time.ok());
  EXPECT_EQ(text(*date), "2026-12-18");
  EXPECT_EQ(text(*time), "09:05:07");
}

// The request goes out after `sent` and its whole answer is in before `answered`.
TEST_F(XmlHttpTest, TheTimesBracketTheExchange) {
  using namespace std::chrono_literals;
  for (const Way& way : Ways) {
    SCOPED_TRACE(way.name);
    const std::chrono::nanoseconds before = m_clock.now();
    auto answer = way.fetch(m_http, base() + "/late");
    const std::chrono::nanoseconds after = m_clock.now();
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(text(answer->body), "2026-12-18");
    EXPECT_LE(before, answer->times.sent);
    // The server waits a second; the tick count may be a tick coarse at either end.
    EXPECT_GE(answer->times.answered - answer->times.sent, 900ms) << "the wait is inside";
    EXPECT_LE(answer->times.answered, after);
  }
}

// Whether the system's web cache holds an entry for the address.
bool cached(const std::string& url) {
  const std::wstring wide(url.begin(), url.end());
  DWORD size = 0;
  if (GetUrlCacheEntryInfoW(wide.c_str(), nullptr, &size))
    return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// A time service that says nothing about caching must still be asked every time, and no
// answer stays in the system's web cache afterwards: the program keeps nothing.
TEST_F(XmlHttpTest, NeverAnswersFromACacheAndLeavesNoneBehind) {
  for (const Way& way : Ways) {
    for (const char* path : {"/counter", "/counter-dated"}) {
      SCOPED_TRACE(std::string(way.name) + " " + path);
      auto first = way.fetch(m_http, base() + path);
      auto second = way.fetch(m_http, base() + path);
      ASSERT_TRUE(first.ok() && second.ok());
      EXPECT_NE(text(first->body), text(second->body)) << "came from a cache";
      EXPECT_FALSE(cached(base() + path)) << "left in the web cache";
    }
  }
}

// A started request's callback runs later, from the message loop of the thread that
// started it, never inside start: also for one that fails at once.
TEST_F(XmlHttpTest, AStartedRequestsCallbackRunsLaterOnItsThread) {
  for (const std::string& url : {base() + "/date", std::string("\xff not text")}) {
    SCOPED_TRACE(url);
    bool called = false;
    DWORD calledOn = 0;
    auto request = m_http.start(url, [&](Result<HttpAnswer>) {
      called = true;
      calledOn = GetCurrentThreadId();
    });
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_FALSE(called) << "called inside start";
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(calledOn, GetCurrentThreadId());
  }
}

// A dropped request's callback never runs: dropped at once, while the server takes its time,
// and once its answer has come but before the thread's messages were dispatched.
TEST_F(XmlHttpTest, ADroppedRequestIsNeverAnswered) {
  struct Case {
    const char* name;
    const char* path;
    DWORD beforeDropping; // with no messages dispatched meanwhile
  };
  for (const Case& c : {Case{"at once", "/date", 0}, Case{"while the server waits", "/late", 300},
                        Case{"with its answer in", "/date", 1500}}) {
    SCOPED_TRACE(c.name);
    bool called = false;
    auto request = m_http.start(base() + c.path, [&](Result<HttpAnswer>) { called = true; });
    ASSERT_TRUE(request.ok()) << request.error().message;
    Sleep(c.beforeDropping);
    request->reset();
    pumpUntil([] { return false; }, 1500);
    EXPECT_FALSE(called);
  }
}

// A started request that gets no answer fails at the whole-request time-out, from the loop.
TEST_F(XmlHttpTest, AStartedRequestEndsAtTheTimeOut) {
  XmlHttpLimits limits;
  limits.totalTimeoutMs = 1500;
  XmlHttp http(m_clock, limits);
  auto answer = startOnce(http, base() + "/stall");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "no complete answer within the time-out");
}

// Counts the thread's timer messages, as the window's clock timer would get them.
int timerTicks = 0;
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) {
  ++timerTicks;
}

// The wait dispatches the thread's messages: a timer goes on firing while the answer is out,
// whether it comes late or never.
TEST_F(XmlHttpTest, TimersFireWhileARequestIsOut) {
  struct Case {
    const char* path;
    bool ok;
  };
  XmlHttpLimits limits;
  limits.totalTimeoutMs = 3000;
  XmlHttp http(m_clock, limits);
  for (const Case& c : {Case{"/late", true}, Case{"/stall", false}}) {
    SCOPED_TRACE(c.path);
    timerTicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &countTick);
    ASSERT_NE(timer, 0u);
    auto answer = getOnce(http, base() + c.path);
    KillTimer(nullptr, timer);
    EXPECT_GT(timerTicks, 0) << "the wait blocked the thread's messages";
    ASSERT_EQ(answer.ok(), c.ok) << (answer ? "" : answer.error().message);
    if (!c.ok) {
      EXPECT_EQ(answer.error().message, "no complete answer within the time-out");
    } else {
      EXPECT_EQ(text(answer->body), "2026-12-18");
    }
  }
}

// The object that made a call may go away while its answer is out (a handler run from a
// dispatched message): the call goes on to its own end and leaves nothing dangling.
std::unique_ptr<XmlHttp>* goingAway = nullptr;
std::unique_ptr<HttpSession>* sessionGoingAway = nullptr;
void CALLBACK dropHttp(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  sessionGoingAway->reset();
  goingAway->reset();
}

TEST_F(XmlHttpTest, TheSessionMayGoAwayDuringAWait) {
  auto http = std::make_unique<XmlHttp>(m_clock);
  auto made = http->session();
  ASSERT_TRUE(made.ok()) << made.error().message;
  std::unique_ptr<HttpSession> session = std::move(made).value();
  HttpSession* raw = session.get();
  goingAway = &http;
  sessionGoingAway = &session;
  ASSERT_NE(SetTimer(nullptr, 0, 100, &dropHttp), 0u);
  auto answer = raw->get(base() + "/late");
  goingAway = nullptr;
  sessionGoingAway = nullptr;
  EXPECT_FALSE(session);
  EXPECT_FALSE(http);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(text(answer->body), "2026-12-18");
}

struct NetTimeCase {
  int mode;
  bool reachable;
  std::string expected;
  // Below the service's address: where the fixture has no pages, and answers 404.
  std::string under = "";
};

class GetNetTimeOverXmlHttp : public XmlHttpTest,
                              public ::testing::WithParamInterface<NetTimeCase> {};

TEST_P(GetNetTimeOverXmlHttp, JoinsTheAnswers) {
  const NetTimeCase& c = GetParam();
  const char* closed = std::getenv("XIAOSHI_TEST_CLOSED_BASE");
  ASSERT_NE(closed, nullptr);
  Cp936Codec codec;
  EXPECT_EQ(
      GetNetTime(c.mode, m_http, codec, (c.reachable ? base() : std::string(closed)) + c.under),
      c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, GetNetTimeOverXmlHttp,
                         ::testing::Values(NetTimeCase{3, true, "2026-12-18 09:05:07"},
                                           NetTimeCase{2, true, "2026-12-18"},
                                           NetTimeCase{1, true, "09:05:07"},
                                           NetTimeCase{3, false, ""},
                                           // An error page never passes for a date.
                                           NetTimeCase{3, true, "", "/nowhere"},
                                           NetTimeCase{2, true, "", "/nowhere"}));

} // namespace
} // namespace xiaoshi::win32
