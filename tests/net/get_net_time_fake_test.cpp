// GetNetTime on the recording fake: which calls it makes on the request object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/time_service.h"
#include "platform/fake/fake_platform.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {
namespace {

const std::string Base = "http://time.test";
const std::string DateUrl = Base + "/time/date.asp";
const std::string TimeUrl = Base + "/time/time.asp";

struct FakeCase {
  const char* name;
  int mode;
  std::string failOn; // a call to make fail, or empty
  std::string expected;
  std::vector<std::string> calls;
};

void PrintTo(const FakeCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<std::string> bothCalls = {
    "http.create",
    "http.open Get " + DateUrl,
    "http.send " + DateUrl,
    "http.responseBody " + DateUrl,
    "http.open Get " + TimeUrl,
    "http.send " + TimeUrl,
    "http.responseBody " + TimeUrl,
    "http.release",
};

const std::vector<FakeCase> fakeCases = {
    {"BothOnOneObject", 3, "", "2026-12-18 08:30:05", bothCalls},
    {"DateOnly",
     2,
     "",
     "2026-12-18",
     {"http.create", "http.open Get " + DateUrl, "http.send " + DateUrl,
      "http.responseBody " + DateUrl, "http.release"}},
    {"TimeOnly",
     1,
     "",
     "08:30:05",
     {"http.create", "http.open Get " + TimeUrl, "http.send " + TimeUrl,
      "http.responseBody " + TimeUrl, "http.release"}},
    {"ModeZeroMakesNoObject", 0, "", "", {}},
    {"CreateFails", 3, "http.create", "", {"http.create"}},
    {"DateOpenFailsStillReleases",
     3,
     "http.open Get " + DateUrl,
     "",
     {"http.create", "http.open Get " + DateUrl, "http.release"}},
    {"TimeBodyFailsDropsDate", 3, "http.responseBody " + TimeUrl, "", bothCalls},
    {"TimeSendFails",
     3,
     "http.send " + TimeUrl,
     "",
     {"http.create", "http.open Get " + DateUrl, "http.send " + DateUrl,
      "http.responseBody " + DateUrl, "http.open Get " + TimeUrl, "http.send " + TimeUrl,
      "http.release"}},
};

class GetNetTimeFake : public testing::TestWithParam<FakeCase> {};

TEST_P(GetNetTimeFake, OneObjectBothRequestsReleased) {
  const FakeCase& c = GetParam();
  fake::FakePlatform platform;
  platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
  if (!c.failOn.empty())
    platform.log.failOn(c.failOn);

  EXPECT_EQ(GetNetTime(c.mode, platform.http, platform.codec, Base), c.expected);
  EXPECT_EQ(platform.log.calls(), c.calls);
  EXPECT_EQ(platform.http.liveRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetNetTimeFake, testing::ValuesIn(fakeCases),
                         [](const auto& test) { return std::string(test.param.name); });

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

TEST(GetNetTimeFakeDecoding, UndecodableBodyGivesEmptyAndReleases) {
  fake::FakePlatform platform;
  platform.http.answer(DateUrl, fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(TimeUrl, fake::FakeAnswer::text("08:30:05"));
  RefusingCodec codec;

  EXPECT_EQ(GetNetTime(3, platform.http, codec, Base), "");
  EXPECT_EQ(platform.http.liveRequests, 0);
  EXPECT_EQ(platform.log.callsOf("http.open").size(), 1u);
}

TEST(GetNetTimeFakeBase, WithoutBaseAsksTheBuildsService) {
  fake::FakePlatform platform;
  const std::string base = settings::TimeServiceBase;
  platform.http.answer(base + "/time/date.asp", fake::FakeAnswer::text("2026-12-18"));
  platform.http.answer(base + "/time/time.asp", fake::FakeAnswer::text("08:30:05"));

  EXPECT_EQ(GetNetTime(3, platform.http, platform.codec), "2026-12-18 08:30:05");
}

} // namespace
} // namespace xiaoshi
