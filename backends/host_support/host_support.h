// The rules every GUI host follows alike: pixels from twips, font cells, outlines,
// the pictures, and the elements' captions and timer states.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/elements.h"
#include "platform/window_events.h"

namespace xiaoshi {

// A window edge in twips as whole pixels, to nearest; Overflow far off any screen.
Result<int> twipsToPixels(float twips);

// The pixel height of a font's em at 96 pixels per inch, whatever the screen says.
int emPixels(const FontSpec& font);

// How far below a line's top its baseline lies: where the em cell's ascent
// ends, so the glyphs keep to their line even when the face's own ascent and
// descent exceed one em.
int baselineOffset(int ascent, int descent, int em);

// The four 1-pixel edges of a rectangle's outline: top, bottom, left, right.
std::array<PixelRect, 4> outlineEdges(const PixelRect& rect);

// The pictures the window is painted with, loaded once at start-up.
inline constexpr std::array<ResourceId, 5> WindowPictures = {
    ResourceId::WindowPicture, ResourceId::StripPicture, ResourceId::MinimisePicture,
    ResourceId::ClosePicture, ResourceId::CalibratePicture};

// The elements as a host creates them from the form: each label with its
// caption and each timer with its state. A host adds only its own timers and
// its repaint.
class HostElements : public Elements {
public:
  explicit HostElements(const FormSpec& form);

  Status setCaption(ElementId label, std::string_view caption) override;
  Status setTimerEnabled(ElementId timer, bool enabled) override;

  // A label's caption now; empty for an element that is no label.
  std::string_view caption(ElementId label) const;
  bool timerEnabled(ElementId timer) const;
  // Called with the label whose caption changed.
  void onCaptionChanged(std::function<void(ElementId label)> handler) {
    m_onCaption = std::move(handler);
  }

protected:
  struct Timer {
    ElementId id;
    int intervalMs = 0;
    bool enabled = false;
  };
  // Starts or stops the host's timer number `index` to match its new state.
  virtual Status applyTimer(std::size_t index, const Timer& timer) = 0;
  const std::vector<Timer>& timers() const { return m_timers; }

private:
  struct Label {
    ElementId id;
    std::string caption;
  };
  std::vector<Label> m_labels;
  std::vector<Timer> m_timers;
  std::function<void(ElementId)> m_onCaption;
};

} // namespace xiaoshi
