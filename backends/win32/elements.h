// The window's elements on Win32: the captions and timer states, the timers as WM_TIMER timers.
#pragma once

#include "backends/win32/windows_headers.h"

#include <optional>

#include "backends/host_support/host_support.h"

namespace xiaoshi::win32 {

// The elements as the form creates them. Each timer is a WM_TIMER timer of the
// window, numbered by its place in the form's list of timers.
class Win32Elements final : public HostElements {
public:
  explicit Win32Elements(const FormSpec& form) : HostElements(form) {}

  // The timer a WM_TIMER number belongs to; none for a number that is not ours.
  std::optional<ElementId> timerFor(UINT_PTR id) const;

  // Timers switched on before the window exists start once it does.
  void attach(HWND window);

protected:
  Status applyTimer(std::size_t index, const Timer& timer) override;

private:
  HWND m_window = nullptr;
};

} // namespace xiaoshi::win32
