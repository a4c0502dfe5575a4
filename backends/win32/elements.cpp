// The form's timers as WM_TIMER timers of the window.
#include "backends/win32/elements.h"

namespace xiaoshi::win32 {

namespace {

// Timer numbers start at 1: the place in the list, plus one.
UINT_PTR timerNumber(std::size_t index) {
  return static_cast<UINT_PTR>(index) + 1;
}

} // namespace

std::optional<ElementId> Win32Elements::timerFor(UINT_PTR id) const {
  if (id == 0 || id > timers().size())
    return std::nullopt;
  return timers()[id - 1].id;
}

void Win32Elements::attach(HWND window) {
  m_window = window;
  for (std::size_t index = 0; index < timers().size(); ++index) {
    if (timers()[index].enabled)
      (void)applyTimer(index, timers()[index]);
  }
}

Status Win32Elements::applyTimer(std::size_t index, const Timer& timer) {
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

} // namespace xiaoshi::win32
