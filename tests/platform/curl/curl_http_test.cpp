// The libcurl request object: the Open, send, ResponseBody contract and its time-outs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/curl/curl_http.h"
#include "tests/net/loopback_server.h"

namespace xiaoshi {
namespace {

using test::LoopbackServer;

// Plays short scripts of open, send and body reads on one request object and checks whether each
// step succeeds. A body can be read, as often as wanted, only after a successful send that
// followed the latest open. A new open drops the earlier body even when it is refused, and so does
// a failed send. The tests after the table use requests of their own for a server that stays
// silent and for addresses that are not http.
enum class Op { Open, Send, Body };

// One struct serves all three operations: method, path and async matter only to Open, body only to
// Body. The path is appended to the server's base address when the step runs.
struct Step {
  Op op;
  std::string method = "Get";
  std::string path = "/a";
  bool async = false;
  bool succeeds = true;
  std::string body = {}; // for Body steps that succeed
};

// Takes the path first because most steps give only that; the struct holds the method first, so
// the two change places here.
Step open(std::string path, std::string method = "Get", bool async = false, bool succeeds = true) {
  return {Op::Open, std::move(method), std::move(path), async, succeeds};
}
Step send(bool succeeds = true) {
  return {Op::Send, {}, {}, false, succeeds};
}
Step body(std::string text) {
  return {Op::Body, {}, {}, false, true, std::move(text)};
}
// A read that must fail, unlike body(""), which would expect a successful read of nothing.
Step noBody() {
  return {Op::Body, {}, {}, false, false};
}

struct ContractCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const ContractCase& c, std::ostream* os) {
  *os << c.name;
}

// A send uses up its open: in SendTwiceNeedsOpen the second send fails and takes "alpha" with it.
// /missing has no scripted answer, so the server's 404 is what makes that send fail.
const std::vector<ContractCase> contractCases = {
    {"OpenSendBody", {open("/a"), send(), body("alpha")}},
    {"UpperCaseGet", {open("/a", "GET"), send(), body("alpha")}},
    {"SecondRequestOnSameObject",
     {open("/a"), send(), body("alpha"), open("/b"), send(), body("beta")}},
    {"BodyReadTwice", {open("/a"), send(), body("alpha"), body("alpha")}},
    {"AsyncRefused", {open("/a", "Get", true, false), send(false), noBody()}},
    {"OtherMethodRefused", {open("/a", "POST", false, false), send(false), noBody()}},
    {"BodyBeforeSend", {open("/a"), noBody()}},
    {"SendBeforeOpen", {send(false), noBody()}},
    {"NothingBeforeOpen", {noBody()}},
    {"ReopenForgetsLastBody", {open("/a"), send(), body("alpha"), open("/b"), noBody()}},
    {"FailedSendForgetsLastBody", {open("/a"), send(), open("/missing"), send(false), noBody()}},
    {"SendTwiceNeedsOpen", {open("/a"), send(), send(false), noBody()}},
    {"RefusedOpenForgetsLastBody", {open("/a"), send(), open("/b", "PUT", false, false), noBody()}},
};

class CurlRequestContract : public testing::TestWithParam<ContractCase> {};

TEST_P(CurlRequestContract, Steps) {
  LoopbackServer server;
  server.answer("/a", test::ok("alpha"));
  server.answer("/b", test::ok("beta"));
  CurlHttpFactory http;
  auto created = http.create();
  ASSERT_TRUE(created.ok());
  // Only a reference: created keeps the request alive for the whole script, so state carries over
  // from step to step.
  HttpRequest& request = **created;

  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    switch (step.op) {
    case Op::Open:
      EXPECT_EQ(request.open(step.method, server.base() + step.path, step.async).ok(),
                step.succeeds);
      break;
    case Op::Send:
      EXPECT_EQ(request.send().ok(), step.succeeds);
      break;
    case Op::Body: {
      auto answer = request.responseBody();
      // Leaves the test on a mismatch, while the checks on open and send let the script run on.
      ASSERT_EQ(answer.ok(), step.succeeds);
      if (answer.ok()) {
        EXPECT_EQ(std::string(answer->begin(), answer->end()), step.body);
      }
      break;
    }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlRequestContract, testing::ValuesIn(contractCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A socket that listens but never accepts: the connection is made, no answer comes.
class SilentListener {
public:
  SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address has port 0, so bind picks a free port and getsockname reads it back. Any failure
    // leaves m_port at 0, which the test checks for. The kernel completes connections waiting in
    // the listen queue without an accept.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_fd, 4) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  // A copy would close the same descriptor a second time.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return m_port; }

private:
  int m_fd = -1;
  int m_port = 0;
};

TEST(CurlRequestTimeOut, ServerThatNeverAnswersFails) {
  SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  CurlHttpLimits limits;
  // The connection succeeds, so it is the limit on the whole transfer that has to end the wait;
  // 300 ms keeps the test short.
  limits.totalTimeout = std::chrono::milliseconds(300);
  CurlHttpFactory http(limits);
  auto request = http.create();
  ASSERT_TRUE(request.ok());

  ASSERT_TRUE((*request)
                  ->open("Get",
                         "http://127.0.0.1:" + std::to_string(listener.port()) + "/time/date.asp",
                         false)
                  .ok());
  EXPECT_FALSE((*request)->send().ok());
  EXPECT_FALSE((*request)->responseBody().ok());
}

TEST(CurlRequestProtocols, OnlyWebAddressesAreFetched) {
  CurlHttpFactory http;
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/date", "dict://127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    auto request = http.create();
    ASSERT_TRUE(request.ok());
    // Opening accepts such an address; the refusal comes from send, and no body is left to read.
    ASSERT_TRUE((*request)->open("Get", url, false).ok());
    EXPECT_FALSE((*request)->send().ok());
    EXPECT_FALSE((*request)->responseBody().ok());
  }
}

} // namespace
} // namespace xiaoshi
