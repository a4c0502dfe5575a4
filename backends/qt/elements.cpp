// The form's timers as QTimers, the labels' descriptions, and the core's waits.
#include "backends/qt/elements.h"

#include <QEventLoop>

#include <algorithm>

namespace xiaoshi::qt {

namespace {

// Whole milliseconds, rounded up: a tick never comes before its instant.
std::chrono::milliseconds roundedUp(std::chrono::nanoseconds delay) {
  return std::max(std::chrono::milliseconds::zero(),
                  std::chrono::ceil<std::chrono::milliseconds>(delay));
}

// The drag timer ticks as often as the platform allows.
Qt::TimerType typeFor(int intervalMs) {
  return intervalMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer;
}

} // namespace

QtElements::QtElements(const FormSpec& form) : HostElements(form) {
  for (const LabelSpec& label : form.labels)
    m_labels.push_back(label.label);
  for (std::size_t index = 0; index < timers().size(); ++index) {
    const Timer& spec = timers()[index];
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(spec.intervalMs);
    timer->setTimerType(typeFor(spec.intervalMs));
    QObject::connect(timer.get(), &QTimer::timeout, [this, index, id = spec.id] {
      if (m_aimed[index])
        resumeInterval(index);
      if (m_onTick)
        m_onTick(id);
    });
    if (spec.enabled)
      timer->start();
    m_qtTimers.push_back(std::move(timer));
    m_aimed.push_back(false);
  }
}

Status QtElements::applyTimer(std::size_t index, const Timer& timer) {
  QTimer& qtTimer = *m_qtTimers.at(index);
  m_aimed[index] = false;
  if (timer.enabled)
    resumeInterval(index);
  else
    qtTimer.stop();
  return {};
}

void QtElements::resumeInterval(std::size_t index) {
  QTimer& qtTimer = *m_qtTimers[index];
  m_aimed[index] = false;
  qtTimer.setTimerType(typeFor(timers()[index].intervalMs));
  qtTimer.start(timers()[index].intervalMs);
}

Status QtElements::aimTimer(ElementId timer, std::chrono::nanoseconds delay) {
  for (std::size_t index = 0; index < timers().size(); ++index) {
    if (timers()[index].id != timer)
      continue;
    XIAOSHI_TRY(setTimerEnabled(timer, true));
    QTimer& qtTimer = *m_qtTimers[index];
    // A precise timer keeps to the millisecond; a coarse one may be off by 5 % of its interval.
    qtTimer.setTimerType(Qt::PreciseTimer);
    qtTimer.start(roundedUp(delay));
    m_aimed[index] = true;
    return {};
  }
  return makeError(ErrorKind::Failed, "no timer " + std::string(roleName(timer)));
}

Result<bool> QtElements::wait(std::chrono::nanoseconds longest) {
  QEventLoop loop;
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
  m_waits.push_back({&loop, false});
  end.start(roundedUp(longest));
  loop.exec();
  const bool woken = m_waits.back().woken;
  m_waits.pop_back();
  return woken;
}

void QtElements::wake() {
  if (m_waits.empty())
    return;
  // The loop ends once the event that woke it returns to it.
  m_waits.back().woken = true;
  m_waits.back().loop->quit();
}

Status QtElements::setDescription(ElementId label, std::string_view description) {
  if (std::find(m_labels.begin(), m_labels.end(), label) == m_labels.end())
    return makeError(ErrorKind::Failed, "no label " + std::string(roleName(label)));
  m_descriptions[label] = std::string(description);
  return {};
}

std::string_view QtElements::description(ElementId label) const {
  auto it = m_descriptions.find(label);
  return it == m_descriptions.end() ? std::string_view() : std::string_view(it->second);
}

} // namespace xiaoshi::qt
