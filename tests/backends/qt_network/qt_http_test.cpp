// HTTP on Qt Network: one GET and its answer, waited for or started, the times it reports and
// the thread that reads them, its time-outs, the wait that keeps the event loop running, the
// start-up's early answers, and the proxy variables it follows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/linux/boottime_clock.h"
#include "backends/qt_network/proxy_choice.h"
#include "backends/qt_network/qt_http.h"
#include "tests/net/loopback_server.h"

namespace xiaoshi::qt_network {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// The program's own elapsed clock.
const BoottimeClock elapsedClock;

// One GET in a session of its own.
Result<HttpAnswer> getOnce(Http& http, const std::string& url) {
  const std::unique_ptr<HttpSession> session = XIAOSHI_TRY(http.session());
  return session->get(url);
}

// Runs this thread's event loop until `done` holds, or for at most `most`.
void runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds most = 30s) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  QTimer::singleShot(most, &loop, &QEventLoop::quit);
  poll.start(5);
  if (!done())
    loop.exec();
}

// One started GET, its answer waited for in this thread's event loop.
Result<HttpAnswer> startOnce(Http& http, const std::string& url) {
  std::optional<Result<HttpAnswer>> got;
  auto request =
      http.start(url, [&](Result<HttpAnswer> answer) { got.emplace(std::move(answer)); });
  if (!request)
    return request.error();
  EXPECT_FALSE(got) << "the callback ran inside start";
  runEventsUntil([&] { return got.has_value(); });
  if (!got)
    return makeError(ErrorKind::Failed, "the callback never ran");
  return std::move(*got);
}

// The two ways to ask: a session's get, which waits, and a started request, which calls back.
struct Way {
  const char* name;
  Result<HttpAnswer> (*fetch)(Http&, const std::string&);
};
const Way Ways[] = {{"a session's get", getOnce}, {"a started request", startOnce}};

Result<std::vector<std::uint8_t>> fetch(Http& http, const std::string& url,
                                        const Way& way = Ways[0]) {
  HttpAnswer answer = XIAOSHI_TRY(way.fetch(http, url));
  return std::move(answer.body);
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One object serves call after call, each with its own answer or failure. An error page
// is an answer with its status, for the caller to refuse; a body cut short is no answer,
// whatever its status.
TEST(QtHttpGet, EachCallItsOwnAnswer) {
  struct Case {
    const char* path;
    bool ok;
    int status;       // when ok
    std::string body; // when ok
  };
  const std::string errorPage = "<html><body>error page</body></html>";
  const std::vector<Case> cases = {
      {"/a", true, 200, "alpha"},
      {"/missing", true, 404, "not here"},
      {"/b", true, 200, "beta"},
      {"/empty", true, 200, ""},
      {"/error", true, 500, errorPage},
      {"/a", true, 200, "alpha"},
      {"/no-content", true, 204, ""},
      {"/not-modified", true, 304, ""},
      {"/moved-nowhere", true, 302, "moved"},
      {"/cut", false, 0, ""},
      {"/cut-error", false, 0, ""},
  };
  LoopbackServer server;
  server.answer("/a", test::ok("alpha"));
  server.answer("/b", test::ok("beta"));
  server.answer("/empty", test::ok(""));
  server.answer("/error", test::status(500));
  server.answer("/no-content", test::status(204, ""));
  server.answer("/not-modified", test::status(304, ""));
  server.answer("/moved-nowhere", test::status(302, "moved"));
  server.answer("/cut", test::cutShort(test::ok("2026-12-18"), 4));
  server.answer("/cut-error", test::cutShort(test::status(404), 6));
  QtHttp http(elapsedClock);
  for (const Way& way : Ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + " " + c.path);
      auto answer = way.fetch(http, server.base() + c.path);
      ASSERT_EQ(answer.ok(), c.ok) << (answer ? "" : answer.error().message);
      if (c.ok) {
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(text(answer->body), c.body);
      }
    }
  }
}

// The request goes out after `sent` and its whole answer is in before `answered`.
TEST(QtHttpGet, TheTimesBracketTheExchange) {
  LoopbackServer server;
  server.answer("/late", test::late(test::ok("08:30:05"), 300ms));
  server.answer("/moved", test::redirect("/late"));
  QtHttp http(elapsedClock);
  for (const Way& way : Ways) {
    for (const char* path : {"/late", "/moved"}) {
      SCOPED_TRACE(std::string(way.name) + " " + path);
      const std::chrono::nanoseconds before = elapsedClock.now();
      auto answer = way.fetch(http, server.base() + path);
      const std::chrono::nanoseconds after = elapsedClock.now();
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      EXPECT_EQ(text(answer->body), "08:30:05");
      EXPECT_LE(before, answer->times.sent);
      EXPECT_GE(answer->times.answered - answer->times.sent, 300ms) << "the wait is inside";
      EXPECT_LE(answer->times.answered, after);
    }
  }
}

TEST(QtHttpProtocols, OnlyWebAddressesAreFetched) {
  QtHttp http(elapsedClock);
  // Qt itself would read the first three. The seam's rule takes the scheme in lower case
  // only, and QUrl must read what it lets through.
  for (const char* url :
       {"file:///etc/hostname", "data:text/plain,2026-12-18", "qrc:/xiaoshi/window.jpg",
        "ftp://127.0.0.1/date", "dict://127.0.0.1/x", "http:///no-host", "not an address",
        "HTTP://127.0.0.1/date", "Https://127.0.0.1/date", "http://user@/date",
        "http://127.0.0.1:99999/date", "http:// 127.0.0.1/date", "http://-a.example/date",
        "http://a%zz.example/date"}) {
    for (const Way& way : Ways) {
      SCOPED_TRACE(std::string(way.name) + " " + url);
      auto answer = way.fetch(http, url);
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().message, "only http and https addresses are fetched");
    }
  }
}

// A redirect's target is checked as Qt will ask for it: resolved against the address it
// came from, its scheme in lower case.
TEST(QtHttpProtocols, RedirectTargetsAreWebAddresses) {
  struct Case {
    const char* name;
    std::string location; // with {base} for the server's own address
    bool followed;
  };
  const std::vector<Case> cases = {
      {"a path", "/date", true},
      {"a relative path", "date", true},
      {"the whole address", "{base}/date", true},
      {"the scheme in capitals", "HTTP://{base-host}/date", true},
      {"a file", "file:///etc/hostname", false},
      {"no host", "http:///date", false},
      {"another scheme", "ftp://127.0.0.1/date", false},
  };
  LoopbackServer server;
  server.answer("/date", test::ok("2026-12-18"));
  const std::string host = server.base().substr(std::string("http://").size());
  for (const Case& c : cases) {
    std::string location = c.location;
    if (const auto at = location.find("{base}"); at != std::string::npos)
      location.replace(at, 6, server.base());
    if (const auto at = location.find("{base-host}"); at != std::string::npos)
      location.replace(at, 11, host);
    server.answer("/" + std::to_string(&c - cases.data()), test::redirect(location));
  }
  QtHttp http(elapsedClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = getOnce(http, server.base() + "/" + std::to_string(&c - cases.data()));
    ASSERT_EQ(answer.ok(), c.followed) << (answer ? "" : answer.error().message);
    if (c.followed) {
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(text(answer->body), "2026-12-18");
    } else {
      EXPECT_EQ(answer.error().message, "a redirect to an address that is not http or https");
    }
  }
}

// What Qt decodes counts against the cap, not what came over the wire: these bodies
// travel deflated in a few hundred bytes.
std::string deflated(const std::string& plain) {
  // qCompress gives a zlib stream behind a four-byte length of its own.
  return QByteArray(qCompress(QByteArray::fromStdString(plain), 9)).mid(4).toStdString();
}

TEST(QtHttpBodyCap, CountsTheDecodedBytes) {
  struct Case {
    const char* name;
    std::string plain;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"small", "2026-12-18", true},
      {"exactly the cap", std::string(64 * 1024, '7'), true},
      {"one byte over", std::string(64 * 1024 + 1, '7'), false},
      {"a deflate bomb", std::string(8 * 1024 * 1024, '7'), false},
  };
  LoopbackServer server;
  for (const Case& c : cases) {
    // A type the test server does not compress again by itself.
    test::ScriptedAnswer answer = test::declared(deflated(c.plain), "application/octet-stream");
    answer.contentEncoding = "deflate";
    server.answer(std::string("/") + std::to_string(&c - cases.data()), answer);
  }
  QtHttp http(elapsedClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = fetch(http, server.base() + "/" + std::to_string(&c - cases.data()));
    ASSERT_EQ(body.ok(), c.fits) << (body ? "" : body.error().message);
    if (c.fits) {
      // Compared whole, printed short.
      EXPECT_TRUE(text(*body) == c.plain) << body->size() << " bytes";
    } else {
      EXPECT_EQ(body.error().message, "the answer is too long");
    }
  }
}

// A body of `size` bytes of '7' compressed for the wire, made a piece at a time: gzip
// (a gzip header and trailer) or deflate (a zlib stream, as the HTTP name means it).
std::string compressedSevens(std::size_t size, bool gzip) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 16 + 15 : 15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string piece(1 << 20, '7');
  std::string out;
  char buffer[1 << 16];
  for (std::size_t left = size;;) {
    const std::size_t now = std::min(left, piece.size());
    left -= now;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (result == Z_STREAM_END || left == 0)
      break;
  }
  deflateEnd(&stream);
  return out;
}

// A bomb is given up when the decoded bytes pass the cap, not when the whole of it has been
// decoded, nor at the time-out: 200 MiB decoded from some 200 KB on the wire.
TEST(QtHttpBodyCap, ABombEndsAtTheCap) {
  struct Case {
    const char* encoding;
    bool gzip;
  };
  constexpr std::size_t Decoded = std::size_t{200} << 20;
  LoopbackServer server;
  const std::vector<Case> cases = {{"gzip", true}, {"deflate", false}};
  for (const Case& c : cases) {
    test::ScriptedAnswer answer =
        test::declared(compressedSevens(Decoded, c.gzip), "application/octet-stream");
    answer.contentEncoding = c.encoding;
    server.answer(std::string("/") + c.encoding, answer);
  }
  QtHttp http(elapsedClock);
  for (const Way& way : Ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + " " + c.encoding);
      auto body = fetch(http, server.base() + "/" + c.encoding, way);
      ASSERT_FALSE(body.ok()) << body->size() << " bytes passed";
      EXPECT_EQ(body.error().message, "the answer is too long");
    }
  }
}

// A socket that listens but never accepts: the connection is made, no answer comes.
// With `full`, its queue is filled first, so a further connection is never made at all.
class SilentListener {
public:
  explicit SilentListener(bool full = false) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_fd, full ? 0 : 4) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    // A queue of length 0 takes one connection; the kernel drops every later SYN.
    for (int i = 0; full && i < 2; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
      m_fillers.push_back(filler);
    }
    m_port = ntohs(address.sin_port);
  }
  ~SilentListener() {
    for (int filler : m_fillers)
      ::close(filler);
    if (m_fd >= 0)
      ::close(m_fd);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  int port() const { return m_port; }

private:
  int m_fd = -1;
  int m_port = 0;
  std::vector<int> m_fillers;
};

HttpLimits shortLimits(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  HttpLimits limits;
  limits.connectTimeout = connect;
  limits.totalTimeout = total;
  return limits;
}

// Which limit ends a request: the connect time-out covers only the way to a request that
// has gone out; the whole-request time-out covers everything, redirects included.
TEST(QtHttpTimeOut, EachLimitEndsItsOwnPart) {
  struct Case {
    const char* name;
    std::chrono::milliseconds connect;
    std::chrono::milliseconds total;
    bool full;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"no connection is made", 300ms, 60s, true, "no connection within the connect time-out"},
      {"connected, never answered", 30s, 300ms, false, "no complete answer within the time-out"},
  };
  for (const Way& way : Ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      SilentListener listener(c.full);
      ASSERT_NE(listener.port(), 0);
      QtHttp http(elapsedClock, shortLimits(c.connect, c.total));
      auto body = fetch(http, listener.base() + "/time/date.asp", way);
      ASSERT_FALSE(body.ok());
      EXPECT_EQ(body.error().message, c.expected);
    }
  }
}

TEST(QtHttpTimeOut, AnAnswerSlowerThanTheConnectTimeOutStillArrives) {
  LoopbackServer server;
  server.answer("/slow", test::late(test::ok("2026-12-18"), 900ms));
  server.answer("/moved", test::redirect("/slow"));
  QtHttp http(elapsedClock, shortLimits(300ms, 30s));
  for (const char* path : {"/slow", "/moved"}) {
    SCOPED_TRACE(path);
    auto body = fetch(http, server.base() + path);
    ASSERT_TRUE(body.ok()) << body.error().message;
    EXPECT_EQ(text(*body), "2026-12-18");
  }
}

TEST(QtHttpTimeOut, RedirectsShareTheWholeRequestTimeOut) {
  LoopbackServer server;
  server.answer("/a", test::late(test::redirect("/b"), 400ms));
  server.answer("/b", test::late(test::redirect("/c"), 400ms));
  server.answer("/c", test::late(test::ok("2026-12-18"), 400ms));
  QtHttp http(elapsedClock, shortLimits(5s, 1000ms));
  auto body = fetch(http, server.base() + "/a");
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message, "no complete answer within the time-out");
}

// The wait runs the event loop: a timer of the window goes on firing meanwhile.
TEST(QtHttpWait, TimersFireWhileARequestIsOut) {
  SilentListener listener;
  QtHttp http(elapsedClock, shortLimits(5s, 500ms));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  EXPECT_FALSE(getOnce(http, listener.base() + "/time/date.asp").ok());
  EXPECT_GT(ticks, 0) << "the wait blocked the event loop";
}

// The session and the backend that made a call may go away while its reply is pending (a
// handler run during the wait): the call goes on to its own end, and nothing is left
// dangling (ASan sees to it).
TEST(QtHttpWait, TheSessionMayGoAwayDuringAWait) {
  struct Case {
    const char* name;
    bool answered;
  };
  LoopbackServer server;
  server.answer("/slow", test::late(test::ok("2026-12-18"), 400ms));
  SilentListener listener;
  for (const Case& c : {Case{"a late answer", true}, Case{"no answer", false}}) {
    SCOPED_TRACE(c.name);
    auto http = std::make_unique<QtHttp>(elapsedClock, shortLimits(5s, 800ms));
    auto made = http->session();
    ASSERT_TRUE(made.ok()) << made.error().message;
    std::unique_ptr<HttpSession> session = std::move(made).value();
    HttpSession* raw = session.get();
    QTimer::singleShot(100ms, [&] {
      session.reset();
      http.reset();
    });
    auto answer =
        raw->get(c.answered ? server.base() + "/slow" : listener.base() + "/time/date.asp");
    EXPECT_FALSE(session);
    EXPECT_FALSE(http);
    ASSERT_EQ(answer.ok(), c.answered) << (answer ? "" : answer.error().message);
    if (c.answered) {
      EXPECT_EQ(text(answer->body), "2026-12-18");
    } else {
      EXPECT_EQ(answer.error().message, "no complete answer within the time-out");
    }
  }
}

// The program's clock, noting the thread each reading was taken on.
class ThreadNotingClock final : public ElapsedClock {
public:
  std::chrono::nanoseconds now() const override {
    const std::chrono::nanoseconds reading = m_clock.now();
    const std::lock_guard lock(m_mutex);
    m_readings.emplace_back(reading, std::this_thread::get_id());
    return reading;
  }
  std::optional<std::thread::id> threadOf(std::chrono::nanoseconds reading) const {
    const std::lock_guard lock(m_mutex);
    for (const auto& [taken, thread] : m_readings) {
      if (taken == reading)
        return thread;
    }
    return std::nullopt;
  }

private:
  BoottimeClock m_clock;
  mutable std::mutex m_mutex;
  mutable std::vector<std::pair<std::chrono::nanoseconds, std::thread::id>> m_readings;
};

// The times are read where the request goes out and its answer comes in, on the one HTTP
// thread of the process, not on the thread that asked, whichever way it asked.
TEST(QtHttpThread, TheTimesAreReadOnTheHttpThread) {
  LoopbackServer server;
  server.answer("/date", test::ok("2026-12-18"));
  server.answer("/moved", test::redirect("/date"));
  ThreadNotingClock clock;
  QtHttp http(clock);
  std::optional<std::thread::id> httpThread;
  for (const Way& way : Ways) {
    for (const char* path : {"/date", "/moved"}) {
      SCOPED_TRACE(std::string(way.name) + " " + path);
      auto answer = way.fetch(http, server.base() + path);
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      const auto sent = clock.threadOf(answer->times.sent);
      const auto answered = clock.threadOf(answer->times.answered);
      ASSERT_TRUE(sent && answered) << "the times are not the clock's readings";
      EXPECT_NE(*sent, std::this_thread::get_id());
      EXPECT_EQ(*answered, *sent);
      if (!httpThread)
        httpThread = sent;
      EXPECT_EQ(*sent, *httpThread) << "another HTTP thread";
    }
  }
}

// A started request's callback runs later, from the event loop of the thread that started
// it, never inside start: also for a request that fails at once.
TEST(QtHttpStart, TheCallbackRunsLaterOnTheStartingThread) {
  LoopbackServer server;
  server.answer("/date", test::ok("2026-12-18"));
  SilentListener silent;
  QtHttp http(elapsedClock, shortLimits(300ms, 1s));
  for (const std::string& url :
       {server.base() + "/date", std::string("file:///etc/hostname"), silent.base() + "/date"}) {
    SCOPED_TRACE(url);
    bool called = false;
    QThread* calledOn = nullptr;
    auto request = http.start(url, [&](Result<HttpAnswer>) {
      called = true;
      calledOn = QThread::currentThread();
    });
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_FALSE(called) << "called inside start";
    runEventsUntil([&] { return called; });
    ASSERT_TRUE(called);
    EXPECT_EQ(calledOn, QCoreApplication::instance()->thread());
  }
}

// A dropped request's callback never runs: dropped before it went out, while its answer is
// on its way, and once its answer is in but not yet handed over.
TEST(QtHttpStart, ADroppedRequestIsNeverAnswered) {
  struct Case {
    const char* name;
    const char* path;
    std::chrono::milliseconds beforeDropping; // with no event loop meanwhile
  };
  const std::vector<Case> cases = {
      {"at once", "/date", 0ms},
      {"while the server takes its time", "/late", 100ms},
      {"with its answer in", "/date", 300ms},
  };
  LoopbackServer server;
  server.answer("/date", test::ok("2026-12-18"));
  server.answer("/late", test::late(test::ok("2026-12-18"), 300ms));
  QtHttp http(elapsedClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool called = false;
    auto request = http.start(server.base() + c.path, [&](Result<HttpAnswer>) { called = true; });
    ASSERT_TRUE(request.ok()) << request.error().message;
    std::this_thread::sleep_for(c.beforeDropping);
    request->reset();
    runEventsUntil([] { return false; }, 600ms);
    EXPECT_FALSE(called);
  }
}

// A callback may drop its own request and start the next one, as a probe after a probe does.
TEST(QtHttpStart, ACallbackMayStartTheNext) {
  LoopbackServer server;
  server.answer("/date", test::ok("2026-12-18"));
  server.answer("/time", test::ok("08:30:05"));
  QtHttp http(elapsedClock);
  std::unique_ptr<HttpRequest> request;
  std::vector<std::string> bodies;
  auto first = http.start(server.base() + "/date", [&](Result<HttpAnswer> answer) {
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    bodies.push_back(text(answer->body));
    request.reset();
    auto next = http.start(server.base() + "/time", [&](Result<HttpAnswer> later) {
      ASSERT_TRUE(later.ok()) << later.error().message;
      bodies.push_back(text(later->body));
      request.reset();
    });
    ASSERT_TRUE(next.ok()) << next.error().message;
    request = std::move(next).value();
  });
  ASSERT_TRUE(first.ok()) << first.error().message;
  request = std::move(first).value();
  runEventsUntil([&] { return bodies.size() == 2; });
  EXPECT_EQ(bodies, (std::vector<std::string>{"2026-12-18", "08:30:05"}));
  EXPECT_FALSE(request);
}

// The start-up's requests as the program makes them: the date and the time in one session,
// then the date, then the time, each in a session of its own.
void startUpRequests(Http& http, const std::string& base) {
  for (const std::vector<const char*>& fetch :
       {std::vector<const char*>{"/date", "/time"}, {"/date"}, {"/time"}}) {
    auto session = http.session();
    ASSERT_TRUE(session.ok()) << session.error().message;
    for (const char* path : fetch) {
      if (!(*session)->get(base + path).ok())
        break;
    }
  }
}

// The helper thread that makes the early requests; joined at the end of the test.
class EarlyFetch {
public:
  EarlyFetch(QtHttp& http, const std::string& base) {
    http.expectEarly();
    m_thread = std::thread(
        [&http, base] { http.fetchEarly([base](Http& early) { startUpRequests(early, base); }); });
  }
  ~EarlyFetch() { m_thread.join(); }
  EarlyFetch(const EarlyFetch&) = delete;
  EarlyFetch& operator=(const EarlyFetch&) = delete;

private:
  std::thread m_thread;
};

// The early requests go out one after the other while the window's thread does other things;
// the window's gets of the same addresses in the same order take their answers, each with
// the times of its own request, and the server sees no more than those four.
TEST(QtHttpEarly, TheWindowTakesTheEarlyAnswersInOrder) {
  LoopbackServer server;
  server.answer("/date", test::late(test::ok("2026-12-18"), 50ms));
  server.answer("/time", test::late(test::ok("08:30:05"), 50ms));
  QtHttp http(elapsedClock);
  const std::vector<std::string> expected = {"/date", "/time", "/date", "/time"};
  {
    const EarlyFetch early(http, server.base());
    // No event loop on this thread meanwhile: the requests need none.
    for (int waited = 0; server.seen().size() < 2 && waited < 3000; waited += 5)
      std::this_thread::sleep_for(5ms);
    ASSERT_GE(server.seen().size(), 2u) << "the early requests waited for the window";

    std::vector<HttpAnswer> taken;
    for (const std::vector<const char*>& fetch :
         {std::vector<const char*>{"/date", "/time"}, {"/date"}, {"/time"}}) {
      auto session = http.session();
      ASSERT_TRUE(session.ok()) << session.error().message;
      for (const char* path : fetch) {
        auto answer = (*session)->get(server.base() + path);
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        taken.push_back(std::move(answer).value());
      }
    }
    ASSERT_EQ(taken.size(), 4u);
    for (std::size_t i = 0; i < taken.size(); ++i) {
      SCOPED_TRACE(expected[i]);
      EXPECT_EQ(text(taken[i].body), expected[i] == "/date" ? "2026-12-18" : "08:30:05");
      EXPECT_GE(taken[i].times.answered - taken[i].times.sent, 50ms) << "the times of its request";
      if (i > 0) {
        EXPECT_GE(taken[i].times.sent, taken[i - 1].times.answered) << "not one after the other";
      }
    }
  }
  EXPECT_EQ(server.seenTargets(), expected);
}

// The window's wait for an early answer runs its event loop, as any get's wait does.
TEST(QtHttpEarly, TheWindowWaitsForAnEarlyAnswerInItsEventLoop) {
  LoopbackServer server;
  server.answer("/date", test::late(test::ok("2026-12-18"), 400ms));
  server.answer("/time", test::ok("08:30:05"));
  QtHttp http(elapsedClock);
  const EarlyFetch early(http, server.base());
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  startUpRequests(http, server.base());
  EXPECT_GT(ticks, 0) << "the wait blocked the event loop";
  EXPECT_EQ(server.seenTargets().size(), 4u);
}

// A window that asks otherwise than the early requests did gets no early answer from then on:
// it makes its own requests, and the early ones stop.
TEST(QtHttpEarly, AGetThatDiffersMakesItsOwnRequests) {
  LoopbackServer server;
  server.answer("/date", test::late(test::ok("2026-12-18"), 300ms));
  server.answer("/time", test::ok("08:30:05"));
  server.answer("/other", test::ok("other"));
  QtHttp http(elapsedClock);
  {
    const EarlyFetch early(http, server.base());
    for (int waited = 0; server.seen().empty() && waited < 3000; waited += 5)
      std::this_thread::sleep_for(5ms);
    auto session = http.session();
    ASSERT_TRUE(session.ok()) << session.error().message;
    for (const char* path : {"/other", "/date", "/time"}) {
      SCOPED_TRACE(path);
      auto answer = (*session)->get(server.base() + path);
      ASSERT_TRUE(answer.ok()) << answer.error().message;
      EXPECT_EQ(text(answer->body), path == std::string("/other")  ? "other"
                                    : path == std::string("/date") ? "2026-12-18"
                                                                   : "08:30:05");
    }
  }
  // The early date went out before the window asked; no other early request followed it.
  EXPECT_EQ(server.seenTargets(), (std::vector<std::string>{"/date", "/other", "/date", "/time"}));
}

// Once the early answers are let go (the program's loader is going), the requests on their
// way end, no more are made, and the window's gets make their own.
TEST(QtHttpEarly, EndedEarlyAnswersMakeNoMoreRequests) {
  LoopbackServer server;
  server.answer("/date", test::late(test::ok("2026-12-18"), 2s));
  server.answer("/time", test::ok("08:30:05"));
  QtHttp http(elapsedClock);
  {
    const EarlyFetch early(http, server.base());
    for (int waited = 0; server.seen().empty() && waited < 3000; waited += 5)
      std::this_thread::sleep_for(5ms);
    http.endEarly();
    auto answer = getOnce(http, server.base() + "/time");
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(text(answer->body), "08:30:05");
  }
  EXPECT_EQ(server.seenTargets(), (std::vector<std::string>{"/date", "/time"}));
}

// A variable set for one case, and its old value back after it.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name))
      m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// The proxy variables for one case: every one of them unset but the given ones, and all
// put back afterwards.
class ProxyVariables {
public:
  explicit ProxyVariables(const std::vector<std::pair<const char*, const char*>>& given) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      const char* old = std::getenv(name);
      m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : given)
      ::setenv(name, value, 1);
  }
  ~ProxyVariables() {
    for (const auto& [name, value] : m_old) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  ProxyVariables(const ProxyVariables&) = delete;
  ProxyVariables& operator=(const ProxyVariables&) = delete;

private:
  std::vector<std::pair<const char*, std::optional<std::string>>> m_old;
};

// The proxy variables Qt follows on Linux, through libproxy: http_proxy or HTTP_PROXY for http
// addresses; https_proxy or HTTPS_PROXY for https ones, falling back to the former; no_proxy or
// NO_PROXY for the exceptions. all_proxy is not read, and loopback addresses never go through a
// proxy. The choice is asked as the access manager asks it, so no address is ever reached.
TEST(QtHttpProxy, TheVariablesThatApply) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    const char* url;
    const char* proxy; // host:port, or null for none
  };
  const char* http = "http://time.example.test/time/date.asp";
  const char* https = "https://time.example.test/time/date.asp";
  const std::vector<Case> cases = {
      {"no variable", {}, http, nullptr},
      {"http_proxy", {{"http_proxy", "http://127.0.0.1:3128"}}, http, "127.0.0.1:3128"},
      {"HTTP_PROXY", {{"HTTP_PROXY", "http://127.0.0.1:3128"}}, http, "127.0.0.1:3128"},
      {"the lower-case one first",
       {{"http_proxy", "http://127.0.0.1:1"}, {"HTTP_PROXY", "http://127.0.0.1:2"}},
       http,
       "127.0.0.1:1"},
      {"https_proxy for https",
       {{"https_proxy", "http://127.0.0.1:3129"}},
       https,
       "127.0.0.1:3129"},
      {"HTTPS_PROXY for https",
       {{"HTTPS_PROXY", "http://127.0.0.1:3129"}},
       https,
       "127.0.0.1:3129"},
      {"https_proxy not for http", {{"https_proxy", "http://127.0.0.1:3129"}}, http, nullptr},
      {"https falls back to http_proxy",
       {{"http_proxy", "http://127.0.0.1:3128"}},
       https,
       "127.0.0.1:3128"},
      {"all_proxy is not read",
       {{"all_proxy", "http://127.0.0.1:3130"}, {"ALL_PROXY", "http://127.0.0.1:3130"}},
       http,
       nullptr},
      {"no_proxy names the host",
       {{"http_proxy", "http://127.0.0.1:3128"}, {"no_proxy", "time.example.test"}},
       http,
       nullptr},
      {"NO_PROXY names the host",
       {{"http_proxy", "http://127.0.0.1:3128"}, {"NO_PROXY", "time.example.test"}},
       http,
       nullptr},
      {"no_proxy names another host",
       {{"http_proxy", "http://127.0.0.1:3128"}, {"no_proxy", "other.example.test"}},
       http,
       "127.0.0.1:3128"},
      {"loopback is never proxied",
       {{"http_proxy", "http://127.0.0.1:3128"}},
       "http://127.0.0.1:8053/time/date.asp",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProxyVariables variables(c.variables);
    const QList<QNetworkProxy> chosen =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(QString::fromUtf8(c.url))));
    ASSERT_FALSE(chosen.isEmpty());
    const QNetworkProxy& first = chosen.front();
    if (c.proxy) {
      EXPECT_EQ(first.type(), QNetworkProxy::HttpProxy);
      EXPECT_EQ(first.hostName().toStdString() + ":" + std::to_string(first.port()), c.proxy);
    } else {
      EXPECT_EQ(first.type(), QNetworkProxy::NoProxy) << first.hostName().toStdString();
    }
  }
}

// The forms of no_proxy, one case each, asked as the access manager asks: with a proxy
// set, a host the list names goes direct and any other through the proxy.
TEST(QtHttpProxy, TheFormsOfNoProxy) {
  struct Case {
    const char* form;
    const char* noProxy;
    const char* host;
    bool direct;
  };
  const std::vector<Case> cases = {
      {"the host itself", "time.example.cn", "time.example.cn", true},
      {"a bare domain names its subdomains", "example.cn", "time.example.cn", true},
      {"a bare domain names a deeper one", "example.cn", "a.b.example.cn", true},
      {"a bare domain names itself", "example.cn", "example.cn", true},
      {"a leading dot names the subdomains", ".example.cn", "time.example.cn", true},
      {"a leading dot names the domain too", ".example.cn", "example.cn", true},
      {"a star and a dot, as a leading dot", "*.example.cn", "time.example.cn", true},
      {"a star alone names every host", "*", "time.example.cn", true},
      {"one of a list, blanks around it", "other.test , example.cn,", "time.example.cn", true},
      {"letter case does not count", "Example.CN", "TIME.example.cn", true},
      {"a trailing dot does not count", "example.cn.", "time.example.cn.", true},
      {"the end of a name is no domain", "example.cn", "time.myexample.cn", false},
      {"a subdomain names not its parent", "time.example.cn", "example.cn", false},
      {"another domain", ".example.com", "time.example.cn", false},
      {"an empty list", "", "time.example.cn", false},
      {"commas alone", ", ,", "time.example.cn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(noProxyMatches(c.host, c.noProxy), c.direct);
    const ProxyVariables variables(
        {{"http_proxy", "http://127.0.0.1:3128"}, {"no_proxy", c.noProxy}});
    const std::string url = std::string("http://") + c.host + "/time/date.asp";
    const QList<QNetworkProxy> chosen =
        proxiesFor(QNetworkProxyQuery(QUrl(QString::fromStdString(url))));
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(chosen.front().type(), c.direct ? QNetworkProxy::NoProxy : QNetworkProxy::HttpProxy);
  }
}

// NO_PROXY serves when no_proxy is unset, and no_proxy wins when both are.
TEST(QtHttpProxy, WhichNoProxyVariableIsRead) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    bool direct;
  };
  const std::vector<Case> cases = {
      {"NO_PROXY alone", {{"NO_PROXY", "example.cn"}}, true},
      {"no_proxy first", {{"no_proxy", "other.test"}, {"NO_PROXY", "example.cn"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<const char*, const char*>> given = c.variables;
    given.emplace_back("http_proxy", "http://127.0.0.1:3128");
    const ProxyVariables variables(given);
    const QList<QNetworkProxy> chosen =
        proxiesFor(QNetworkProxyQuery(QUrl(QStringLiteral("http://time.example.cn/"))));
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(chosen.front().type(), c.direct ? QNetworkProxy::NoProxy : QNetworkProxy::HttpProxy);
  }
}

// A request to a host no_proxy names by its domain never reaches the proxy; one to another
// host does.
TEST(QtHttpProxy, ARequestToADomainOfNoProxyGoesDirect) {
  LoopbackServer proxy;
  const std::string exempt = "http://time.example.test/time/date.asp";
  const std::string other = "http://time.example.other/time/date.asp";
  proxy.answer(exempt, test::ok("2026-12-18"));
  proxy.answer(other, test::ok("2026-12-18"));
  const std::string address = proxy.base();
  const ProxyVariables variables({{"http_proxy", address.c_str()}, {"no_proxy", "example.test"}});
  QtHttp http(elapsedClock, shortLimits(2s, 3s));

  EXPECT_FALSE(fetch(http, exempt).ok()) << "no such host, when reached directly";
  auto body = fetch(http, other);
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_EQ(proxy.seenTargets(), std::vector<std::string>{other});
}

// And a request follows that choice: the proxy is asked for the whole address.
TEST(QtHttpProxy, ARequestGoesThroughTheProxy) {
  LoopbackServer proxy;
  const std::string target = "http://time.example.test/time/date.asp";
  proxy.answer(target, test::ok("2026-12-18"));
  const std::string address = proxy.base();
  const std::vector<std::pair<const char*, const char*>> given = {{"http_proxy", address.c_str()}};
  const ProxyVariables variables(given);
  QtHttp http(elapsedClock, shortLimits(2s, 5s));

  auto body = fetch(http, target);
  ASSERT_TRUE(body.ok()) << body.error().message;
  EXPECT_EQ(text(*body), "2026-12-18");
  EXPECT_EQ(proxy.seenTargets(), std::vector<std::string>{target});
}

} // namespace
} // namespace xiaoshi::qt_network
