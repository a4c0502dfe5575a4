// The probes: the time alone, asked at instants that find the edge of the service's second,
// the clock timer aimed at that edge, and the display line's tip that says how sure it is.
#include <algorithm>
#include <chrono>
#include <string>

#include "clock/calendar.h"
#include "clock/regional_text.h"
#include "form/form_time.h"
#include "net/time_service.h"
#include "window/user_texts.h"

namespace xiaoshi {

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A tick this much before a probe's instant sends it: hosts tick to the millisecond.
constexpr nanoseconds ProbeLead = 2ms;
// A tick this much after its instant still sends the probe it was aimed for; a later one
// came from a busy loop, and the probe is planned anew.
constexpr nanoseconds LateTick = 50ms;
// How many of the probes' latenesses are kept.
constexpr std::size_t SendLatesKept = 8;
// No tick is aimed nearer than this.
constexpr nanoseconds ShortestAim = 1ms;
// A tick this much later than it was aimed for means the machine slept: the boot clock counts
// through a suspend, while the clock behind its rate may have run otherwise.
constexpr nanoseconds SuspendGap = 5s;

} // namespace

double FormTime::draw() {
  if (!m_random)
    m_random.emplace(std::random_device{}());
  return std::uniform_real_distribution<double>(0, 1)(*m_random);
}

void FormTime::beginProbing() {
  // Only a time of day can be placed against the service's answers.
  if (!m_clock.running() || !m_clock.anchor().secondOfDay) {
    endProbing();
    return;
  }
  if (m_probes.active())
    m_probes.restart();
  else
    m_probes.begin(m_services.elapsed.now());
}

void FormTime::endProbing() {
  m_probes.end();
  m_probe.reset();
  m_probes.abandoned();
}

void FormTime::probeIfDue(nanoseconds now) {
  if (!m_clock.running() || m_clickProbing)
    return;
  if (m_probes.timedOut(now)) {
    // A service that takes this long is failing: the request goes, its answer with it.
    m_probe.reset();
    m_probes.failed(now, draw());
  }
  // A host's tick comes a little after the instant it was aimed at (whole milliseconds, its
  // loop's wake-up): planned from now, the probe it was aimed for would be the same straddle a
  // second on, which the next tick misses the same way. It goes now, a little late; its answer
  // is placed by when it was really sent.
  nanoseconds from = now;
  if (m_tickDue && *m_tickDue < now && now - *m_tickDue <= LateTick)
    from = *m_tickDue;
  const auto plan = m_probes.next(m_clock.estimate(), from);
  if (plan && plan->sendAt <= now + ProbeLead)
    (void)sendProbe(now, *plan, m_tickDue.value_or(now));
}

nanoseconds FormTime::sendLead() const {
  if (m_sendLate.empty())
    return nanoseconds::zero();
  return *std::min_element(m_sendLate.begin(), m_sendLate.end());
}

bool FormTime::sendProbe(nanoseconds now, const Straddle& plan, nanoseconds aimedAt) {
  auto started =
      startTimeRequest(m_services.http, m_services.codec,
                       [this](Result<TimedText> answer) { probeAnswered(std::move(answer)); });
  if (!started) {
    // A backend without requests that do not wait never gets one: the program is as before.
    if (started.error().kind == ErrorKind::Unavailable)
      m_probes.unavailable();
    else
      m_probes.failed(now, draw());
    return false;
  }
  m_probe = started.releaseValue();
  m_probeAimedAt = aimedAt;
  m_probes.sent(now, plan);
  return true;
}

void FormTime::probeAnswered(Result<TimedText> answer) {
  // The request is done with; it goes at the next tick, not inside its own callback.
  m_spentProbe = std::move(m_probe);
  if (m_clickProbing) {
    m_clickAnswer = std::move(answer);
    m_services.elements.wake();
    return;
  }
  (void)takeProbe(std::move(answer));
  const nanoseconds now = m_services.elapsed.now();
  // The edge may have moved: the tick goes where the second now turns.
  (void)aimClockTimer(now);
  (void)showAccuracy(now);
}

bool FormTime::takeProbe(Result<TimedText> answer) {
  const nanoseconds now = m_services.elapsed.now();
  // The clock stopped while the probe was out: there is nothing to place it against.
  if (!m_clock.running() || !m_probes.active()) {
    m_probes.abandoned();
    return false;
  }
  if (!answer) {
    m_probes.failed(now, draw());
    return false;
  }
  const RequestTimes times = answer->times;
  // Read as start-up reads a time, and only where it names its second (hours and minutes
  // alone place nothing): no malformed answer is ever used.
  std::optional<TimeOfDay> time;
  if (std::count(answer->text.begin(), answer->text.end(), ':') == 2) {
    std::optional<ClockFields> fields = RunningClock::fieldsOf(answer->text);
    time = fields ? timeOfDay(*fields) : std::nullopt;
    if (!time) {
      fields = RunningClock::fieldsOf(readTimeOfDay(answer->text));
      time = fields ? timeOfDay(*fields) : std::nullopt;
    }
  }
  const auto second = time ? m_clock.secondsFromAnchor(*time, now) : std::nullopt;
  if (!second) {
    m_probes.failed(now, draw());
    return false;
  }
  m_probes.exchanged(times);
  // The next probes are aimed earlier by how late this one went out; a late one of a busy
  // loop does not count.
  if (const nanoseconds late = times.sent - m_probeAimedAt;
      late >= nanoseconds::zero() && late <= LateTick) {
    m_sendLate.push_back(late);
    if (m_sendLate.size() > SendLatesKept)
      m_sendLate.pop_front();
  }
  // The day the answer's second falls on, from the one the display shows now.
  const std::int64_t days =
      m_clock.dayOfSecond(*second) - m_clock.dayOfSecond(m_clock.secondsCounted());
  const ServiceEstimate::Fit fit = m_clock.take(*second, times);
  if (fit == ServiceEstimate::Fit::Anchored) {
    // The service stepped: its answer is the new anchor, as a calibration's would be.
    std::string date = NetDate;
    if (const auto shown = readDate(NetDate)) {
      if (const auto moved = movedByDays(shown->first, days))
        date = writeDate(shown->second, *moved);
    }
    const std::optional<DateTime> day = dayOfText(date);
    if (m_clock.seed(answer->text, times, day) ||
        m_clock.seed(readTimeOfDay(answer->text), times, day))
      NetDate = date;
    (void)showDisplayLine();
  }
  if (fit != ServiceEstimate::Fit::Agreed)
    m_probes.restart();
  m_probes.answered(m_clock.estimate(), now, fit == ServiceEstimate::Fit::Anchored ? 0 : *second);
  answeredAt(times);
  return true;
}

Status FormTime::refindEdge() {
  if (!m_clock.running() || !m_probes.active() ||
      !m_probes.wide(m_clock.estimate(), m_services.elapsed.now()))
    return {};
  // Exchanges wider than a plain write's span: no probe brings the span within it, each would
  // keep the click waiting an exchange long for less than a second, and the slow-service rule
  // decides all the same.
  if (m_probes.floor() > MostSpan)
    return {};
  // The click's probes go one at a time: one the background has out is given up.
  if (m_probe) {
    m_probe.reset();
    m_probes.abandoned();
  }
  struct ClickProbing {
    explicit ClickProbing(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ClickProbing() { m_flag = false; }
    ClickProbing(const ClickProbing&) = delete;
    ClickProbing& operator=(const ClickProbing&) = delete;
    bool& m_flag;
  } probing(m_clickProbing);
  Elements& elements = m_services.elements;
  for (int sent = 0; sent < ProbeSchedule::ClickProbes; ++sent) {
    nanoseconds now = m_services.elapsed.now();
    if (!m_clock.running() || !m_probes.wide(m_clock.estimate(), now))
      break;
    Straddle plan = m_probes.forClick(m_clock.estimate(), now);
    // Whether the backend makes such requests at all is known only from a first one: that
    // one goes at once, so a click never waits for a probe that cannot be made.
    if (!m_probes.tried())
      plan.sendAt = now;
    // The window answers while the click waits for the instant, and for the answer.
    const nanoseconds aimedAt = std::min(plan.sendAt, std::max(now, plan.sendAt - sendLead()));
    while (now < aimedAt) {
      XIAOSHI_TRY(elements.wait(aimedAt - now));
      now = m_services.elapsed.now();
    }
    if (!m_clock.running())
      break;
    m_clickAnswer.reset();
    if (!sendProbe(now, plan, aimedAt))
      break;
    const nanoseconds givenUp = m_probes.givenUpAt();
    while (!m_clickAnswer && now < givenUp) {
      XIAOSHI_TRY(elements.wait(givenUp - now));
      now = m_services.elapsed.now();
    }
    if (!m_clickAnswer) {
      m_probe.reset();
      m_probes.failed(now, draw());
      break;
    }
    Result<TimedText> answer = std::move(*m_clickAnswer);
    m_clickAnswer.reset();
    if (!takeProbe(std::move(answer)))
      break;
    (void)aimClockTimer(m_services.elapsed.now());
  }
  return showAccuracy(m_services.elapsed.now());
}

Status FormTime::aimClockTimer(nanoseconds now) {
  if (!m_clock.running())
    return {};
  const ServiceEstimate& estimate = m_clock.estimate();
  // The next second to show, after the one shown: where the fields are behind the estimate
  // (aimed from an answer, before the tick that counts) it is due at once.
  nanoseconds at = estimate.startOf(m_clock.secondsCounted() + 1);
  if (!m_clickProbing) {
    if (const auto plan = m_probes.next(estimate, now))
      at = std::min(at, std::max(now, plan->sendAt - sendLead()));
    if (m_probes.inFlight())
      at = std::min(at, m_probes.givenUpAt());
  }
  const nanoseconds delay = std::max(at - now, ShortestAim);
  m_tickDue = now + delay;
  return m_services.elements.aimTimer(ElementId::ClockTimer, delay);
}

void FormTime::noticeSuspend(nanoseconds now) {
  if (!m_tickDue || now - *m_tickDue < SuspendGap)
    return;
  m_clock.forgetRate();
  if (m_probes.active())
    m_probes.restart();
}

void FormTime::answeredAt(const RequestTimes& answer) {
  m_lastAnswer = answer.answered;
}

Status FormTime::showAccuracy(nanoseconds now) {
  std::string tip(texts::NoAnswerTip);
  if (m_clock.running()) {
    std::string answered;
    if (m_lastAnswer && m_clock.anchor().secondOfDay) {
      const std::int64_t second =
          *m_clock.anchor().secondOfDay + m_clock.estimate().secondsSinceAnchor(*m_lastAnswer);
      const std::int64_t ofDay = (second % 86400 + 86400) % 86400;
      answered = timeOfDayText({static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                                static_cast<int>(ofDay % 60)});
    }
    tip = texts::accuracyTip(m_clock.estimate().widthAt(now) / 2, answered);
  }
  if (tip == m_shownTip)
    return {};
  XIAOSHI_TRY(m_services.elements.setDescription(ElementId::DisplayLine, tip));
  m_shownTip = std::move(tip);
  return {};
}

} // namespace xiaoshi
