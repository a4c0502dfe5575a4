// Start-up, the tick, the probes and calibration over real HTTP against bodies that end in
// line breaks or begin with a byte-order mark, as ordinary web servers and editors write them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "backends/linux/iconv_codec.h"
#include "backends/qt_network/qt_http.h"
#include "clock/calendar.h"
#include "clock_fixture.h"
#include "tests/net/loopback_server.h"

namespace xiaoshi::test {
namespace {

using namespace std::chrono_literals;

// The real HTTP client, with the build's time service address turned to the loopback server.
// Before each request it lets the test set what the service answers at that moment, and it
// counts the started requests still out.
class LoopbackHttp final : public Http {
public:
  LoopbackHttp(const ElapsedClock& clock, std::string base, std::function<void()> asked)
      : m_http(clock), m_base(std::move(base)), m_asked(std::move(asked)) {}

  Result<std::unique_ptr<HttpSession>> session() override {
    std::unique_ptr<HttpSession> real = XIAOSHI_TRY(m_http.session());
    return std::unique_ptr<HttpSession>(std::make_unique<Session>(std::move(real), *this));
  }

  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override {
    const auto local = loopback(url);
    if (!local)
      return local.error();
    auto pending = std::make_shared<bool>(true);
    const auto settle = [this, pending] {
      if (*pending)
        --m_out;
      *pending = false;
    };
    std::unique_ptr<HttpRequest> real = XIAOSHI_TRY(
        m_http.start(*local, [settle, done = std::move(done)](Result<HttpAnswer> answer) {
          settle();
          done(std::move(answer));
        }));
    ++m_out;
    return std::unique_ptr<HttpRequest>(std::make_unique<Tracked>(std::move(real), settle));
  }

  // Started requests neither answered nor given up.
  int out() const { return m_out; }

private:
  Result<std::string> loopback(std::string_view url) {
    const std::string_view service = settings::TimeServiceBase;
    if (!url.starts_with(service))
      return makeError(ErrorKind::Failed, "not the time service");
    m_asked();
    return m_base + std::string(url.substr(service.size()));
  }

  class Session final : public HttpSession {
  public:
    Session(std::unique_ptr<HttpSession> real, LoopbackHttp& http)
        : m_real(std::move(real)), m_http(http) {}

    Result<HttpAnswer> get(std::string_view url) override {
      const std::string local = XIAOSHI_TRY(m_http.loopback(url));
      return m_real->get(local);
    }

  private:
    std::unique_ptr<HttpSession> m_real;
    LoopbackHttp& m_http;
  };

  // A started request given up (destroyed unanswered) is no longer out.
  class Tracked final : public HttpRequest {
  public:
    Tracked(std::unique_ptr<HttpRequest> real, std::function<void()> settle)
        : m_real(std::move(real)), m_settle(std::move(settle)) {}
    ~Tracked() override { m_settle(); }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

  private:
    std::unique_ptr<HttpRequest> m_real;
    std::function<void()> m_settle;
  };

  qt_network::QtHttp m_http;
  std::string m_base;
  std::function<void()> m_asked;
  int m_out = 0;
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

// The window on the fakes, but for HTTP and the codec, which are the real ones. The service's
// clock runs on the fake elapsed clock, and an exchange takes none of it: a wait with a probe
// out runs Qt's event loop, which brings the real answer, and every other wait lets the fake
// time pass at once.
class ServiceFixture : public ::testing::Test {
protected:
  ServiceFixture() {
    platform.elements.waiter = [this](std::chrono::nanoseconds longest) {
      fake::FakeElements& elements = platform.elements;
      const int owed = elements.wakes;
      const QDeadlineTimer deadline(10s);
      while (http.out() > 0 && elements.wakes == owed && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
      }
      if (elements.wakes != owed) {
        elements.wakes = owed;
        return true;
      }
      platform.elapsed.advance(longest);
      return false;
    };
  }

  // From now on each body is `before`, the date or the service's time then, and `after`.
  void serve(std::string_view before, std::string_view date, std::string_view after) {
    m_before = before;
    m_date = date;
    m_after = after;
    m_serving = true;
  }
  // The service's time of day at `when` on the elapsed clock.
  std::string servedTime(std::chrono::nanoseconds when) const {
    const auto second = static_cast<int>(
        FirstSecond + std::chrono::floor<std::chrono::seconds>(when - m_firstBegan).count());
    return timeOfDayText({second / 3600, second / 60 % 60, second % 60});
  }
  // How far the instant written lies from the service's time when it was written.
  std::chrono::microseconds writeError() const {
    const DateTime first{2026, 12, 18, 8, 30, 5};
    const auto served = std::chrono::duration_cast<std::chrono::microseconds>(
        platform.elapsed.now() - m_firstBegan);
    return std::chrono::abs(instantOf(beijing(platform.systemClock.written.at(0))) -
                            (instantOf(first) + served));
  }
  std::string line() const { return platform.elements.caption(ElementId::DisplayLine); }
  std::string clock() const {
    return form.clockFields().hour + ":" + form.clockFields().minute + ":" +
           form.clockFields().second;
  }

  // 08:30:05 by the service's clock began a little before the test: not at the middle of the
  // span one answer leaves, where a write without probes would land.
  static constexpr int FirstSecond = 8 * 3600 + 30 * 60 + 5;
  // The probes' goal for the write.
  static constexpr std::chrono::milliseconds Goal{10};

  LoopbackServer server;
  fake::FakePlatform platform;
  std::chrono::nanoseconds m_firstBegan = platform.elapsed.now() - 200ms;
  bool m_serving = false;
  std::string m_before;
  std::string m_date;
  std::string m_after;
  // On the form's clock, which the test moves; the service answers as its clock reads then.
  LoopbackHttp http{platform.elapsed, server.base(), [this] {
                      if (!m_serving)
                        return;
                      server.answer("/time/date.asp", ok(m_before + m_date + m_after));
                      server.answer("/time/time.asp",
                                    ok(m_before + servedTime(platform.elapsed.now()) + m_after));
                    }};
  IconvCodec codec;
  Services services{
      platform.elements, platform.window, platform.messageBox, platform.systemClock, http, codec,
      platform.elapsed,  platform.tray,   platform.pointer,    platform.process};
  FormTime form{services};
};

class ServiceBodies : public ServiceFixture, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ServiceBodies, StartUpTickProbesAndCalibrationWork) {
  const BodyCase& c = GetParam();
  // The mark never reaches the text; everything else of a body stays in it.
  const std::string before(c.before == ByteOrderMark ? "" : c.before);
  const std::string after(c.after);
  const std::string date = before + std::string(c.shownDate) + after;

  serve(c.before, c.servedDate, c.after);
  ASSERT_TRUE(form.Form_Load().ok());
  EXPECT_EQ(line(), "北京时间：" + date + " " + before + "08:30:05" + after);
  EXPECT_EQ(form.netDate(), date);
  ASSERT_TRUE(form.clockRunning());

  platform.elapsed.advance(1s);
  ASSERT_TRUE(form.Timer1_Timer().ok());
  // The hour keeps what came before it until a carry rewrites it.
  EXPECT_EQ(clock(), before + "08:30:06");
  EXPECT_EQ(line(), "北京时间：" + date + " " + before + "08:30:06");

  // The click's probes, over real HTTP in bodies like these, find the service's edge.
  const std::size_t asked = server.seen().size();
  ASSERT_TRUE(form.Image3_Click().ok());
  EXPECT_GT(server.seen().size(), asked + 2) << "no probe went out";
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_LE(writeError(), Goal);
  ASSERT_EQ(platform.messageBox.shown.size(), 1u);
  EXPECT_EQ(platform.messageBox.shown[0].title, std::optional<std::string>("澜岫提示"));

  platform.elapsed.advance(1s);
  ASSERT_TRUE(form.Timer1_Timer().ok());
  EXPECT_EQ(clock(), before + servedTime(platform.elapsed.now()));
}

INSTANTIATE_TEST_SUITE_P(Bodies, ServiceBodies, ::testing::ValuesIn(BodyCases),
                         [](const auto& test) { return std::string(test.param.name); });

using ServiceBodiesAfterAFailedStart = ServiceFixture;

// A calibration that starts the clock start-up could not start splits such a fetch too.
TEST_F(ServiceBodiesAfterAFailedStart, CalibrationSeedsTheClock) {
  ASSERT_TRUE(form.Form_Load().ok());
  ASSERT_FALSE(form.clockRunning());

  serve(ByteOrderMark, "2026-12-18", "\r\n");
  ASSERT_TRUE(form.Image3_Click().ok());
  ASSERT_TRUE(form.clockRunning());
  EXPECT_EQ(form.netDate(), "2026-12-18\r\n");
  ASSERT_EQ(platform.systemClock.written.size(), 1u);
  EXPECT_LE(writeError(), Goal);
  platform.elapsed.advance(1s);
  ASSERT_TRUE(form.Timer1_Timer().ok());
  EXPECT_EQ(line(), "北京时间：2026-12-18\r\n " + servedTime(platform.elapsed.now()));
}

} // namespace
} // namespace xiaoshi::test
