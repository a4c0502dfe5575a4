// HTTP from the module opened at run time: Qt Network is not mapped until the first session or
// the start-up's early requests, the module's backend then fetches, a module that cannot serve
// (cut short, not for this machine) says why and is never mapped, and the early requests go out
// without the window and never outlive the loader. Its own program, linked without Qt Network,
// so the maps show what the loader brings.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/boottime_clock.h"
#include "backends/qt_network/loaded_http.h"
#include "backends/qt_network/module_entry.h"
#include "tests/net/loopback_server.h"

// <resolv.h>, which the test server brings, renames this field of the program headers.
#undef p_type

namespace xiaoshi::qt_network {
namespace {

using namespace std::chrono_literals;

const BoottimeClock elapsedClock;

bool qtNetworkMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find("libQt6Network.so") != std::string::npos;
}

std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Waits, with no event loop on this thread, until `done` holds or a few seconds have passed.
bool waitFor(const std::function<bool()>& done) {
  for (int waited = 0; !done() && waited < 5000; waited += 5)
    std::this_thread::sleep_for(5ms);
  return done();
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
    EXPECT_EQ(text(answer->body), "2026-12-18");
  }
}

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

std::string written(const std::string& name, const std::vector<char>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Copies of the real module as an interrupted copy, a full disk or another build leave them.
struct SpoiltModules {
  SpoiltModules() {
    const std::vector<char> whole = bytesOf(XIAOSHI_TEST_HTTP_MODULE);
    ElfW(Ehdr) header;
    std::memcpy(&header, whole.data(), sizeof header);
    // The middle of the last loadable segment with bytes in the file.
    std::size_t middle = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
      ElfW(Phdr) segment;
      std::memcpy(&segment, whole.data() + header.e_phoff + i * sizeof segment, sizeof segment);
      if (segment.p_type == PT_LOAD && segment.p_filesz > 0)
        middle = segment.p_offset + segment.p_filesz / 2;
    }
    cutAt4096 = written("xiaoshi-http-4096.so", {whole.begin(), whole.begin() + 4096});
    cutInASegment =
        written("xiaoshi-http-half.so", {whole.begin(), whole.begin() + static_cast<long>(middle)});
    std::vector<char> other = whole;
    other[EI_CLASS] = header.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
    otherClass = written("xiaoshi-http-class.so", other);
    other = whole;
    const ElfW(Half) machine = header.e_machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    std::memcpy(other.data() + offsetof(ElfW(Ehdr), e_machine), &machine, sizeof machine);
    otherMachine = written("xiaoshi-http-machine.so", other);
    empty = written("xiaoshi-http-empty.so", {});
    notAModule = written("xiaoshi-not-a-module.so", {'n', 'o', 't', '\n'});
  }
  ~SpoiltModules() {
    for (const std::string* path :
         {&cutAt4096, &cutInASegment, &otherClass, &otherMachine, &empty, &notAModule})
      std::remove(path->c_str());
  }
  SpoiltModules(const SpoiltModules&) = delete;
  SpoiltModules& operator=(const SpoiltModules&) = delete;

  std::string cutAt4096, cutInASegment, otherClass, otherMachine, empty, notAModule;
};

// Each such module fails every session as unavailable, with the reason, whether the program
// asked for it with its first session or opened it early; it is never mapped, so a module cut
// short cannot fault, and the early requests are never made.
TEST(LoadedHttp, AModuleThatCannotServeSaysWhy) {
  const SpoiltModules spoilt;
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
      {"no such file", "/nonexistent/xiaoshi-http-qt.so", "cannot be opened"},
      {"a folder", testing::TempDir(), "is not a file"},
      {"an empty file", spoilt.empty, "is not an ELF file"},
      {"not a shared object", spoilt.notAModule, "is not an ELF file"},
      {"cut short at 4096 bytes", spoilt.cutAt4096, "is cut short"},
      {"cut short in a loadable segment", spoilt.cutInASegment, "is cut short: a loadable segment"},
      {"another ELF class", spoilt.otherClass, "is not for this machine"},
      {"another machine", spoilt.otherMachine, "is not for this machine"},
      {"a library without the entry", XIAOSHI_TEST_OTHER_LIBRARY, "has no " XIAOSHI_QT_HTTP_ENTRY},
  };
  for (const Case& c : cases) {
    for (const bool early : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (early ? ", opened early" : ""));
      LoadedHttp http(elapsedClock, c.path);
      auto fetched = std::make_shared<std::atomic<bool>>(false);
      if (early)
        http.startEarly([fetched](Http&) { *fetched = true; });
      for (int call = 0; call < 2; ++call) {
        auto session = http.session();
        ASSERT_FALSE(session.ok());
        EXPECT_EQ(session.error().kind, ErrorKind::Unavailable);
        EXPECT_NE(session.error().message.find(c.says), std::string::npos)
            << session.error().message;
      }
      EXPECT_FALSE(*fetched);
    }
  }
  EXPECT_FALSE(qtNetworkMapped());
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

// The start-up's date and time.
std::function<void(Http&)> dateAndTime(const std::string& base) {
  return [base](Http& http) {
    auto session = http.session();
    if (!session)
      return;
    if ((*session)->get(base + "/date").ok())
      (void)(*session)->get(base + "/time");
  };
}

// Started early, the module opens and the requests go out on a thread of their own, while
// this thread runs no event loop; the sessions then take their answers.
TEST(LoadedHttp, TheEarlyRequestsGoOutWithoutTheWindow) {
  test::LoopbackServer server;
  server.answer("/date", test::ok("2026-12-18"));
  server.answer("/time", test::ok("08:30:05"));
  LoadedHttp http(elapsedClock, XIAOSHI_TEST_HTTP_MODULE);
  http.startEarly(dateAndTime(server.base()));
  EXPECT_TRUE(waitFor([&] { return server.seen().size() == 2; })) << "no early requests";
  EXPECT_TRUE(qtNetworkMapped());

  auto session = http.session();
  ASSERT_TRUE(session.ok()) << session.error().message;
  for (const auto& [path, body] : {std::pair{"/date", "2026-12-18"}, {"/time", "08:30:05"}}) {
    auto answer = (*session)->get(server.base() + path);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(text(answer->body), body);
  }
  EXPECT_EQ(server.seenTargets(), (std::vector<std::string>{"/date", "/time"}));
}

// The loader goes, and its clock with it, while an early request waits for a late answer:
// nothing waits for the helper, the answer when it comes reads no clock (the sanitizer sees
// to it), and no further request is made.
TEST(LoadedHttp, TheLoaderGoesWithoutWaitingForTheEarlyRequests) {
  test::LoopbackServer server;
  server.answer("/date", test::late(test::ok("2026-12-18"), 500ms));
  server.answer("/time", test::ok("08:30:05"));
  auto clock = std::make_unique<BoottimeClock>();
  auto http = std::make_unique<LoadedHttp>(*clock, XIAOSHI_TEST_HTTP_MODULE);
  auto over = std::make_shared<std::atomic<bool>>(false);
  http->startEarly([fetch = dateAndTime(server.base()), over](Http& early) {
    fetch(early);
    *over = true;
  });
  ASSERT_TRUE(waitFor([&] { return !server.seen().empty(); }));
  http.reset();
  clock.reset();
  EXPECT_TRUE(waitFor([&] { return over->load(); })) << "the early requests did not end";
  // Past the late answer.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(server.seenTargets(), std::vector<std::string>{"/date"});
}

} // namespace
} // namespace xiaoshi::qt_network

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
