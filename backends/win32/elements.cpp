// The form's timers as WM_TIMER timers of the window, aimed ticks on the multimedia timer, the
// labels' descriptions, and the core's waits.
#include "backends/win32/elements.h"

#include <mmsystem.h>

#include <algorithm>

namespace xiaoshi::win32 {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Timer numbers start at 1: the place in the list, plus one. An aimed tick's coarse wait has
// the same number past this.
constexpr UINT_PTR AimNumbers = 100;

UINT_PTR timerNumber(std::size_t index) {
  return static_cast<UINT_PTR>(index) + 1;
}

UINT_PTR aimNumber(std::size_t index) {
  return AimNumbers + timerNumber(index);
}

// WM_TIMER comes up to a tick of the system's timer late (about 16 ms): the coarse wait ends
// this long before the instant, and only a wait longer than the margin has one.
constexpr nanoseconds CoarseMargin = milliseconds(40);

LONGLONG counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

LONGLONG counterFrequency() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
  }();
  return frequency;
}

LONGLONG counterAfter(nanoseconds delay) {
  const double ticks =
      static_cast<double>(delay.count()) * static_cast<double>(counterFrequency()) / 1e9;
  return counterNow() + static_cast<LONGLONG>(ticks);
}

// How long until a counter reading, in whole milliseconds rounded up: never before it.
UINT millisecondsUntil(LONGLONG due) {
  const LONGLONG left = due - counterNow();
  if (left <= 0)
    return 0;
  const LONGLONG ms = (left * 1000 + counterFrequency() - 1) / counterFrequency();
  return static_cast<UINT>(std::min<LONGLONG>(ms, 0x7fffffff));
}

} // namespace

Win32Elements::Win32Elements(const FormSpec& form) : HostElements(form), m_aims(timers().size()) {
  for (const LabelSpec& label : form.labels)
    m_labels.push_back(label.label);
}

Win32Elements::~Win32Elements() {
  // Killed synchronously: no callback runs once this returns.
  for (std::size_t index = 0; index < m_aims.size(); ++index)
    cancelAim(index);
}

std::optional<ElementId> Win32Elements::timerFor(UINT_PTR id) const {
  if (id == 0 || id > timers().size())
    return std::nullopt;
  return timers()[id - 1].id;
}

std::optional<ElementId> Win32Elements::timerMessage(UINT_PTR id) {
  if (id > AimNumbers && id - AimNumbers <= timers().size()) {
    const std::size_t index = id - AimNumbers - 1;
    KillTimer(m_window, id);
    if (m_aims[index].pending && m_aims[index].precise == 0)
      startPrecise(index);
    return std::nullopt;
  }
  return timerFor(id);
}

std::optional<ElementId> Win32Elements::aimedTick(WPARAM id) {
  for (std::size_t index = 0; index < m_aims.size(); ++index) {
    Aim& aim = m_aims[index];
    if (!aim.pending || aim.precise == 0 || aim.precise != static_cast<UINT>(id))
      continue;
    aim = Aim{};
    // From this tick on, the interval again.
    if (timers()[index].enabled)
      (void)applyTimer(index, timers()[index]);
    return timers()[index].id;
  }
  return std::nullopt;
}

void Win32Elements::attach(HWND window) {
  m_window = window;
  for (std::size_t index = 0; index < timers().size(); ++index) {
    if (timers()[index].enabled)
      (void)applyTimer(index, timers()[index]);
  }
}

Status Win32Elements::applyTimer(std::size_t index, const Timer& timer) {
  cancelAim(index);
  if (m_window == nullptr)
    return {};
  if (!timer.enabled) {
    KillTimer(m_window, timerNumber(index));
    return {};
  }
  // Windows raises intervals below its minimum (about 10 ms) to that minimum.
  if (SetTimer(m_window, timerNumber(index), static_cast<UINT>(timer.intervalMs), nullptr) == 0)
    return makeError(ErrorKind::Failed, "cannot start timer " + std::string(roleName(timer.id)));
  return {};
}

void Win32Elements::cancelAim(std::size_t index) {
  Aim& aim = m_aims[index];
  if (aim.precise != 0)
    timeKillEvent(aim.precise);
  if (aim.pending && m_window != nullptr)
    KillTimer(m_window, aimNumber(index));
  aim = Aim{};
}

void CALLBACK Win32Elements::preciseDue(UINT id, UINT, DWORD_PTR self, DWORD_PTR, DWORD_PTR) {
  // On the multimedia timer's thread: only the window's own thread touches the elements.
  PostMessageW(reinterpret_cast<Win32Elements*>(self)->m_window, AimedTickMessage, id, 0);
}

void Win32Elements::startPrecise(std::size_t index) {
  Aim& aim = m_aims[index];
  const UINT delay = std::max<UINT>(1, millisecondsUntil(aim.due));
  aim.precise =
      timeSetEvent(delay, 1, &Win32Elements::preciseDue, reinterpret_cast<DWORD_PTR>(this),
                   TIME_ONESHOT | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
  // Without the multimedia timer, the window's own timer, to its coarser step.
  if (aim.precise == 0)
    SetTimer(m_window, aimNumber(index), delay, nullptr);
}

Status Win32Elements::aimTimer(ElementId timer, nanoseconds delay) {
  for (std::size_t index = 0; index < timers().size(); ++index) {
    if (timers()[index].id != timer)
      continue;
    XIAOSHI_TRY(setTimerEnabled(timer, true));
    if (m_window == nullptr)
      return {};
    // The interval's tick gives way to the aimed one until it has come.
    cancelAim(index);
    KillTimer(m_window, timerNumber(index));
    Aim& aim = m_aims[index];
    aim.due = counterAfter(std::max(delay, nanoseconds::zero()));
    aim.pending = true;
    if (delay > 2 * CoarseMargin) {
      const auto coarse = std::chrono::duration_cast<milliseconds>(delay - CoarseMargin);
      if (SetTimer(m_window, aimNumber(index), static_cast<UINT>(coarse.count()), nullptr) != 0)
        return {};
    }
    startPrecise(index);
    return {};
  }
  return makeError(ErrorKind::Failed, "no timer " + std::string(roleName(timer)));
}

Result<bool> Win32Elements::wait(nanoseconds longest) {
  const LONGLONG due = counterAfter(std::max(longest, nanoseconds::zero()));
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr)
    return makeError(ErrorKind::Failed, "cannot make an event");
  m_waits.push_back(false);
  UINT precise = 0;
  Result<bool> result = false;
  for (;;) {
    if (m_waits.back()) {
      result = true;
      break;
    }
    const UINT left = millisecondsUntil(due);
    if (left == 0)
      break;
    // The last stretch on the multimedia timer, which sets the event to the millisecond.
    const bool last = left <= 2 * static_cast<UINT>(CoarseMargin / milliseconds(1));
    if (last && precise == 0) {
      precise = timeSetEvent(left, 1, reinterpret_cast<LPTIMECALLBACK>(done), 0,
                             TIME_ONESHOT | TIME_CALLBACK_EVENT_SET | TIME_KILL_SYNCHRONOUS);
    }
    const DWORD timeout = last ? (precise != 0 ? INFINITE : left)
                               : left - static_cast<UINT>(CoarseMargin / milliseconds(1));
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &done, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0)
      break;
    if (woke == WAIT_FAILED) {
      result = makeError(ErrorKind::Failed, "the wait failed");
      break;
    }
    MSG message;
    bool ending = false;
    while (!m_waits.back() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // For the program's own loop, which ends on it.
        PostQuitMessage(static_cast<int>(message.wParam));
        ending = true;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (ending) {
      result = makeError(ErrorKind::Failed, "the program is ending");
      break;
    }
  }
  if (precise != 0)
    timeKillEvent(precise);
  CloseHandle(done);
  m_waits.pop_back();
  return result;
}

void Win32Elements::wake() {
  // The wait sees it once the message that woke it has been dispatched.
  if (!m_waits.empty())
    m_waits.back() = true;
}

Status Win32Elements::setDescription(ElementId label, std::string_view description) {
  if (std::find(m_labels.begin(), m_labels.end(), label) == m_labels.end())
    return makeError(ErrorKind::Failed, "no label " + std::string(roleName(label)));
  m_descriptions[label] = std::string(description);
  return {};
}

std::string_view Win32Elements::description(ElementId label) const {
  auto it = m_descriptions.find(label);
  return it == m_descriptions.end() ? std::string_view() : std::string_view(it->second);
}

} // namespace xiaoshi::win32
