// GetNetTime over real HTTP on 127.0.0.1, with Qt Network and the GBK codec.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "backends/linux/boottime_clock.h"
#include "backends/linux/iconv_codec.h"
#include "backends/qt_network/qt_http.h"
#include "loopback_server.h"
#include "net/time_service.h"

namespace xiaoshi {
namespace {

using test::chunked;
using test::declared;
using test::LoopbackServer;
using test::ok;
using test::redirect;
using test::ScriptedAnswer;
using test::status;

// The program's own elapsed clock.
const BoottimeClock elapsedClock;

// Paths without a host, because the server's port is known only at run time. They serve as keys
// for the scripted answers and as the targets the server should have seen.
const std::string Date = "/time/date.asp";
const std::string Time = "/time/time.asp";

struct HttpCase {
  const char* name;
  int mode;
  // A path with no entry is answered with 404 by the server, so a row needs to script only the
  // pages it expects to be asked for.
  std::map<std::string, ScriptedAnswer> answers;
  std::string expected;
  // Every request in order of arrival, including each hop of a redirect.
  std::vector<std::string> expectedTargets;
};

void PrintTo(const HttpCase& c, std::ostream* os) {
  *os << c.name;
}

// "2026年12月18日" in GBK bytes.
const std::string GbkDate = "2026\xC4\xEA"
                            "12\xD4\xC2"
                            "18\xC8\xD5";

// At most five redirects are followed, which makes six requests: the date page and /r1 to /r5.
// When /r5 redirects as well, /r6 is not asked for and the text is empty; a page that redirects to
// itself is likewise asked for six times. A body may hold 64 * 1024 = 65536 bytes, and one byte
// more turns it into a failure. The chunked rows check the limit where no Content-Length announces
// the size.
const std::vector<HttpCase> httpCases = {
    {"BothDateFirst",
     3,
     {{Date, ok("2026-12-18")}, {Time, ok("08:30:05")}},
     "2026-12-18 08:30:05",
     {Date, Time}},
    {"DateOnly", 2, {{Date, ok("2026-12-18")}, {Time, ok("08:30:05")}}, "2026-12-18", {Date}},
    {"TimeOnlyHasNoLeadingBlank",
     1,
     {{Date, ok("2026-12-18")}, {Time, ok("08:30:05")}},
     "08:30:05",
     {Time}},
    {"ModeZeroAsksNothing", 0, {{Date, ok("2026-12-18")}, {Time, ok("08:30:05")}}, "", {}},
    {"OtherBitsIgnored",
     4 | 3,
     {{Date, ok("2026-12-18")}, {Time, ok("08:30:05")}},
     "2026-12-18 08:30:05",
     {Date, Time}},
    {"OnlyOtherBitsAskNothing", 4, {{Date, ok("2026-12-18")}, {Time, ok("08:30:05")}}, "", {}},
    {"DateEndingInBlankGivesTwoBlanks",
     3,
     {{Date, ok("2026-12-18 ")}, {Time, ok("08:30:05")}},
     "2026-12-18  08:30:05",
     {Date, Time}},
    {"OuterBlanksStripped",
     3,
     {{Date, ok("  2026-12-18")}, {Time, ok("08:30:05   ")}},
     "2026-12-18 08:30:05",
     {Date, Time}},
    {"LineBreakAtEndKept",
     3,
     {{Date, ok("2026-12-18")}, {Time, ok("08:30:05\r\n")}},
     "2026-12-18 08:30:05\r\n",
     {Date, Time}},
    {"ByteOrderMarksDropped",
     3,
     {{Date, ok("\xEF\xBB\xBF"
                "2026-12-18\r\n")},
      {Time, ok("\xEF\xBB\xBF"
                "08:30:05\r\n")}},
     "2026-12-18\r\n 08:30:05\r\n",
     {Date, Time}},
    {"ByteOrderMarkAloneIsEmpty", 2, {{Date, ok("\xEF\xBB\xBF")}}, "", {Date}},
    {"ByteOrderMarkOnlyAtTheStart", 2, {{Date, ok("2026-12-18\xEF\xBB\xBF")}}, "", {Date}},
    {"LeadingTabKept", 2, {{Date, ok("\t2026-12-18")}}, "\t2026-12-18", {Date}},
    {"EmptyDateGivesTimeAlone",
     3,
     {{Date, ok("")}, {Time, ok("08:30:05")}},
     "08:30:05",
     {Date, Time}},
    {"OnlyBlanksGiveEmpty", 3, {{Date, ok("  ")}, {Time, ok(" ")}}, "", {Date, Time}},
    {"EmptyTimeAnswerGivesDateAlone",
     3,
     {{Date, ok("2026-12-18")}, {Time, status(204, "")}},
     "2026-12-18",
     {Date, Time}},
    {"TimeFailingDropsGoodDate",
     3,
     {{Date, ok("2026-12-18")}, {Time, status(500)}},
     "",
     {Date, Time}},
    {"DateFailingAsksNoTime", 3, {{Date, status(500)}, {Time, ok("08:30:05")}}, "", {Date}},
    {"MissingPageIsNoDate", 2, {{Date, status(404)}}, "", {Date}},
    {"ServerErrorIsNoTime", 1, {{Time, status(503)}}, "", {Time}},
    {"RedirectWithoutTargetIsNoAnswer", 2, {{Date, status(302, "moved")}}, "", {Date}},
    {"RedirectFollowed",
     3,
     {{Date, redirect("/elsewhere/date")},
      {"/elsewhere/date", ok("2026-12-18")},
      {Time, ok("08:30:05")}},
     "2026-12-18 08:30:05",
     {Date, "/elsewhere/date", Time}},
    {"FiveRedirectsFollowed",
     2,
     {{Date, redirect("/r1")},
      {"/r1", redirect("/r2")},
      {"/r2", redirect("/r3")},
      {"/r3", redirect("/r4")},
      {"/r4", redirect("/r5")},
      {"/r5", ok("2026-12-18")}},
     "2026-12-18",
     {Date, "/r1", "/r2", "/r3", "/r4", "/r5"}},
    {"SixRedirectsAreTooMany",
     2,
     {{Date, redirect("/r1")},
      {"/r1", redirect("/r2")},
      {"/r2", redirect("/r3")},
      {"/r3", redirect("/r4")},
      {"/r4", redirect("/r5")},
      {"/r5", redirect("/r6")},
      {"/r6", ok("2026-12-18")}},
     "",
     {Date, "/r1", "/r2", "/r3", "/r4", "/r5"}},
    {"RedirectLoop", 2, {{Date, redirect(Date)}}, "", {Date, Date, Date, Date, Date, Date}},
    {"RedirectToFileRefused", 2, {{Date, redirect("file:///etc/hostname")}}, "", {Date}},
    {"GbkBodyDecoded",
     3,
     {{Date, declared(GbkDate, "text/plain; charset=utf-8")}, {Time, ok("08:30:05")}},
     "2026年12月18日 08:30:05",
     {Date, Time}},
    {"BytesThatAreNotGbk", 3, {{Date, ok("2026\xFF-12")}, {Time, ok("08:30:05")}}, "", {Date}},
    {"GbkCutOff", 2, {{Date, ok("2026\xC4")}}, "", {Date}},
    {"BodyOfExactlyTheCap",
     2,
     {{Date, ok(std::string(64 * 1024, '7'))}},
     std::string(64 * 1024, '7'),
     {Date}},
    {"BodyOverTheCap", 2, {{Date, ok(std::string(64 * 1024 + 1, '7'))}}, "", {Date}},
    {"ChunkedBodyOverTheCap", 2, {{Date, chunked(std::string(200 * 1024, '7'))}}, "", {Date}},
    {"ChunkedBodyUnderTheCap", 2, {{Date, chunked("2026-12-18")}}, "2026-12-18", {Date}},
};

class GetNetTimeHttp : public testing::TestWithParam<HttpCase> {};

// Each row gets its own server and client, so the record of targets starts empty and no connection
// carries over from another row.
TEST_P(GetNetTimeHttp, AnswersBecomeOneText) {
  const HttpCase& c = GetParam();
  // Declared before the client, so it is destroyed last and still runs while the client is torn
  // down.
  LoopbackServer server;
  for (const auto& [path, answer] : c.answers)
    server.answer(path, answer);
  qt_network::QtHttp http(elapsedClock);
  IconvCodec codec;

  // The texts fit one rule: decode each body, drop a byte-order mark at its start, join date and
  // time with one blank, then strip blanks from both ends. "2026-12-18 " and "08:30:05" therefore
  // keep two blanks in the middle, while an empty date leaves " 08:30:05", which loses its leading
  // blank. Bodies are read as GBK even when the answer declares utf-8, and bytes that do not
  // decode, such as a lead byte cut off from its second byte, make the request fail.
  EXPECT_EQ(GetNetTime(c.mode, http, codec, server.base()), c.expected);
  // Tells apart rows whose text is empty for different reasons: a failed date leaves one target, a
  // failed time leaves two.
  EXPECT_EQ(server.seenTargets(), c.expectedTargets);
}

// Uses the row's name in place of an index, so a failing case can be found, or run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Cases, GetNetTimeHttp, testing::ValuesIn(httpCases),
                         [](const auto& test) { return std::string(test.param.name); });

// What Qt puts in every request by itself; nothing of ours is added.
const std::vector<std::string> QtDefaultHeaders = {"Accept-Encoding", "Accept-Language",
                                                   "Connection", "Host", "User-Agent"};

// Within one call both requests share a session, and the server sees that as one client port for
// both.
TEST(GetNetTimeHttpRequests, BothGoOverOneConnectionWithOnlyQtsOwnHeaders) {
  LoopbackServer server;
  server.answer(Date, ok("2026-12-18"));
  server.answer(Time, ok("08:30:05"));
  qt_network::QtHttp http(elapsedClock);
  IconvCodec codec;

  ASSERT_EQ(GetNetTime(3, http, codec, server.base()), "2026-12-18 08:30:05");
  const auto seen = server.seen();
  // Stops the test here if a request is missing, since the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort) << "the second request opened a new connection";
  for (const auto& request : seen) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    // Sorted in a copy because the record is const and its order does not matter here.
    // QtDefaultHeaders has to stay in alphabetical order for the comparison, which fails on an
    // extra header as well as on a missing one.
    std::vector<std::string> names = request.headerNames;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, QtDefaultHeaders);
  }
}

// The same client object serves both calls, so a change of port shows that the connection belongs
// to the call and not to the client.
TEST(GetNetTimeHttpRequests, EachCallHasItsOwnConnection) {
  LoopbackServer server;
  server.answer(Date, ok("2026-12-18"));
  server.answer(Time, ok("08:30:05"));
  qt_network::QtHttp http(elapsedClock);
  IconvCodec codec;

  ASSERT_EQ(GetNetTime(2, http, codec, server.base()), "2026-12-18");
  ASSERT_EQ(GetNetTime(1, http, codec, server.base()), "08:30:05");
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  // The first connection is still open on the server's side of the keep-alive time when the second
  // call follows at once, so a kept session would show the same port.
  EXPECT_NE(seen[0].remotePort, seen[1].remotePort) << "a connection outlived its call";
}

TEST(GetNetTimeHttpFailures, ConnectionRefusedGivesEmpty) {
  int port = 0;
  {
    // A port that was just free and is closed again: nothing listens there.
    LoopbackServer gone;
    // Read while the server still exists; leaving the block stops it and joins its thread, which
    // closes the port before the client tries it.
    port = gone.port();
  }
  qt_network::QtHttp http(elapsedClock);
  IconvCodec codec;
  // A refused connection must come back as the empty text, just like an error status, without an
  // exception reaching the caller.
  EXPECT_EQ(GetNetTime(3, http, codec, "http://127.0.0.1:" + std::to_string(port)), "");
}

} // namespace
} // namespace xiaoshi
