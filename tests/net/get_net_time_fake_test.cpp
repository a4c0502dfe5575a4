// GetNetTime on the recording fake: which requests it makes, and the times it reports.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backends/fake/fake_platform.h"
#include "net/time_service.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {
namespace {

using namespace std::chrono_literals;

// Runs GetNetTime and startTimeRequest against a fake platform that gives set answers by address
// and logs the calls made. The tests register answers, may inject a failure into the log, the
// session or the codec, then compare the text and the logged calls with what they expect.
// GetNetTime returns its text directly, while startTimeRequest hands its result to a callback that
// runs when the test calls deliver(). The tests move the fake clock by hand, so request times are
// compared exactly.
const std::string Base = "http://time.test";
// Constants at this level are initialised from top to bottom, so Base must stay above the
// addresses, and the addresses above the log entries and the case table built from them.
const std::string DateUrl = Base + "/time/date.asp";
const std::string TimeUrl = Base + "/time/time.asp";
// Written exactly as the log records a request, so the same text serves as an expected call and as
// the failOn value that makes one address fail while the other answers.
const std::string GetDate = "http.get " + DateUrl;
const std::string GetTime = "http.get " + TimeUrl;

struct FakeCase {
  const char* name;
  // Bit 1 asks for the time and bit 2 for the date, so 3 asks for both; a mode with neither, such
  // as 0 or 4, sends no request.
  int mode;
  // A bare "http.get" already fails the date request, while an entry with its address fails that
  // request alone.
  std::string failOn; // a call to make fail, or empty
  std::string expected;
  // In the order made. A call that fails is logged too, so a failing date still leaves GetDate
  // here.
  std::vector<std::string> calls;
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// FakeCase.
void PrintTo(const FakeCase& c, std::ostream* os) {
  *os << c.name;
}

// With mode 3 and GetTime failing, the date has already been fetched, so both calls are logged,
// yet the text is empty: half an answer is not handed out.
const std::vector<FakeCase> fakeCases = {
    {"BothDateFirst", 3, "", "2026-12-18 08:30:05", {GetDate, GetTime}},
    {"DateOnly", 2, "", "2026-12-18", {GetDate}},
    {"TimeOnly", 1, "", "08:30:05", {GetTime}},
    {"ModeZeroAsksNothing", 0, "", "", {}},
    {"OnlyOtherBitsAskNothing", 4, "", "", {}},
    {"EveryGetFails", 3, "http.get", "", {GetDate}},
    {"DateFailingAsksNoTime", 3, GetDate, "", {GetDate}},
    {"TimeFailingDropsDate", 3, GetTime, "", {GetDate, GetTime}},
};

class GetNetTimeFake : public testing::TestWithParam<FakeCase> {};

TEST_P(GetNetTimeFake, OneGetForEachPartDateFirst) {
  const FakeCase& c = GetParam();
  fake::FakePlatform platform;
  // Both answers are registered whatever the mode, so a request that should not be made would
  // succeed and show up in the log.
  platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
  if (!c.failOn.empty())
    platform.log.failOn(c.failOn);

  EXPECT_EQ(GetNetTime(c.mode, platform.http, platform.codec, Base), c.expected);
  EXPECT_EQ(platform.log.calls(), c.calls);
  // Checked on the failing rows as well: the session has to be released on every way out of the
  // call.
  EXPECT_EQ(platform.http.liveSessions, 0) << "a session outlived its call";
}

TEST(GetNetTimeFakeSession, NoSessionAsksNothingAndGivesEmpty) {
  fake::FakePlatform platform;
  platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
  // Both pages would answer well, so the empty text can come only from the refused session.
  platform.http.sessionFailure = makeError(ErrorKind::Unavailable, "injected");

  EXPECT_EQ(GetNetTime(3, platform.http, platform.codec, Base), "");
  EXPECT_TRUE(platform.log.calls().empty());
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GetNetTimeFake, testing::ValuesIn(fakeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Only a 2xx status makes a body an answer. Each body here reads as a good date or
// time, so the status alone refuses it; a refused date asks no time, and a refused
// time drops the date.
TEST(GetNetTimeFakeStatus, OnlyA2xxBodyIsAnAnswer) {
  struct Case {
    const char* name;
    int dateStatus;
    int timeStatus;
    std::string expected;
    std::vector<std::string> calls;
  };
  // The rows stand on both sides of each limit: 199 and 300 are refused, 200 and 299 accepted.
  // Status 0 stands for an answer without a status and is refused too.
  const std::vector<Case> cases = {
      {"both 200", 200, 200, "2026-12-18 08:30:05", {GetDate, GetTime}},
      {"the first 2xx", 200, 201, "2026-12-18 08:30:05", {GetDate, GetTime}},
      {"the last 2xx", 299, 200, "2026-12-18 08:30:05", {GetDate, GetTime}},
      {"a missing date page", 404, 200, "", {GetDate}},
      {"a server error for the date", 500, 200, "", {GetDate}},
      {"a missing time page drops the date", 200, 404, "", {GetDate, GetTime}},
      {"a server error for the time drops the date", 200, 500, "", {GetDate, GetTime}},
      {"unavailable", 503, 200, "", {GetDate}},
      {"no status at all", 0, 200, "", {GetDate}},
      {"below 2xx", 199, 200, "", {GetDate}},
      {"above 2xx", 300, 200, "", {GetDate}},
      {"a redirect not followed", 302, 200, "", {GetDate}},
      {"not modified", 200, 304, "", {GetDate, GetTime}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform platform;
    platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18", c.dateStatus));
    platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05", c.timeStatus));
    // Marker values: finding -1s again after the call shows that nothing was written.
    RequestTimes times{-1s, -2s};
    RequestTimes dateTimes{-1s, -2s};

    // The last two arguments receive the times of the time request and of the date request. When
    // the date is good but the time is refused, the date's times stay unwritten too, so they are
    // set only once the whole call has succeeded.
    EXPECT_EQ(GetNetTime(3, platform.http, platform.codec, Base, &times, &dateTimes), c.expected);
    EXPECT_EQ(platform.log.calls(), c.calls);
    EXPECT_EQ(platform.http.liveSessions, 0) << "a session outlived its call";
    if (c.expected.empty()) {
      EXPECT_EQ(times.sent, -1s) << "a refused answer reports no times";
      EXPECT_EQ(dateTimes.sent, -1s) << "a refused answer reports no times";
    }
  }
}

// The times reported are the time request's own, never the date's, and only from a
// call that succeeded: the date takes 1 s here, the time 2 s.
TEST(GetNetTimeFakeTimes, TheTimeRequestsOwn) {
  struct Case {
    const char* name;
    int mode;
    std::string failOn;
    // True only where the time was asked for and nothing failed; a date alone succeeds but has no
    // time request to report.
    bool reported;
  };
  const std::vector<Case> cases = {
      {"both", 3, "", true},
      {"time alone", 1, "", true},
      {"date alone", 2, "", false},
      {"the time fails", 3, GetTime, false},
      {"the date fails", 3, GetDate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform platform;
    platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18"));
    platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
    if (!c.failOn.empty())
      platform.log.failOn(c.failOn);
    // Moves the clock while a request is under way, so that sending and answering fall at
    // different moments and the two requests take different lengths.
    platform.http.whileSending = [&platform](std::string_view url) {
      platform.elapsed.advance(url == TimeUrl ? 2s : 1s);
    };
    const std::chrono::nanoseconds start = platform.elapsed.now();
    // In mode 3 the date uses up the first second, so the time request goes out at start + 1 s and
    // is answered at start + 3 s. In mode 1 it goes out at start and is answered at start + 2 s.
    const std::chrono::nanoseconds timeStart = c.mode & NetTimeDate ? start + 1s : start;
    const RequestTimes before{-1s, -2s};
    RequestTimes times = before;

    (void)GetNetTime(c.mode, platform.http, platform.codec, Base, &times);
    if (c.reported) {
      EXPECT_EQ(times.sent, timeStart);
      EXPECT_EQ(times.answered, timeStart + 2s);
    } else {
      EXPECT_EQ(times.sent, before.sent) << "left as it was";
      EXPECT_EQ(times.answered, before.answered) << "left as it was";
    }
  }
}

// A codec that refuses everything: a body that does not decode is a failure.
class RefusingCodec final : public TextCodec {
public:
  Result<std::string> ansiToText(std::span<const std::uint8_t>) const override {
    return makeError(ErrorKind::TypeMismatch);
  }
  Result<std::string> textToAnsi(std::string_view) const override {
    return makeError(ErrorKind::TypeMismatch);
  }
};

// The date page answers with a good status, so the refusal comes from decoding alone. The single
// logged call shows that the time is not asked for after it.
TEST(GetNetTimeFakeDecoding, UndecodableBodyGivesEmptyAndAsksNoFurther) {
  fake::FakePlatform platform;
  platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
  RefusingCodec codec;

  EXPECT_EQ(GetNetTime(3, platform.http, codec, Base), "");
  EXPECT_EQ(platform.log.calls(), std::vector<std::string>{GetDate});
}

// Leaving out the base must lead to the address in settings; answers are registered only there, so
// a request to another address would not give these texts.
TEST(GetNetTimeFakeBase, WithoutBaseAsksTheBuildsService) {
  fake::FakePlatform platform;
  const std::string base = settings::TimeServiceBase;
  platform.http.answer(base + "/time/date.asp", fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(base + "/time/time.asp", fake::FakeAnswer::text("08:30:05"));

  EXPECT_EQ(GetNetTime(3, platform.http, platform.codec), "2026-12-18 08:30:05");
  RequestTimes times;
  platform.elapsed.advance(1s);
  EXPECT_EQ(GetNetTime(1, platform.http, platform.codec, &times), "08:30:05");
  // Nothing moves the clock during the call, so the answer's time equals the clock's reading
  // afterwards.
  EXPECT_EQ(times.answered, platform.elapsed.now());
}

// The time request that does not wait gives, for every answer, the text mode 1 gives when it
// waits, and a failure where mode 1 gives the empty text; it asks the same address, and
// reports when it went out and when its answer came in.
TEST(StartTimeRequest, TheSameChecksAsModeOne) {
  struct Case {
    const char* name;
    std::optional<fake::FakeAnswer> answer; // none: no answer comes
    // An empty text and no text differ here: an empty body is a success with "", a 404 is a
    // failure. GetNetTime gives "" for both.
    std::optional<std::string> text;        // none: a failure
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Only spaces are stripped from the ends; tabs and line breaks must come through, so a general
  // whitespace trim would break a row.
  const std::vector<Case> cases = {
      {"plain", fake::FakeAnswer::text("08:30:05"), "08:30:05"},
      {"blanks stripped", fake::FakeAnswer::text("  08:30:05 "), "08:30:05"},
      {"tabs and line breaks kept", fake::FakeAnswer::text("\t08:30:05\r\n"), "\t08:30:05\r\n"},
      {"byte-order mark dropped", fake::FakeAnswer::text(bom + "08:30:05"), "08:30:05"},
      {"an empty body", fake::FakeAnswer::text(""), ""},
      {"any 2xx", fake::FakeAnswer::text("08:30:05", 204), "08:30:05"},
      {"an error page", fake::FakeAnswer::text("08:30:05", 404), std::nullopt},
      {"a redirect not followed", fake::FakeAnswer::text("08:30:05", 302), std::nullopt},
      {"no status", fake::FakeAnswer::text("08:30:05", 0), std::nullopt},
      {"no answer", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform platform;
    if (c.answer)
      platform.http.answer(TimeUrl, *c.answer);
    EXPECT_EQ(GetNetTime(NetTimeTime, platform.http, platform.codec, Base), c.text.value_or(""));
    // Drops the entry of the mode 1 call, so that the check below sees only what startTimeRequest
    // does.
    platform.log.clear();

    // Declared before the request and so destroyed after it, which keeps the callback's reference
    // valid for as long as the request exists.
    std::optional<Result<TimedText>> got;
    const std::chrono::nanoseconds sent = platform.elapsed.now();
    auto request = startTimeRequest(platform.http, platform.codec, Base,
                                    [&got](Result<TimedText> answer) { got = std::move(answer); });
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(platform.log.calls(), std::vector<std::string>{"http.start " + TimeUrl});
    EXPECT_FALSE(got) << "never inside start";
    // Advanced between start and delivery, so the answer must be stamped 30 ms after the sending.
    platform.elapsed.advance(30ms);
    // One callback runs even when no answer was registered: a failure is delivered, not swallowed.
    EXPECT_EQ(platform.http.deliver(), 1);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->ok(), c.text.has_value());
    if (c.text) {
      EXPECT_EQ((*got)->text, *c.text);
      EXPECT_EQ((*got)->times.sent, sent);
      EXPECT_EQ((*got)->times.answered, sent + 30ms);
    }
  }
  // A body that does not decode, and a backend that makes no such requests.
  fake::FakePlatform platform;
  platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
  RefusingCodec codec;
  std::optional<Result<TimedText>> got;
  auto request = startTimeRequest(platform.http, codec, Base,
                                  [&got](Result<TimedText> answer) { got = std::move(answer); });
  ASSERT_TRUE(request.ok());
  (void)platform.http.deliver();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok());
  // With no session to be had, the failure comes back from startTimeRequest itself instead of
  // through the callback.
  platform.http.sessionFailure = makeError(ErrorKind::Unavailable, "injected");
  EXPECT_FALSE(startTimeRequest(platform.http, platform.codec, [](Result<TimedText>) {}).ok());
}

// Dropped before its answer, the request's callback never runs.
TEST(StartTimeRequest, ADroppedRequestTellsNothing) {
  fake::FakePlatform platform;
  // A good answer is waiting at the default address, so only the dropped request can keep the
  // callback from running.
  platform.http.answer(std::string(settings::TimeServiceBase) + "/time/time.asp",
                       fake::FakeAnswer::text("08:30:05"));
  bool called = false;
  auto request = startTimeRequest(platform.http, platform.codec,
                                  [&called](Result<TimedText>) { called = true; });
  ASSERT_TRUE(request.ok());
  // Destroys the request held in the result, which withdraws its callback; deliver() then finds
  // nothing to run.
  request->reset();
  EXPECT_EQ(platform.http.deliver(), 0);
  EXPECT_FALSE(called);
}

} // namespace
} // namespace xiaoshi
