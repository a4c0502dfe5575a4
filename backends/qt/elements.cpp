// The form's timers as QTimers.
#include "backends/qt/elements.h"

namespace xiaoshi::qt {

QtElements::QtElements(const FormSpec& form) : HostElements(form) {
  for (std::size_t index = 0; index < timers().size(); ++index) {
    const Timer& spec = timers()[index];
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(spec.intervalMs);
    // The drag timer ticks as often as the platform allows.
    timer->setTimerType(spec.intervalMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id = spec.id] {
      if (m_onTick)
        m_onTick(id);
    });
    if (spec.enabled)
      timer->start();
    m_qtTimers.push_back(std::move(timer));
  }
}

Status QtElements::applyTimer(std::size_t index, const Timer& timer) {
  QTimer& qtTimer = *m_qtTimers.at(index);
  if (timer.enabled)
    qtTimer.start();
  else
    qtTimer.stop();
  return {};
}

} // namespace xiaoshi::qt
