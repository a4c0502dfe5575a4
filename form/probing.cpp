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
// No tick is aimed nearer than this.
constexpr nanoseconds ShortestAim = 1ms;
// The most of a tick's lateness a probe's tick is aimed early for: more is the load's, not the
// timer's.
constexpr nanoseconds MostTickLate = 50ms;
// A tick this much later than it was aimed for means the machine slept: the boot clock counts
// through a suspend, while the clock behind its rate may have run otherwise.
constexpr nanoseconds SuspendGap = 5s;

// Whole days from `second`, rounded down.
std::int64_t dayOfSecond(std::int64_t second) {
  return std::chrono::floor<std::chrono::days>(std::chrono::seconds(second)).count();
}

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
  // A real host's tick comes a little after its instant (a millisecond or two, more under
  // load): the next probe's tick is aimed that much early, and the probe it was aimed for
  // still goes while it reads well inside the span, rather than the plan moving on to the
  // next second's, and the next tick's, for ever.
  if (m_tickDue)
    m_tickLate = std::clamp(now - *m_tickDue, nanoseconds::zero(), MostTickLate);
  nanoseconds from = now;
  if (m_probeDue && *m_probeDue <= now && now - *m_probeDue <= m_clock.estimate().widthAt(now) / 4)
    from = *m_probeDue;
  const auto plan = m_probes.next(m_clock.estimate(), from);
  if (plan && plan->sendAt <= now + ProbeLead)
    (void)sendProbe(now, *plan);
}

bool FormTime::sendProbe(nanoseconds now, const Straddle& plan) {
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
  // The day the answer's second falls on, from the one the display shows now.
  const std::int64_t sinceMidnight = *m_clock.anchor().secondOfDay;
  const std::int64_t days =
      dayOfSecond(sinceMidnight + *second) - dayOfSecond(sinceMidnight + m_clock.secondsCounted());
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
    while (now < plan.sendAt) {
      XIAOSHI_TRY(elements.wait(plan.sendAt - now));
      now = m_services.elapsed.now();
    }
    if (!m_clock.running())
      break;
    m_clickAnswer.reset();
    if (!sendProbe(now, plan))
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
  const nanoseconds turn = estimate.startOf(m_clock.secondsCounted() + 1);
  nanoseconds at = turn;
  m_probeDue.reset();
  if (!m_clickProbing) {
    if (const auto plan = m_probes.next(estimate, now); plan && plan->sendAt <= at) {
      at = plan->sendAt;
      m_probeDue = at;
    }
    if (m_probes.inFlight())
      at = std::min(at, m_probes.givenUpAt());
  }
  // Early by the host's lateness for a probe alone: the line's turn keeps its instant.
  const nanoseconds early = m_probeDue && at < turn ? m_tickLate : nanoseconds::zero();
  const nanoseconds delay = std::max(at - early - now, ShortestAim);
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
