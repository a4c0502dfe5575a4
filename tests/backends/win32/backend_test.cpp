// The Win32 backend's own parts under Wine: code page 936, the clock setter, the link, elements,
// drawing and the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/win32/cp936_codec.h"
#include "backends/win32/elements.h"
#include "backends/win32/form_window.h"
#include "backends/win32/gdi_canvas.h"
#include "backends/win32/process.h"
#include "backends/win32/resources.h"
#include "backends/win32/system_time_clock.h"
#include "backends/win32/tray.h"
#include "backends/win32/windows_headers.h"
#include "window/label_layout.h"
#include "window/layout.h"

#include <gdiplus.h>

namespace xiaoshi::win32 {
namespace {

// Code page 936.

struct CodecCase {
  // Raw bytes carried in a std::string, so a case may hold a NUL; such a case must be built with
  // an explicit length, since a plain literal would end at the NUL.
  std::string gbk;
  std::string utf8;
};

class Cp936Table : public ::testing::TestWithParam<CodecCase> {};

// Runs both directions from the same pair, so a table that decodes well but encodes differently
// still fails. The ASSERTs come before each dereference because a refused conversion holds no text
// to compare.
TEST_P(Cp936Table, DecodesAndEncodesBothWays) {
  const Cp936Codec codec;
  const CodecCase& c = GetParam();
  const std::vector<std::uint8_t> bytes(c.gbk.begin(), c.gbk.end());
  auto text = codec.ansiToText(bytes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, c.utf8);
  auto back = codec.textToAnsi(c.utf8);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, c.gbk);
}

// Two bytes make one character here: B1B1 BEA9 CAB1 BCE4 are the four of 北京时间. The NUL is appended
// as a one-character string and must come through both conversions as an ordinary character, not
// end the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp936Table,
    ::testing::Values(CodecCase{"", ""},
                      CodecCase{"2026-12-18 09:05:07\r\n", "2026-12-18 09:05:07\r\n"},
                      CodecCase{"\xB1\xB1\xBE\xA9\xCA\xB1\xBC\xE4", "北京时间"},
                      // The tip of the tray record: the caption, then its NUL.
                      CodecCase{std::string("\xC0\xBD\xE1\xB6", 4) + std::string(1, '\0'),
                                "澜岫" + std::string(1, '\0')},
                      // GBK beyond GB2312, and the euro sign of code page 936.
                      CodecCase{"\x81\x40", "丂"}, CodecCase{"\x80", "€"}));

// The reason is printed when the codec accepts the bytes; nothing compares it.
struct RefusedCase {
  std::string bytes;
  const char* why;
};

class Cp936Refuses : public ::testing::TestWithParam<RefusedCase> {};

// A bad byte refuses the whole input: "12\xB1" must not come back as the "12" that did decode.
TEST_P(Cp936Refuses, BytesThatAreNoGbk) {
  const Cp936Codec codec;
  const std::string& b = GetParam().bytes;
  auto text = codec.ansiToText(std::vector<std::uint8_t>(b.begin(), b.end()));
  ASSERT_FALSE(text.ok()) << GetParam().why;
  EXPECT_EQ(text.error().kind, ErrorKind::TypeMismatch);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Cp936Refuses,
                         ::testing::Values(RefusedCase{"\xB1", "a lead byte cut off"},
                                           RefusedCase{"12\xB1", "cut off after ASCII"},
                                           RefusedCase{"\xFF\xFF", "no such character"}));

// The tray tip goes to Shell_NotifyIconA in code page 936, which the system
// reads in its own ANSI code page: the tests' Wine must be a Chinese one.
TEST(Cp936, IsTheSystemsAnsiCodePageHere) {
  EXPECT_EQ(GetACP(), AnsiCodePage);
}

// The first and third texts are well-formed UTF-8, U+1F600 and U+0E01, so the refusal is about the
// target code page and not about the encoding. A replacement character such as '?' would count as
// success and fail the test.
TEST(Cp936, RefusesCharactersItCannotHold) {
  const Cp936Codec codec;
  for (const char* text : {"\xF0\x9F\x98\x80", "한국어", "\xE0\xB8\x81"}) {
    auto bytes = codec.textToAnsi(text);
    ASSERT_FALSE(bytes.ok()) << text;
    EXPECT_EQ(bytes.error().kind, ErrorKind::TypeMismatch);
  }
  // C3 opens a two-byte sequence that nothing follows. Here only the refusal is required, not its
  // kind.
  EXPECT_FALSE(codec.textToAnsi("\xC3").ok()) << "malformed UTF-8";
}

// The clock setter. Tests hand it a recording function: nothing here may
// reach the real SetSystemTime, which under Wine can change the host's clock.

std::vector<SYSTEMTIME> g_calls;
// Indexed by call number and may be shorter than the calls made; a call past its end succeeds.
// With {5}, the first call fails with error 5 and a second one would succeed.
std::vector<DWORD> g_failures; // the error of each call in turn; 0 succeeds

// Passed as a plain function pointer, which can carry no state of its own, hence the globals. The
// time is copied, as the pointer need not stay valid after the call, and recorded even when the
// call is about to fail, so tests can count attempts.
BOOL WINAPI recordingSetSystemTime(const SYSTEMTIME* time) {
  g_calls.push_back(*time);
  const std::size_t call = g_calls.size() - 1;
  if (call < g_failures.size() && g_failures[call] != 0) {
    // The error must be in place when FALSE is returned, because that is where a caller of a Win32
    // function looks for the reason.
    SetLastError(g_failures[call]);
    return FALSE;
  }
  return TRUE;
}

class SystemTimeClockTest : public ::testing::Test {
protected:
  // The globals outlive each test object; without clearing them, one test's calls and planned
  // failures would leak into the next.
  void SetUp() override {
    g_calls.clear();
    g_failures.clear();
  }
  // Built on the recorder, never on the default, so no test using this fixture sets a real clock.
  SystemTimeClock m_clock{&recordingSetSystemTime};
};

// An hour that Europe skips is an ordinary hour of UTC: written once, as it is.
TEST_F(SystemTimeClockTest, WritesTheUtcInstantOnce) {
  ASSERT_TRUE(m_clock.setUtcDateTime({2026, 3, 29, 2, 30, 5}).ok());
  // Stops the test when nothing was written; the loop below would otherwise pass without checking
  // a single field.
  ASSERT_EQ(g_calls.size(), 1u);
  for (const SYSTEMTIME& t : g_calls) {
    EXPECT_EQ(t.wYear, 2026);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 29);
    EXPECT_EQ(t.wHour, 2);
    EXPECT_EQ(t.wMinute, 30);
    EXPECT_EQ(t.wSecond, 5);
    EXPECT_EQ(t.wMilliseconds, 0);
    // SYSTEMTIME counts weekdays from Sunday as 0.
    EXPECT_EQ(t.wDayOfWeek, 0) << "29 March 2026 is a Sunday";
  }
}

// The instant's microseconds go to the nearest millisecond, carried into the next second,
// day and year where they round up.
TEST_F(SystemTimeClockTest, WritesTheNearestMillisecond) {
  struct Case {
    DateTime when;
    SYSTEMTIME written; // year, month, weekday, day, hour, minute, second, ms
  };
  // Weekday is the third value, so 12, 5, 18 reads December, Friday, the 18th. 499 µs round down
  // to 0 ms and 500 µs up to 1 ms; 999'500 µs make 1000 ms, which become second 8 with 0 ms. The
  // last case carries through minute, hour, day, month and year, and the weekday must be that of 1
  // January 2027, again a Friday.
  const Case cases[] = {
      {{2026, 12, 18, 1, 5, 7, 499}, {2026, 12, 5, 18, 1, 5, 7, 0}},
      {{2026, 12, 18, 1, 5, 7, 500}, {2026, 12, 5, 18, 1, 5, 7, 1}},
      {{2026, 12, 18, 1, 5, 7, 123'456}, {2026, 12, 5, 18, 1, 5, 7, 123}},
      {{2026, 12, 18, 1, 5, 7, 999'499}, {2026, 12, 5, 18, 1, 5, 7, 999}},
      {{2026, 12, 18, 1, 5, 7, 999'500}, {2026, 12, 5, 18, 1, 5, 8, 0}},
      {{2026, 12, 31, 23, 59, 59, 999'900}, {2027, 1, 5, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, not once per case, and the count below expects a single
    // call.
    g_calls.clear();
    SCOPED_TRACE(::testing::Message() << c.when.second << "." << c.when.microsecond);
    ASSERT_TRUE(m_clock.setUtcDateTime(c.when).ok());
    ASSERT_EQ(g_calls.size(), 1u);
    const SYSTEMTIME& t = g_calls.front();
    EXPECT_EQ(t.wYear, c.written.wYear);
    EXPECT_EQ(t.wMonth, c.written.wMonth);
    EXPECT_EQ(t.wDay, c.written.wDay);
    EXPECT_EQ(t.wDayOfWeek, c.written.wDayOfWeek);
    EXPECT_EQ(t.wHour, c.written.wHour);
    EXPECT_EQ(t.wMinute, c.written.wMinute);
    EXPECT_EQ(t.wSecond, c.written.wSecond);
    EXPECT_EQ(t.wMilliseconds, c.written.wMilliseconds);
  }
}

// The errors are handed to the recorder in call order; the count is how many calls the clock may
// make before it gives up.
struct RefusalCase {
  std::vector<DWORD> failures;
  ErrorKind kind;
  std::size_t calls;
};

// The parameter comes through WithParamInterface because SystemTimeClockTest already derives from
// Test; TestWithParam would bring in a second Test base.
class SystemTimeClockRefusals : public SystemTimeClockTest,
                                public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SystemTimeClockRefusals, TellsWhyAndStops) {
  // Assigned in the body, after SetUp has emptied the list; the clock sees these errors from its
  // first call on.
  g_failures = GetParam().failures;
  auto status = m_clock.setUtcDateTime({2026, 12, 18, 1, 5, 7});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, GetParam().kind);
  EXPECT_FALSE(status.error().message.empty());
  // One call in each case below: a refused write is reported, not tried again.
  EXPECT_EQ(g_calls.size(), GetParam().calls);
}

// Two different system errors end as Denied, while an invalid parameter is told as Overflow, the
// same kind the clock gives for dates it rejects itself.
INSTANTIATE_TEST_SUITE_P(
    Errors, SystemTimeClockRefusals,
    ::testing::Values(RefusalCase{{ERROR_PRIVILEGE_NOT_HELD}, ErrorKind::Denied, 1},
                      RefusalCase{{ERROR_ACCESS_DENIED}, ErrorKind::Denied, 1},
                      RefusalCase{{ERROR_INVALID_PARAMETER}, ErrorKind::Overflow, 1},
                      RefusalCase{{ERROR_GEN_FAILURE}, ErrorKind::Failed, 1}));

// 2026 is no leap year, 1600 lies before 1601 where the Windows calendar starts, and the rest each
// exceed one field: month 13, 31 April, hour 24, minute 60. The recorder has no planned failure
// here and would accept them, so the Overflow has to come from the clock's own check before the
// call.
TEST_F(SystemTimeClockTest, NeverCallsWithADateWindowsCannotHold) {
  for (const DateTime& when : {DateTime{2026, 2, 29, 0, 0, 0}, DateTime{1600, 12, 31, 23, 59, 59},
                               DateTime{2026, 13, 1, 0, 0, 0}, DateTime{2026, 4, 31, 0, 0, 0},
                               DateTime{2026, 1, 1, 24, 0, 0}, DateTime{2026, 1, 1, 0, 60, 0}}) {
    auto status = m_clock.setUtcDateTime(when);
    ASSERT_FALSE(status.ok()) << when.year << "-" << when.month << "-" << when.day;
    EXPECT_EQ(status.error().kind, ErrorKind::Overflow);
  }
  EXPECT_TRUE(g_calls.empty());
}

// The link: a process started with the command line, a normal window, no shell.

std::wstring besideThisProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  // With a null module this is the path of the running test program; the returned length leaves
  // out the NUL.
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // Keeps the separator: for C:\t\a.exe the last one is at 4, and the first five characters,
  // C:\t\, precede the name. With no separator npos + 1 wraps to 0 and the name stands alone.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Polls about ten seconds, 200 tries 50 ms apart, since the writer is another process that
// finishes when it likes. The file is opened afresh on each try, as it may not exist yet, and
// counts as complete once it ends in a newline. A timeout gives an empty string, which then fails
// the caller's comparison.
std::string readWhenWritten(const std::wstring& path) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    if (!contents.str().empty() && contents.str().back() == '\n')
      return contents.str();
    Sleep(50);
  }
  return {};
}

TEST(Win32Process, StartsTheBrowserProgramWithTheAddressInANormalWindow) {
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring record = std::wstring(folder) + L"xiaoshi-link-record.txt";
  // A record left by an earlier run would satisfy readWhenWritten at once, before the new process
  // had written anything.
  DeleteFileW(record.c_str());
  // Set before the start, because a child process receives its environment when it is created.
  ASSERT_TRUE(SetEnvironmentVariableW(L"XIAOSHI_RECORDER_OUT", record.c_str()));

  Win32Process process(besideThisProgram(L"command_recorder.exe"));
  ASSERT_TRUE(process.openInBrowser("https://lanxiu.example.cn/a?b=1&c=2").ok());
  // The ampersand and question mark must arrive unchanged: a shell in between could have split the
  // address at the '&'.
  EXPECT_EQ(readWhenWritten(record), "explorer.exe https://lanxiu.example.cn/a?b=1&c=2|1|1\n");
  DeleteFileW(record.c_str());
}

// The program path is a usable one, so the refusals in the loop are due to the address alone. The
// last check turns this round: a good address with a program that does not exist must report the
// failed start.
TEST(Win32Process, RefusesWhatIsNoWebAddress) {
  Win32Process process(besideThisProgram(L"command_recorder.exe"));
  for (const char* address : {"file:///C:/windows/win.ini", "C:\\windows", "", "javascript:x"})
    EXPECT_FALSE(process.openInBrowser(address).ok()) << address;
  EXPECT_FALSE(Win32Process(L"C:\\no\\such\\program.exe").openInBrowser("https://a.cn/").ok());
}

// The tip the wide call is given: the record's text up to its NUL, in code page 936, and never
// more than the wide form holds with its NUL, whatever the record lacks.
struct WideTipCase {
  // Becomes part of the test's name through the lambda at the end of the instantiation, so it may
  // hold only letters, digits and underscores, and must be unique.
  const char* name;
  std::string tip; // the record's 64 bytes start with these, blanks after
  std::wstring wide;
};

// GoogleTest finds this by the type's namespace and prints the name; without it a failure would
// dump the struct's bytes.
void PrintTo(const WideTipCase& c, std::ostream* os) {
  *os << c.name;
}

class WideTips : public testing::TestWithParam<WideTipCase> {};

TEST_P(WideTips, ReadTheRecordsBytesInCodePage936) {
  TrayRecordBytes record{};
  // Blanks rather than zeros, so that nothing after the tip ends it by accident: a conversion that
  // ran past the tip's own NUL would show trailing spaces.
  std::fill(record.begin(), record.end(), std::uint8_t{' '});
  const std::string& tip = GetParam().tip;
  // The cap keeps an overlong case inside the tip field, away from whatever follows it in the
  // record.
  std::copy_n(tip.begin(), std::min(tip.size(), TrayTipBytes), record.begin() + TrayTipOffset);
  EXPECT_EQ(Win32Tray::wideTip(record), GetParam().wide);
}

// TheTitle has 14 bytes for seven characters, then a NUL and 49 blanks that must not appear. Empty
// starts with its NUL and gives no text. NoNulAtAll fills all 64 bytes, of which 63 characters are
// kept so that the wide NUL still fits.
INSTANTIATE_TEST_SUITE_P(
    Tray, WideTips,
    testing::Values(
        // 澜岫时间校对器 in GBK, its NUL, then the blanks the hide fills the field with.
        WideTipCase{"TheTitle",
                    std::string("\xc0\xbd\xe1\xb6\xca\xb1\xbc\xe4\xd0\xa3\xb6\xd4\xc6\xf7", 14) +
                        '\0',
                    L"澜岫时间校对器"},
        WideTipCase{"Empty", std::string(1, '\0'), L""},
        WideTipCase{"NoNulAtAll", std::string(64, 'x'), std::wstring(63, L'x')}),
    [](const auto& test) { return std::string(test.param.name); });

// Elements, as the window's layout creates them.

TEST(Win32Elements, HoldTheLayoutsCaptionsAndRefuseWhatIsNoLabelOrTimer) {
  Win32Elements elements(layout::formSpec());
  EXPECT_EQ(elements.caption(ElementId::DisplayLine), "time");
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 09:05:07").ok());
  EXPECT_EQ(elements.caption(ElementId::DisplayLine), "北京时间：2026-12-18 09:05:07");
  EXPECT_FALSE(elements.setCaption(ElementId::HourField, "x").ok()) << "a text field is no label";
  EXPECT_FALSE(elements.setTimerEnabled(ElementId::DisplayLine, true).ok())
      << "a label is no timer";
  // No window is attached yet, so the switch is remembered and reads back as on; attaching later
  // starts the timer.
  EXPECT_TRUE(elements.setTimerEnabled(ElementId::ClockTimer, true).ok())
      << "before the window exists";
  EXPECT_TRUE(elements.timerEnabled(ElementId::ClockTimer));
}

TEST(Win32Elements, TimersSwitchedOnBeforeTheWindowTickOnItOnceAttached) {
  Win32Elements elements(layout::formSpec());
  // A message-only window of a predefined class: it needs no registration, is never shown, and
  // still receives timers.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // The drag timer's interval is the layout's 1 ms.
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, true).ok());
  // The timer was switched on first; this call has to start it on the window.
  elements.attach(window);
  MSG message;
  std::optional<ElementId> ticked;
  // A timer that never fires ends in a failed comparison after five seconds instead of hanging the
  // run.
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!ticked && GetTickCount64() < deadline) {
    // The message is taken from the queue but not dispatched; its wParam is the timer's number,
    // which timerFor turns back into the element.
    if (PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE))
      ticked = elements.timerFor(message.wParam);
    else
      Sleep(1);
  }
  EXPECT_EQ(ticked, ElementId::DragTimer);
  // Numbers that belong to no element, 0 among them, give nothing rather than some default timer.
  EXPECT_FALSE(elements.timerFor(9999).has_value());
  EXPECT_FALSE(elements.timerFor(0).has_value());
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::DragTimer, false).ok());
  DestroyWindow(window);
}

// Runs the thread's messages for `ms`, handing WM_TIMER and the aimed ticks to the elements;
// the instants of the ticks they deliver, on the performance counter, in milliseconds.
std::vector<double> ticksWithin(Win32Elements& elements, HWND window, int ms) {
  // Reading starts when this function is called, slightly after the caller has aimed its timer, so
  // measured times can come out a little shorter than the aim.
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  std::vector<double> ticks;
  // Counts times 1000 over counts per second: at 10,000,000 a second, 200,000 counts are 20 ms.
  const auto elapsed = [&] {
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
  };
  MSG message;
  while (elapsed() < ms) {
    if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
      // Gives up the rest of the time slice without asking for a pause, which keeps the measured
      // instants close to the moment a message arrives.
      Sleep(0);
      continue;
    }
    // Stays empty when a message stands for no tick of an element, so a WM_TIMER that merely leads
    // up to an aimed tick is not counted. Messages of other kinds are taken and dropped, not
    // dispatched.
    std::optional<ElementId> tick;
    if (message.message == WM_TIMER)
      tick = elements.timerMessage(message.wParam);
    else if (message.message == AimedTickMessage)
      tick = elements.aimedTick(message.wParam);
    if (tick)
      ticks.push_back(elapsed());
  }
  return ticks;
}

// An aimed tick comes once, no sooner than its instant, on the multimedia timer for a short
// aim and after the window's own coarse timer for a longer one; then the timer keeps its
// interval, here ten seconds.
TEST(Win32Elements, AnAimedTickComesOnceNoSoonerThanItsInstant) {
  // The longest listening below is 700 ms, so a tick of the regular ten-second interval cannot
  // fall into it and every tick seen comes from an aim.
  static constexpr TimerSpec Timers[] = {{ElementId::ClockTimer, 10000, true}};
  const FormSpec form{"t", 10, 10, Timers, {}, {}};
  Win32Elements elements(form);
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  elements.attach(window);
  for (const int aim : {20, 300}) {
    SCOPED_TRACE(aim);
    ASSERT_TRUE(elements.aimTimer(ElementId::ClockTimer, std::chrono::milliseconds(aim)).ok());
    // Listens 400 ms beyond the aim, 420 and 700 ms in all, to catch a second tick that should not
    // come.
    const std::vector<double> ticks = ticksWithin(elements, window, aim + 400);
    ASSERT_EQ(ticks.size(), 1u);
    // Half a millisecond of slack, since the measuring starts after aimTimer has returned.
    EXPECT_GE(ticks.front(), aim - 0.5) << "never before its instant";
  }
  // Re-aimed before it came, only the last aim ticks; switched off, none.
  ASSERT_TRUE(elements.aimTimer(ElementId::ClockTimer, std::chrono::milliseconds(20)).ok());
  // Replaces the aim of 20 ms. Were the first still pending, there would be two ticks, one of them
  // well before 59.5 ms.
  ASSERT_TRUE(elements.aimTimer(ElementId::ClockTimer, std::chrono::milliseconds(60)).ok());
  const std::vector<double> ticks = ticksWithin(elements, window, 300);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_GE(ticks.front(), 59.5);
  ASSERT_TRUE(elements.aimTimer(ElementId::ClockTimer, std::chrono::milliseconds(20)).ok());
  // Switching off has to cancel a pending aim too, not just the regular interval.
  ASSERT_TRUE(elements.setTimerEnabled(ElementId::ClockTimer, false).ok());
  EXPECT_TRUE(ticksWithin(elements, window, 100).empty());
  EXPECT_FALSE(elements.aimTimer(ElementId::DisplayLine, std::chrono::milliseconds(5)).ok());
  DestroyWindow(window);
}

// A timer callback has no argument for the caller's own data, so the object reaches it through
// this pointer. It must be set before the timer starts and cleared after KillTimer, as the
// callback does not test for null.
Win32Elements* wakingElements = nullptr;

void CALLBACK wakeElements(HWND, UINT, UINT_PTR, DWORD) {
  wakingElements->wake();
}

// A wait dispatches the thread's messages, and ends at its time or when one of them wakes it.
TEST(Win32Elements, AWaitDispatchesUntilItsTimeOrAWake) {
  Win32Elements elements(layout::formSpec());
  const ULONGLONG start = GetTickCount64();
  const auto timedOut = elements.wait(std::chrono::milliseconds(30));
  ASSERT_TRUE(timedOut.ok());
  // False in the result means the time ran out, true that wake ended the wait; both count as
  // success.
  EXPECT_FALSE(*timedOut);
  // Asks for 29 and not 30, to leave a millisecond for rounding in the tick count.
  EXPECT_GE(GetTickCount64() - start, 29u);

  wakingElements = &elements;
  // Without a window the system chooses the timer's number, which KillTimer needs later, and the
  // callback runs only when the thread's messages are dispatched. A wait that merely slept would
  // therefore never be woken.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, &wakeElements);
  ASSERT_NE(timer, 0u);
  const ULONGLONG woken = GetTickCount64();
  const auto result = elements.wait(std::chrono::seconds(20));
  KillTimer(nullptr, timer);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(*result);
  // Ending before the full 20 seconds shows that the wake, not the timeout, finished the wait.
  EXPECT_LT(GetTickCount64() - woken, 20000u);
  wakingElements = nullptr;
}

// A description is empty until set and is kept apart from the caption; a timer refuses one.
TEST(Win32Elements, ALabelKeepsItsDescription) {
  Win32Elements elements(layout::formSpec());
  EXPECT_EQ(elements.description(ElementId::DisplayLine), "");
  ASSERT_TRUE(elements.setDescription(ElementId::DisplayLine, "与网络时间相差不超过 3 毫秒").ok());
  EXPECT_EQ(elements.description(ElementId::DisplayLine), "与网络时间相差不超过 3 毫秒");
  EXPECT_FALSE(elements.setDescription(ElementId::ClockTimer, "x").ok());
}

// Resources and the GDI canvas.

class GdiCanvasTest : public ::testing::Test {
protected:
  // GDI+ is started before the resources load and is shut down last. The bitmap is a DIB section,
  // so the tests can read drawn pixels straight from memory through m_pixels.
  void SetUp() override {
    const Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    auto resources = Resources::load(GetModuleHandleW(nullptr));
    ASSERT_TRUE(resources.ok()) << resources.error().message;
    m_resources = std::move(resources).value();
    m_screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(m_screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Width;
    // A negative height stores the top row first, so that y * Width + x finds a pixel; a positive
    // one would turn the picture upside down in memory.
    info.bmiHeader.biHeight = -Height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so rows follow each other exactly Width values apart.
    info.bmiHeader.biBitCount = 32;
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_pixels),
                                nullptr, 0);
    ASSERT_NE(m_bitmap, nullptr);
    // The device context's original bitmap is kept because it must be selected back before
    // m_bitmap can be deleted.
    m_previous = SelectObject(m_dc, m_bitmap);
    fill(0x00FF00FF);
  }
  // Also runs when an ASSERT in SetUp returned early, hence the test of m_dc. The resources go
  // before GdiplusShutdown, as no GDI+ object may be used or freed after it.
  void TearDown() override {
    if (m_dc) {
      SelectObject(m_dc, m_previous);
      DeleteObject(m_bitmap);
      DeleteDC(m_dc);
      ReleaseDC(nullptr, m_screen);
    }
    m_resources.reset();
    Gdiplus::GdiplusShutdown(m_token);
  }

  void fill(std::uint32_t colour) {
    // GDI may batch its drawing calls; flushing first keeps earlier drawing from landing on top of
    // pixels written directly to memory.
    GdiFlush();
    for (int i = 0; i < Width * Height; ++i)
      m_pixels[i] = colour;
  }
  // 0xRRGGBB of a pixel.
  std::uint32_t at(int x, int y) {
    // Drawing may still be waiting in GDI's batch, and the memory would then show the old picture.
    GdiFlush();
    // The top byte is unused in a 32-bit DIB and may hold anything after drawing, so it is masked
    // off before comparing.
    return m_pixels[y * Width + x] & 0xFFFFFF;
  }
  // Given Magenta, the background SetUp fills in, this counts the pixels that were painted. The
  // right and bottom edges are exclusive.
  int countNot(std::uint32_t colour, const PixelRect& area) {
    int count = 0;
    for (int y = area.y; y < area.bottom(); ++y)
      for (int x = area.x; x < area.right(); ++x)
        count += at(x, y) != colour;
    return count;
  }

  static constexpr int Width = 400;
  static constexpr int Height = 100;
  static constexpr std::uint32_t Magenta = 0xFF00FF;
  ULONG_PTR m_token = 0;
  std::unique_ptr<Resources> m_resources;
  HDC m_screen = nullptr;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  std::uint32_t* m_pixels = nullptr;
  FontCache m_fonts;
};

struct PictureCase {
  ResourceId id;
  int width;
  int height;
};

// Takes its loaded resources from the canvas fixture; the bitmap goes unused here.
class ResourcePictures : public GdiCanvasTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ResourcePictures, DecodeAtTheirNaturalSize) {
  const Resources::Picture* picture = m_resources->picture(GetParam().id);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, GetParam().width);
  EXPECT_EQ(picture->height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ResourcePictures,
                         ::testing::Values(PictureCase{ResourceId::WindowPicture, 388, 78},
                                           PictureCase{ResourceId::StripPicture, 418, 23},
                                           PictureCase{ResourceId::MinimisePicture, 17, 17},
                                           PictureCase{ResourceId::ClosePicture, 17, 17},
                                           PictureCase{ResourceId::CalibratePicture, 40, 40}));

TEST_F(GdiCanvasTest, TheIconAndTheHandCursorKeepTheirFiles) {
  ICONINFO icon{};
  // GetIconInfo hands out copies of the bitmaps that belong to the caller, which is why they are
  // deleted below.
  ASSERT_TRUE(GetIconInfo(m_resources->clockIcon(), &icon));
  BITMAP colour{};
  GetObjectW(icon.hbmColor, sizeof colour, &colour);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_TRUE(icon.fIcon);
  DeleteObject(icon.hbmColor);
  DeleteObject(icon.hbmMask);

  ICONINFO cursor{};
  ASSERT_TRUE(GetIconInfo(m_resources->handCursor(), &cursor));
  EXPECT_FALSE(cursor.fIcon);
  EXPECT_EQ(cursor.xHotspot, 5u);
  EXPECT_EQ(cursor.yHotspot, 0u);
  // A monochrome cursor has no colour bitmap; its mask holds both halves.
  if (cursor.hbmColor)
    DeleteObject(cursor.hbmColor);
  DeleteObject(cursor.hbmMask);
}

TEST_F(GdiCanvasTest, PicturesStayInsideTheirClip) {
  GdiCanvas canvas(m_dc, *m_resources, m_fonts);
  // The 40 by 40 picture at the origin covers this clip fully, so all 30 * 20 = 600 pixels must
  // change, while the bands above, below and to the right stay magenta.
  const PixelRect clip{10, 10, 30, 20};
  canvas.drawPicture(ResourceId::CalibratePicture, {0, 0}, clip);
  EXPECT_EQ(countNot(Magenta, clip), clip.width * clip.height) << "the clip is painted";
  EXPECT_EQ(countNot(Magenta, {0, 0, Width, 10}), 0);
  EXPECT_EQ(countNot(Magenta, {0, 30, Width, Height - 30}), 0);
  EXPECT_EQ(countNot(Magenta, {40, 0, Width - 40, Height}), 0);
}

TEST_F(GdiCanvasTest, OutlinesAreOnePixelOnTheEdgesInTheSystemColour) {
  GdiCanvas canvas(m_dc, *m_resources, m_fonts);
  const PixelRect box{5, 5, 17, 17};
  canvas.drawOutline(box, 8, {0, 0, Width, Height});
  const COLORREF system = GetSysColor(8);
  // COLORREF keeps red in its lowest byte, the bitmap in its third; for comparing, the channels
  // are put back in 0xRRGGBB order.
  const std::uint32_t expected =
      (GetRValue(system) << 16) | (GetGValue(system) << 8) | GetBValue(system);
  // The box starts at 5 and is 17 wide, so its last row and column are 5 + 17 - 1 = 21.
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(at(5 + i, 5), expected);
    EXPECT_EQ(at(5 + i, 21), expected);
    EXPECT_EQ(at(5, 5 + i), expected);
    EXPECT_EQ(at(21, 5 + i), expected);
  }
  EXPECT_EQ(countNot(Magenta, {6, 6, 15, 15}), 0) << "the interior is left alone";
  // Four edges of 17 pixels share four corners: 68 - 4 = 64 = 4 * 16. Anything more would be ink
  // outside the outline.
  EXPECT_EQ(countNot(Magenta, {0, 0, Width, Height}), 4 * 16);
}

TEST_F(GdiCanvasTest, TextIsMeasuredAndDrawnInsideItsClip) {
  GdiCanvas canvas(m_dc, *m_resources, m_fonts);
  const FontSpec song{.face = "新宋体", .points = 12};
  // 12 points are 12 * 96 / 72 = 16 pixels at 96 dots an inch.
  EXPECT_EQ(canvas.lineHeight(song), 16);
  const int one = canvas.measureText(song, "北");
  EXPECT_GT(one, 8);
  // Holds because the font gives each of these characters the same width.
  EXPECT_EQ(canvas.measureText(song, "北京时间"), 4 * one);
  EXPECT_EQ(canvas.measureText(song, ""), 0);

  // Room for two of the four characters, so the other two would reach past the right edge if the
  // clip were ignored.
  const PixelRect clip{20, 20, 2 * one, 16};
  canvas.drawText(song, 8, "北京时间", {20, 20}, clip);
  EXPECT_GT(countNot(Magenta, clip), 10) << "ink inside the clip";
  EXPECT_EQ(countNot(Magenta, {0, 0, Width, 20}), 0);
  EXPECT_EQ(countNot(Magenta, {20 + 2 * one, 0, Width - 20 - 2 * one, Height}), 0);
}

// Windows draws its labels through the core's layout too: a display line padded
// with carriage returns shows its date and ends at the box, in a few measures.
TEST_F(GdiCanvasTest, PaddedDisplayLineEndsAtTheBox) {
  GdiCanvas canvas(m_dc, *m_resources, m_fonts);
  const layout::Element& label = layout::get(ElementId::DisplayLine);
  const FontSpec& font = layout::fontOf(label);
  const PixelRect box = label.box.pixels();
  int calls = 0;
  // The 65000 carriage returns each start a new line, so the time after them lies far below the
  // box and must not appear. What remains is the date and one empty line.
  const auto lines =
      layoutLabel("北京时间：2026-12-18" + std::string(65000, '\r') + " 12:34:56", box.width,
                  box.height, canvas.lineHeight(font), [&](std::string_view text) {
                    ++calls;
                    return canvas.measureText(font, text);
                  });
  std::vector<std::string> texts;
  for (const auto& line : lines)
    texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"北京时间：2026-12-18", ""}));
  // The bound is far below the number of line breaks: a layout that measured a line for each
  // return, most of them out of sight, would exceed it.
  EXPECT_LE(calls, 16);
}

// The window: made from the form, its messages handed to the core's events.

// Records what the window hands the core, one line a call.
class RecordingEvents final : public WindowEvents {
public:
  // Writes its line before running duringPress, so the lines of messages handled inside a press
  // come after that press.
  void press(int button, int shift, PixelPoint point) override {
    mouse("press", button, shift, point);
    if (duringPress)
      duringPress();
  }
  void release(int button, int shift, PixelPoint point) override {
    mouse("release", button, shift, point);
  }
  void move(int buttons, int shift, PixelPoint point) override {
    mouse("move", buttons, shift, point);
  }
  void syncHeldButtons(int otherButtonsHeld) override {
    lines.push_back("syncHeldButtons " + std::to_string(otherButtonsHeld));
  }
  void tick(ElementId timer) override { lines.push_back("tick " + std::string(roleName(timer))); }
  void trayReport(unsigned message) override {
    lines.push_back("trayReport " + std::to_string(message));
  }
  void paint(Canvas&, const CaptionOf& captionOf) const override {
    lines.push_back("paint " + std::string(captionOf(ElementId::DisplayLine)));
  }
  CursorKind cursor(PixelPoint) const override { return CursorKind::Arrow; }
  // Refuses Escape and takes the other keys, so both answers pass through the window's key
  // handling.
  bool key(Key key, int shift) override {
    lines.push_back("key " + std::to_string(int(key)) + " " + std::to_string(shift));
    return key != Key::Escape;
  }
  // Apart from the rest: the window takes the keyboard whenever it comes to the front.
  void keyboardFocus(bool hasFocus) override { focus.push_back(hasFocus); }
  std::optional<ElementId> focusedElement() const override { return std::nullopt; }
  void activate(ElementId element) override {
    lines.push_back("activate " + std::string(roleName(element)));
  }
  bool tellCaptionChange(ElementId) override { return true; }

  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Mutable because paint is const in the interface and still has to leave its line.
  mutable std::vector<std::string> lines;
  std::vector<bool> focus;
  // Run inside each press while set, nested ones included; a handler that sends another press must
  // stop itself.
  std::function<void()> duringPress;

private:
  // Gives lines such as "press 2 1 10,20": button, shift state, then x,y.
  void mouse(const char* what, int buttons, int shift, PixelPoint point) {
    lines.push_back(std::string(what) + " " + std::to_string(buttons) + " " +
                    std::to_string(shift) + " " + std::to_string(point.x) + "," +
                    std::to_string(point.y));
  }
};

class FormWindowTest : public GdiCanvasTest {
protected:
  // The clock timer starts switched off and the drag timer on, which lets one form test both.
  static constexpr TimerSpec Timers[] = {{ElementId::ClockTimer, 1000, false},
                                         {ElementId::DragTimer, 1, true}};
  static constexpr LabelSpec Labels[] = {{ElementId::DisplayLine, "time"}};
  // Declared before m_elements, which is built from it; members are initialised in the order of
  // declaration.
  const FormSpec m_form{"澜岫时间校对器", 325, 73, Timers, Labels, {}};
  Win32Elements m_elements{m_form};
  RecordingEvents m_events;
};

TEST_F(FormWindowTest, IsAFramelessWindowOfTheFormsTitleAndSizeNotYetShown) {
  FormWindow window(GetModuleHandleW(nullptr), m_form, *m_resources, m_elements);
  ASSERT_TRUE(window.create().ok());
  EXPECT_EQ(window.caption(), "澜岫时间校对器");
  EXPECT_FALSE(IsWindowVisible(window.hwnd()));
  RECT client{};
  ASSERT_TRUE(GetClientRect(window.hwnd(), &client));
  EXPECT_EQ(client.right, 325);
  EXPECT_EQ(client.bottom, 73);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window.hwnd(), GWL_STYLE));
  EXPECT_TRUE(style & WS_POPUP);
  // WS_CAPTION is two bits, border and dialog frame; a false result means neither is set.
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_EQ(window.iconHandle(),
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_resources->clockIcon())));
  // Window handles carry 32 significant bits even in a 64-bit process, so cutting them to 32 bits
  // loses nothing.
  EXPECT_EQ(window.handle(),
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window.hwnd())));
}

TEST_F(FormWindowTest, MovesByTwipsAndRefusesPlacesFarOffAnyScreen) {
  FormWindow window(GetModuleHandleW(nullptr), m_form, *m_resources, m_elements);
  ASSERT_TRUE(window.create().ok());
  // 15 twips make a pixel: 1500 / 15 = 100, and below 3007 / 15 = 200.47, which goes to 200.
  ASSERT_TRUE(window.setLeft(1500).ok());
  ASSERT_TRUE(window.setTop(3007).ok());
  RECT place{};
  GetWindowRect(window.hwnd(), &place);
  EXPECT_EQ(place.left, 100);
  EXPECT_EQ(place.top, 200) << "to the nearest pixel";
  // 1e12 twips are about 6.7e10 pixels, more than a 32-bit coordinate can hold; both signs have to
  // be refused before any conversion to an integer.
  for (const float twips : {1e12f, -1e12f}) {
    const Status status = window.setLeft(twips);
    ASSERT_FALSE(status.ok()) << twips;
    EXPECT_EQ(status.error().kind, ErrorKind::Overflow);
    EXPECT_FALSE(status.error().message.empty());
  }
  GetWindowRect(window.hwnd(), &place);
  EXPECT_EQ(place.left, 100) << "a refused move leaves the window where it was";
}

TEST_F(FormWindowTest, TimersSwitchedOnAtTheStartTickAsTheirElements) {
  FormWindow window(GetModuleHandleW(nullptr), m_form, *m_resources, m_elements);
  ASSERT_TRUE(window.create().ok());
  window.setEvents(&m_events);
  const ULONGLONG deadline = GetTickCount64() + 5000;
  MSG message;
  while (!m_events.has("tick DragTimer") && GetTickCount64() < deadline) {
    // The filter on the window leaves the thread's other messages in the queue.
    if (PeekMessageW(&message, window.hwnd(), 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
    else
      Sleep(1);
  }
  EXPECT_TRUE(m_events.has("tick DragTimer"));
  EXPECT_FALSE(m_events.has("tick ClockTimer")) << "switched off in the form";
}

TEST_F(FormWindowTest, HandsTheMouseTheTrayAndThePaintToTheEvents) {
  FormWindow window(GetModuleHandleW(nullptr), m_form, *m_resources, m_elements);
  ASSERT_TRUE(window.create().ok());
  HWND hwnd = window.hwnd();
  SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 20));
  EXPECT_TRUE(m_events.lines.empty()) << "nothing before the events are set";
  // Completes the early press while the events are still unset, so neither half leaves a line in
  // the record.
  SendMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(10, 20));

  window.setEvents(&m_events);
  // A handler that lets messages through (a request, a box) still gets every
  // press and a second start's request inside it: the core decides what runs.
  bool nested = false;
  // The flag is raised by the same exchange that reads it: the nested press runs this handler
  // again, finds it true and returns. Otherwise each press would send another without end.
  m_events.duringPress = [hwnd, &nested] {
    if (std::exchange(nested, true))
      return;
    // Both button flags are set because the right button of the outer press is still down; that
    // gives "syncHeldButtons 2" before the left button's press.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0);
    SendMessageW(hwnd, FormWindow::showRequest(), 0, 0);
  };
  SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(10, 20));
  m_events.duringPress = nullptr;
  SendMessageW(hwnd, WM_RBUTTONUP, MK_SHIFT | MK_CONTROL, MAKELPARAM(12, 21));
  // While the window is hidden a move is the icon's report, its number where X would be.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(WM_LBUTTONDBLCLK, 0));
  ASSERT_TRUE(m_elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 09:05:07").ok());
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  // Each press first tells which other buttons are held, so a release the
  // window never saw does not keep the mouse with an old press.
  const std::vector<std::string> expected = {
      "syncHeldButtons 0", "press 2 1 10,20",
      "syncHeldButtons 2", "press 1 0 0,0",
      "trayReport 515",    "release 2 3 12,21",
      "trayReport 515",    "paint 北京时间：2026-12-18 09:05:07"};
  EXPECT_EQ(m_events.lines, expected);
}

// Keys and the keyboard focus go to the core; a held key's repeats do not.
TEST_F(FormWindowTest, HandsKeysAndTheKeyboardFocusToTheEvents) {
  FormWindow window(GetModuleHandleW(nullptr), m_form, *m_resources, m_elements);
  ASSERT_TRUE(window.create().ok());
  window.setEvents(&m_events);
  HWND hwnd = window.hwnd();
  SendMessageW(hwnd, WM_SETFOCUS, 0, 0);
  // Bit 30 of a key message says the key was already down, which marks a repeat; the low word is
  // the repeat count.
  const LPARAM once = 1, repeated = 1 | (1L << 30);
  EXPECT_EQ(SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, once), 0);
  SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, repeated);
  SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, once);
  SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, repeated);
  SendMessageW(hwnd, WM_KEYDOWN, VK_SPACE, once);
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, once);
  SendMessageW(hwnd, WM_KEYDOWN, 'A', once);
  SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  // Seven key presses leave four lines: the repeats of Tab and Return are dropped, and 'A' is not
  // a key the events know. The numbers follow the order Tab, Return, Space, Escape.
  const std::vector<std::string> expected = {"key 0 0", "key 1 0", "key 2 0", "key 3 0"};
  EXPECT_EQ(m_events.lines, expected);
  EXPECT_EQ(m_events.focus, (std::vector<bool>{true, false}));
}

// A screen reader in the same process gets the window's IAccessible: the form's
// elements by number, the default action run after the call has returned, and
// after the window has gone an answer that it is disconnected.
TEST_F(FormWindowTest, AnswersScreenReadersWithTheFormsElements) {
  // SUCCEEDED also accepts S_FALSE, for a thread on which COM is already running; that answer too
  // needs its CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // The real layout instead of m_form, which has a single label and no buttons to offer a screen
  // reader.
  const FormSpec& form = layout::formSpec();
  Win32Elements elements{form};
  // On the heap so that the window can be destroyed in mid-test while the IAccessible reference is
  // still held.
  auto window =
      std::make_unique<FormWindow>(GetModuleHandleW(nullptr), form, *m_resources, elements);
  ASSERT_TRUE(window->create().ok());
  window->setEvents(&m_events);
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 09:05:07").ok());
  IAccessible* accessible = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(window->hwnd(), static_cast<DWORD>(OBJID_CLIENT),
                                       IID_IAccessible, reinterpret_cast<void**>(&accessible)),
            S_OK);
  ASSERT_NE(accessible, nullptr);
  auto child = [](LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
  };
  // A failure becomes a marker text, so that refusals can be compared like names. The returned
  // BSTR belongs to the caller and is freed here.
  auto name = [&](LONG id) {
    BSTR text = nullptr;
    if (FAILED(accessible->get_accName(child(id), &text)))
      return std::wstring(L"<failed>");
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
  };
  LONG count = 0;
  ASSERT_EQ(accessible->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(name(CHILDID_SELF), L"澜岫时间校对器");
  EXPECT_EQ(name(1), L"北京时间：2026-12-18 09:05:07") << "read when asked";
  ASSERT_TRUE(elements.setCaption(ElementId::DisplayLine, "北京时间：2026-12-18 09:05:08").ok());
  EXPECT_EQ(name(1), L"北京时间：2026-12-18 09:05:08");
  EXPECT_EQ(name(2), L"校对时间");
  // Children are numbered from 1 to 5, and 0 is the window itself, so 6 is the first number past
  // the end.
  EXPECT_EQ(name(6), L"<failed>");
  EXPECT_EQ(accessible->accDoDefaultAction(child(1)), DISP_E_MEMBERNOTFOUND) << "a label";
  EXPECT_EQ(accessible->accDoDefaultAction(child(2)), S_OK);
  EXPECT_FALSE(m_events.has("activate CalibrateButton")) << "not inside the caller's call";
  MSG message;
  // The default action has only been queued by the call above; dispatching the window's messages
  // is what runs it.
  while (PeekMessageW(&message, window->hwnd(), 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
  EXPECT_TRUE(m_events.has("activate CalibrateButton"));
  // The reference stays valid as an object after this, but its window is gone: calls must answer
  // with an error instead of reaching the destroyed window.
  window.reset();
  EXPECT_EQ(name(2), L"<failed>") << "the window is gone";
  LONG left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(accessible->accLocation(&left, &top, &width, &height, child(2)), CO_E_OBJNOTCONNECTED);
  // Released before CoUninitialize, as an interface must not be used once COM has been shut down
  // on its thread.
  accessible->Release();
  CoUninitialize();
}

} // namespace
} // namespace xiaoshi::win32
