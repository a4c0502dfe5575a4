// HTTP from the module opened on first use: Qt Network is not mapped until the first
// session, the module's backend then fetches, and a module that cannot serve says why.
// Its own program, linked without Qt Network, so the maps show what the loader brings.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/linux/boottime_clock.h"
#include "backends/qt_network/loaded_http.h"
#include "tests/net/loopback_server.h"

namespace xiaoshi::qt_network {
namespace {

const BoottimeClock elapsedClock;

bool qtNetworkMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find("libQt6Network.so") != std::string::npos;
}

TEST(LoadedHttp, QtNetworkLoadsWithTheFirstSessionAndFetches) {
  test::LoopbackServer server;
  server.answer("/time/date.asp", test::ok("2026-12-18"));
  LoadedHttp http(elapsedClock, XIAOSHI_TEST_HTTP_MODULE);
  EXPECT_FALSE(qtNetworkMapped()) << "mapped before any request";

  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    auto session = http.session();
    ASSERT_TRUE(session.ok()) << session.error().message;
    EXPECT_TRUE(qtNetworkMapped());
    auto answer = (*session)->get(server.base() + "/time/date.asp");
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), "2026-12-18");
  }
}

TEST(LoadedHttp, AModuleThatCannotServeSaysWhy) {
  const std::string text = testing::TempDir() + "xiaoshi-not-a-module.so";
  std::ofstream(text) << "not a shared object\n";
  struct Case {
    const char* name;
    std::string path;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no path", "", "no path to the HTTP module"},
      {"a bare name, which would be searched for", "xiaoshi-http-qt.so",
       "no path to the HTTP module"},
      {"a relative path", "lib/xiaoshi/xiaoshi-http-qt.so", "no path to the HTTP module"},
      {"no such file", "/nonexistent/xiaoshi-http-qt.so", "the HTTP module did not load"},
      {"not a shared object", text, "the HTTP module did not load"},
      {"a library without the entry", XIAOSHI_TEST_OTHER_LIBRARY, "has no xiaoshi_qt_http_v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedHttp http(elapsedClock, c.path);
    for (int call = 0; call < 2; ++call) {
      auto session = http.session();
      ASSERT_FALSE(session.ok());
      EXPECT_EQ(session.error().kind, ErrorKind::Unavailable);
      EXPECT_NE(session.error().message.find(c.says), std::string::npos) << session.error().message;
    }
  }
  std::remove(text.c_str());
}

// The program's own place, whatever the working directory.
TEST(LoadedHttp, TheModuleLiesAtAFixedPathFromTheProgram) {
  const std::string before = moduleBesideProgram();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.front(), '/');
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(moduleBesideProgram(), before);
  char program[4096];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  ASSERT_GT(length, 0);
  const std::string self(program, static_cast<std::size_t>(length));
  EXPECT_EQ(before.rfind(self.substr(0, self.rfind('/') + 1), 0), 0u) << before;
}

} // namespace
} // namespace xiaoshi::qt_network

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
