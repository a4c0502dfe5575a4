// The window's elements on Qt: the captions and timer states, the timers as QTimers.
#pragma once

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "backends/host_support/host_support.h"

namespace xiaoshi::qt {

// The elements as the form creates them; every timer's ticks go to one handler.
class QtElements final : public HostElements {
public:
  explicit QtElements(const FormSpec& form);

  void onTick(std::function<void(ElementId timer)> handler) { m_onTick = std::move(handler); }

protected:
  Status applyTimer(std::size_t index, const Timer& timer) override;

private:
  // In the order of timers().
  std::vector<std::unique_ptr<QTimer>> m_qtTimers;
  std::function<void(ElementId)> m_onTick;
};

} // namespace xiaoshi::qt
