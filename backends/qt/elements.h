// The window's elements on Qt: the captions, descriptions and timer states, the timers as
// QTimers, and a wait in an event loop of its own.
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/host_support/host_support.h"

class QEventLoop;

namespace xiaoshi::qt {

// The elements as the form creates them; every timer's ticks go to one handler.
class QtElements final : public HostElements {
public:
  explicit QtElements(const FormSpec& form);

  void onTick(std::function<void(ElementId timer)> handler) { m_onTick = std::move(handler); }

  Status setDescription(ElementId label, std::string_view description) override;
  // A single shot of a precise timer, after which the timer keeps its interval again.
  Status aimTimer(ElementId timer, std::chrono::nanoseconds delay) override;
  // A local event loop, as a request's wait: the window paints, ticks and answers meanwhile.
  Result<bool> wait(std::chrono::nanoseconds longest) override;
  void wake() override;

  // A label's description now; empty when it has none.
  std::string_view description(ElementId label) const;

protected:
  Status applyTimer(std::size_t index, const Timer& timer) override;

private:
  // The timer number `index` back on its interval, from now.
  void resumeInterval(std::size_t index);

  // In the order of timers().
  std::vector<std::unique_ptr<QTimer>> m_qtTimers;
  // Whether each is aimed: its next timeout is the aimed tick.
  std::vector<bool> m_aimed;
  std::function<void(ElementId)> m_onTick;
  std::vector<ElementId> m_labels;
  std::map<ElementId, std::string> m_descriptions;
  // The waits running, innermost last.
  struct Waiting {
    QEventLoop* loop;
    bool woken;
  };
  std::vector<Waiting> m_waits;
};

} // namespace xiaoshi::qt
