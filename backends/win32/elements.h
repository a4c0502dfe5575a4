// The window's elements on Win32: the captions, descriptions and timer states, the timers as
// WM_TIMER timers, an aimed tick through the multimedia timer, and a wait that pumps messages.
#pragma once

#include "backends/win32/windows_headers.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/host_support/host_support.h"

namespace xiaoshi::win32 {

// Posted to the window from the multimedia timer's thread: an aimed tick is due. Its wParam
// is the multimedia timer's number.
inline constexpr UINT AimedTickMessage = WM_APP + 2;

// The elements as the form creates them. Each timer is a WM_TIMER timer of the window,
// numbered by its place in the form's list of timers. An aimed tick waits coarsely on a
// WM_TIMER of its own until shortly before its instant, then on a one-shot multimedia timer
// of a millisecond's resolution, which posts AimedTickMessage: the system's timer runs at a
// millisecond only for those last few tens of milliseconds.
class Win32Elements final : public HostElements {
public:
  explicit Win32Elements(const FormSpec& form);
  ~Win32Elements() override;
  Win32Elements(const Win32Elements&) = delete;
  Win32Elements& operator=(const Win32Elements&) = delete;

  // The timer a WM_TIMER number belongs to; none for a number that is not ours.
  std::optional<ElementId> timerFor(UINT_PTR id) const;
  // A WM_TIMER the window got: the tick it delivers, if any. The coarse wait of an aimed tick
  // ends there, and delivers none yet.
  std::optional<ElementId> timerMessage(UINT_PTR id);
  // An AimedTickMessage the window got: the tick it delivers, none for one overtaken by a
  // later aim or a switch.
  std::optional<ElementId> aimedTick(WPARAM id);

  // Timers switched on before the window exists start once it does.
  void attach(HWND window);

  Status setDescription(ElementId label, std::string_view description) override;
  Status aimTimer(ElementId timer, std::chrono::nanoseconds delay) override;
  // Dispatches the thread's messages meanwhile, as a request's wait does.
  Result<bool> wait(std::chrono::nanoseconds longest) override;
  void wake() override;

  // A label's description now; empty when it has none.
  std::string_view description(ElementId label) const;

protected:
  Status applyTimer(std::size_t index, const Timer& timer) override;

private:
  struct Aim {
    // When the tick is due, on the performance counter.
    LONGLONG due = 0;
    // The multimedia timer's number once the precise stage runs; 0 before.
    UINT precise = 0;
    bool pending = false;
  };
  // The aim of timer number `index` given up, its timers killed.
  void cancelAim(std::size_t index);
  // The last stretch of an aimed tick, on the multimedia timer.
  void startPrecise(std::size_t index);
  static void CALLBACK preciseDue(UINT id, UINT, DWORD_PTR self, DWORD_PTR, DWORD_PTR);

  HWND m_window = nullptr;
  std::vector<Aim> m_aims;
  std::vector<ElementId> m_labels;
  std::map<ElementId, std::string> m_descriptions;
  // The waits running, innermost last: whether each was woken.
  std::vector<bool> m_waits;
};

} // namespace xiaoshi::win32
