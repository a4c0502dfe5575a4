// The frameless window on Qt: painted by the core, its mouse events handed to the core.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

class QHelpEvent;

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/window_events.h"

namespace xiaoshi::qt {

class QtElements;
class Resources;

class FormWidget final : public QWidget {
public:
  // Of the form's title and client size, not yet shown.
  FormWidget(const FormSpec& form, const Resources& resources, const QtElements& elements);

  // Until set, the window paints nothing and takes no mouse or keys.
  void setEvents(WindowEvents* events) { m_events = events; }
  // Repaints what a new caption of the label changes: its box, or where the box's image is
  // large, the pixels in it that differ from what the window shows. A screen reader watching
  // the label is told when the core says the change is worth it.
  void repaintLabel(ElementId label);

  // What assistive technology reads: the elements in the tree, a label's caption now,
  // the element the keyboard is on.
  std::span<const AccessibleSpec> accessibleElements() const { return m_accessible; }
  std::string_view caption(ElementId label) const;
  // A label's description: what a screen reader reads as such, and its tip.
  std::string_view description(ElementId label) const;
  std::optional<ElementId> focusedElement() const;
  // Clicks the element once the event that asked is done, so a screen reader's
  // request is answered before the handler waits for the network or a box.
  void activateLater(ElementId element);
  // While busy the pointer over the whole window is the busy one, and assistive technology
  // is told the window is busy; the core decides when.
  void setBusy(bool busy);
  bool busy() const { return m_busy; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void updateCursor(QPoint position);
  // Where the pointer is over the window now.
  QPoint pointerNow() const;
  // Hands a key to the core; whether the window used it.
  bool handleKey(const QKeyEvent* event);
  // Repaints after the focus mark may have moved, and tells a screen reader.
  void focusMoved();
  // The part of a label's box its new caption changes: the box, or where its image is large,
  // where the box drawn now differs from the box as last drawn for this.
  QRect changedPart(const QRect& box);
  // Shows the description of the label under the pointer as its tip; whether one showed.
  bool showDescriptionTip(const QHelpEvent& event);

  const Resources& m_resources;
  const QtElements& m_elements;
  std::vector<LabelSpec> m_labels;
  std::vector<AccessibleSpec> m_accessible;
  WindowEvents* m_events = nullptr;
  bool m_busy = false;
  // Where a label's whole box is too large an image to send each second (at a large scale):
  // the box and the device pixel ratio it was drawn at; its pixels as the window shows them
  // (while valid); and the image the next caption is drawn into, which is compared with them.
  QRect m_keptBox;
  qreal m_keptRatio = 1;
  QImage m_shownBox;
  QImage m_drawnBox;
  bool m_shownBoxValid = false;
  // What was asked for as the changed parts since the last paint; a paint of the box for
  // anything else may leave pixels there that the kept box does not hold.
  QRegion m_askedParts;
};

} // namespace xiaoshi::qt
