// Start-up, the tick and calibration over real HTTP against bodies that end in line breaks or
// begin with a byte-order mark, as ordinary web servers and editors write them.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "backends/linux/iconv_codec.h"
#include "backends/qt_network/qt_http.h"
#include "clock_fixture.h"
#include "tests/net/loopback_server.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;

// The real HTTP client, with the build's time service address turned to the loopback server.
class LoopbackHttp final : public Http {
public:
  LoopbackHttp(const ElapsedClock& clock, std::string base)
      : m_http(clock), m_base(std::move(base)) {}

  Result<std::unique_ptr<HttpSession>> session() override {
    std::unique_ptr<HttpSession> real = XIAOSHI_TRY(m_http.session());
    return std::unique_ptr<HttpSession>(std::make_unique<Session>(std::move(real), m_base));
  }

  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override {
    const std::string_view service = settings::TimeServiceBase;
    if (!url.starts_with(service))
      return makeError(ErrorKind::Failed, "not the time service");
    return m_http.start(m_base + std::string(url.substr(service.size())), std::move(done));
  }

private:
  class Session final : public HttpSession {
  public:
    Session(std::unique_ptr<HttpSession> real, std::string base)
        : m_real(std::move(real)), m_base(std::move(base)) {}

    Result<HttpAnswer> get(std::string_view url) override {
      const std::string_view service = settings::TimeServiceBase;
      if (!url.starts_with(service))
        return makeError(ErrorKind::Failed, "not the time service");
      return m_real->get(m_base + std::string(url.substr(service.size())));
    }

  private:
    std::unique_ptr<HttpSession> m_real;
    std::string m_base;
  };

  qt_network::QtHttp m_http;
  std::string m_base;
};

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// "2026年12月18日" as GBK bytes, and as the program reads them.
constexpr std::string_view GbkDate = "2026\xC4\xEA"
                                     "12\xD4\xC2"
                                     "18\xC8\xD5";
constexpr std::string_view ChineseDate = "2026年12月18日";

struct BodyCase {
  const char* name;
  std::string_view before; // what each body starts with
  std::string_view after;  // and ends with
  std::string_view servedDate = "2026-12-18";
  std::string_view shownDate = "2026-12-18";
};

void PrintTo(const BodyCase& c, std::ostream* out) {
  *out << c.name;
}

const BodyCase BodyCases[] = {
    {"Plain", "", ""},
    {"LineFeed", "", "\n"},
    {"CarriageReturnLineFeed", "", "\r\n"},
    {"CarriageReturn", "", "\r"},
    {"TwoLineFeeds", "", "\n\n"},
    {"TabAndLineFeed", "", "\t\n"},
    {"VerticalTabAndFormFeed", "", "\v\f"},
    {"ByteOrderMark", ByteOrderMark, ""},
    {"ByteOrderMarkAndLineFeed", ByteOrderMark, "\n"},
    {"ByteOrderMarkAndCarriageReturnLineFeed", ByteOrderMark, "\r\n"},
    {"LineBreaksBeforeToo", "\r\n", "\r\n"},
    {"GbkDateAndCarriageReturnLineFeed", "", "\r\n", GbkDate, ChineseDate},
};

// The window on the fakes, but for HTTP and the codec, which are the real ones.
class ServiceFixture : public ::testing::Test {
protected:
  void serve(const std::string& date, const std::string& time) {
    server.answer("/time/date.asp", ok(date));
    server.answer("/time/time.asp", ok(time));
  }
  std::string line() const { return platform.elements.caption(ElementId::DisplayLine); }
  std::string clock() const {
    return form.clockFields().hour + ":" + form.clockFields().minute + ":" +
           form.clockFields().second;
  }

  LoopbackServer server;
  fake::FakePlatform platform;
  // On the form's clock, which the test moves.
  LoopbackHttp http{platform.elapsed, server.base()};
  IconvCodec codec;
  Services services{
      platform.elements, platform.window, platform.messageBox, platform.systemClock, http, codec,
      platform.elapsed,  platform.tray,   platform.pointer,    platform.process};
  FormTime form{services};
};

class ServiceBodies : public ServiceFixture, public ::testing::WithParamInterface<BodyCase> {
protected:
  // Both bodies as the case serves them.
  void serveWith(std::string_view time) {
    const BodyCase& c = GetParam();
    const std::string before(c.before);
    const std::string after(c.after);
    serve(before + std::string(c.servedDate) + after, before + std::string(time) + after);
  }
};

TEST_P(ServiceBodies, StartUpTickAndCalibrationWork) {
  const BodyCase& c = GetParam();
  // The mark never reaches the text; everything else of a body stays in it.
  const std::string before(c.before == ByteOrderMark ? "" : c.before);
  const std::string after(c.after);
  const std::string date = before + std::string(c.shownDate) + after;

  serveWith("08:30:05");
  ASSERT_TRUE(form.Form_Load().ok());
  EXPECT_EQ(line(), "北京时间：" + date + " " + before + "08:30:05" + after);
  EXPECT_EQ(form.netDate(), date);
  ASSERT_TRUE(form.clockRunning());

  platform.elapsed.advance(1s);
  ASSERT_TRUE(form.Timer1_Timer().ok());
  // The hour keeps what came before it until a carry rewrites it.
  EXPECT_EQ(clock(), before + "08:30:06");
  EXPECT_EQ(line(), "北京时间：" + date + " " + before + "08:30:06");

  serveWith("08:30:06");
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), (DateTime{2026, 12, 18, 8, 30, 6, 500000}));
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].title, std::optional<std::string>("澜岫提示"));

  platform.elapsed.advance(1s);
  ASSERT_TRUE(form.Timer1_Timer().ok());
  EXPECT_EQ(clock(), before + "08:30:07");
}

INSTANTIATE_TEST_SUITE_P(Bodies, ServiceBodies, ::testing::ValuesIn(BodyCases),
                         [](const auto& test) { return std::string(test.param.name); });

using ServiceBodiesAfterAFailedStart = ServiceFixture;

// A calibration that starts the clock start-up could not start splits such a fetch too.
TEST_F(ServiceBodiesAfterAFailedStart, CalibrationSeedsTheClock) {
  ASSERT_TRUE(form.Form_Load().ok());
  ASSERT_FALSE(form.clockRunning());

  serve(std::string(ByteOrderMark) + "2026-12-18\r\n", std::string(ByteOrderMark) + "08:30:05\r\n");
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_TRUE(form.clockRunning());
  EXPECT_EQ(form.netDate(), "2026-12-18\r\n");
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_EQ(beijing(platform.systemClock.written[0]), (DateTime{2026, 12, 18, 8, 30, 5, 500000}));
  platform.elapsed.advance(1s);
  ASSERT_TRUE(form.Timer1_Timer().ok());
  EXPECT_EQ(line(), "北京时间：2026-12-18\r\n 08:30:06");
}

} // namespace
} // namespace xiaoshi::test
