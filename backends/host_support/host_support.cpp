// The rules every GUI host follows alike.
#include "backends/host_support/host_support.h"

#include <cmath>

#include "platform/window.h"

namespace xiaoshi {

// Turns form measures into whole pixels and keeps the labels' captions and the timers' states for
// a host. The form's specs are copied once into two lists, which later calls search by id. A timer
// change is passed on to the host's applyTimer, a caption change to the handler, if one is set.
Result<int> twipsToPixels(float twips) {
  const double pixels = std::nearbyint(static_cast<double>(twips) / TwipsPerPixel);
  // Checked before the cast, since casting NaN or a value beyond int is undefined.
  if (!std::isfinite(pixels) || std::abs(pixels) > 1e6)
    return makeError(ErrorKind::Overflow, "window position out of range");
  return static_cast<int>(pixels);
}

int emPixels(const FontSpec& font) {
  return static_cast<int>(std::lround(font.points * 96.0 / 72.0));
}

// Splits the em in the proportion of ascent to descent, rounded by adding half the total: 9, 3 and
// em 10 give (90 + 6) / 12 = 8. A total of zero or less gives the whole em.
int baselineOffset(int ascent, int descent, int em) {
  const int total = ascent + descent;
  return total > 0 ? (ascent * em + total / 2) / total : em;
}

std::array<PixelRect, 4> outlineEdges(const PixelRect& rect) {
  return {PixelRect{rect.x, rect.y, rect.width, 1},
          PixelRect{rect.x, rect.bottom() - 1, rect.width, 1},
          PixelRect{rect.x, rect.y, 1, rect.height},
          PixelRect{rect.right() - 1, rect.y, 1, rect.height}};
}

HostElements::HostElements(const FormSpec& form) {
  for (const LabelSpec& label : form.labels)
    m_labels.push_back({label.label, std::string(label.caption)});
  for (const TimerSpec& timer : form.timers)
    m_timers.push_back({timer.timer, timer.intervalMs, timer.enabled});
}

Status HostElements::setCaption(ElementId label, std::string_view caption) {
  for (Label& entry : m_labels) {
    if (entry.id == label) {
      entry.caption = caption;
      if (m_onCaption)
        m_onCaption(label);
      return {};
    }
  }
  return makeError(ErrorKind::Failed, "no label " + std::string(roleName(label)));
}

Status HostElements::setTimerEnabled(ElementId timer, bool enabled) {
  for (std::size_t index = 0; index < m_timers.size(); ++index) {
    Timer& entry = m_timers[index];
    if (entry.id != timer)
      continue;
    // Switching on a running timer leaves its rhythm alone.
    if (entry.enabled == enabled)
      return {};
    entry.enabled = enabled;
    // The index is the timer's place in the form, so a host can keep its own timers in that order.
    return applyTimer(index, entry);
  }
  return makeError(ErrorKind::Failed, "no timer " + std::string(roleName(timer)));
}

std::string_view HostElements::caption(ElementId label) const {
  for (const Label& entry : m_labels) {
    if (entry.id == label)
      return entry.caption;
  }
  return {};
}

bool HostElements::timerEnabled(ElementId timer) const {
  for (const Timer& entry : m_timers) {
    if (entry.id == timer)
      return entry.enabled;
  }
  return false;
}

} // namespace xiaoshi
