// The window's paint and mouse events, and its cursor.
#include "backends/qt/form_widget.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "backends/host_support/host_support.h"
#include "backends/qt/accessible.h"
#include "backends/qt/canvas.h"
#include "backends/qt/classic_palette.h"
#include "backends/qt/elements.h"
#include "backends/qt/resources.h"
#include "backends/qt/text.h"

namespace xiaoshi::qt {

namespace {

int buttonOf(Qt::MouseButton button) {
  switch (button) {
  case Qt::LeftButton:
    return LeftButton;
  case Qt::RightButton:
    return RightButton;
  case Qt::MiddleButton:
    return MiddleButton;
  default:
    return 0;
  }
}

int buttonsOf(Qt::MouseButtons buttons) {
  int result = 0;
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    if (buttons & b)
      result |= buttonOf(b);
  }
  return result;
}

// Shift 1, Ctrl 2, Alt 4, as the handlers are given them.
int shiftOf(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

// The keys the window answers; none for the rest.
std::optional<Key> keyOf(int key) {
  switch (key) {
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return Key::Tab;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return Key::Enter;
  case Qt::Key_Space:
    return Key::Space;
  case Qt::Key_Escape:
    return Key::Escape;
  default:
    return std::nullopt;
  }
}

PixelPoint pixelOf(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

} // namespace

FormWidget::FormWidget(const FormSpec& form, const Resources& resources, const QtElements& elements)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_resources(resources),
      m_elements(elements), m_labels(form.labels.begin(), form.labels.end()),
      m_accessible(form.accessible.begin(), form.accessible.end()) {
  installAccessibleFactory();
  setFixedSize(form.width, form.height);
  // The window itself holds the keyboard; Tab moves among its drawn elements.
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(toQString(form.title));
  setWindowIcon(resources.clockIcon());
  setMouseTracking(true);
  // The window picture covers every pixel, so nothing need be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormWidget::repaintLabel(ElementId label) {
  // The paint draws every element, clipped to what is repainted, so the box's pixels
  // come out as a whole repaint would leave them; the rest need not be drawn or sent.
  const auto spec = std::find_if(m_labels.begin(), m_labels.end(), [&](const LabelSpec& l) {
    return l.label == label && !l.box.empty();
  });
  if (spec != m_labels.end())
    update(spec->box.x, spec->box.y, spec->box.width, spec->box.height);
  else
    update();
  // Asked on every change, so the core can count the clock's seconds.
  if (!m_events || !m_events->tellCaptionChange(label) || !QAccessible::isActive())
    return;
  if (auto* form = dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    if (QAccessibleInterface* child = form->childFor(label)) {
      QAccessibleEvent changed(child, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&changed);
    }
  }
}

std::string_view FormWidget::caption(ElementId label) const {
  return m_elements.caption(label);
}

std::string_view FormWidget::description(ElementId label) const {
  return m_elements.description(label);
}

bool FormWidget::showDescriptionTip(const QHelpEvent& event) {
  for (const LabelSpec& label : m_labels) {
    const QRect box(label.box.x, label.box.y, label.box.width, label.box.height);
    const std::string_view text = m_elements.description(label.label);
    if (text.empty() || !box.contains(event.pos()))
      continue;
    // The tip goes once the pointer leaves the box.
    QToolTip::showText(event.globalPos(), toQString(text), this, box);
    return true;
  }
  return false;
}

std::optional<ElementId> FormWidget::focusedElement() const {
  return m_events ? m_events->focusedElement() : std::nullopt;
}

void FormWidget::activateLater(ElementId element) {
  QMetaObject::invokeMethod(
      this,
      [this, element] {
        if (m_events)
          m_events->activate(element);
      },
      Qt::QueuedConnection);
}

bool FormWidget::event(QEvent* event) {
  // A tip with no text of its own is the label's description, which this window holds.
  if (event->type() == QEvent::ToolTip) {
    if (!showDescriptionTip(*static_cast<QHelpEvent*>(event))) {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  // Tab and Shift+Tab are the window's own, not a move to another widget.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && handleKey(key)) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  if (handleKey(event))
    event->accept();
  else
    QWidget::keyPressEvent(event);
}

bool FormWidget::handleKey(const QKeyEvent* event) {
  const auto key = keyOf(event->key());
  // A held key clicks once.
  if (!m_events || !key || event->isAutoRepeat())
    return key.has_value() && m_events != nullptr;
  const int shift = shiftOf(event->modifiers()) | (event->key() == Qt::Key_Backtab ? 1 : 0);
  const auto before = m_events->focusedElement();
  const bool used = m_events->key(*key, shift);
  if (m_events->focusedElement() != before)
    focusMoved();
  return used;
}

void FormWidget::focusMoved() {
  update();
  if (!QAccessible::isActive() || !hasFocus() || !m_events)
    return;
  const auto focused = m_events->focusedElement();
  auto* form = dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(this));
  if (!form || !focused)
    return;
  if (QAccessibleInterface* child = form->childFor(*focused)) {
    QAccessibleEvent moved(child, QAccessible::Focus);
    QAccessible::updateAccessibility(&moved);
  }
}

void FormWidget::focusInEvent(QFocusEvent* event) {
  if (m_events)
    m_events->keyboardFocus(true);
  QWidget::focusInEvent(event);
  focusMoved();
}

void FormWidget::focusOutEvent(QFocusEvent* event) {
  if (m_events)
    m_events->keyboardFocus(false);
  QWidget::focusOutEvent(event);
  update();
}

void FormWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown at start-up or restored from the tray: the keyboard comes with it.
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void FormWidget::paintEvent(QPaintEvent* event) {
  if (!m_events)
    return;
  QPainter painter(this);
  // Not the desktop's palette: the window's pictures are the same on every scheme. Qt clips
  // the painting to what is repainted; the core also leaves out what lies outside.
  PainterCanvas canvas(painter, m_resources, classicPalette(), event->rect());
  m_events->paint(canvas, [this](ElementId label) { return m_elements.caption(label); });
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_events && button != 0) {
    m_events->syncHeldButtons(buttonsOf(event->buttons()) & ~button);
    m_events->press(button, shiftOf(event->modifiers()), pixelOf(event));
  }
  updateCursor(event->position().toPoint());
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_events && button != 0)
    m_events->release(button, shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(event->position().toPoint());
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  if (m_events)
    m_events->move(buttonsOf(event->buttons()), shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(event->position().toPoint());
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // Closed from outside (the window manager): the program ends, as with the close button.
  event->accept();
  QCoreApplication::quit();
}

void FormWidget::updateCursor(QPoint position) {
  if (!m_events)
    return;
  if (m_events->cursor({position.x(), position.y()}) == CursorKind::Hand)
    setCursor(m_resources.handCursor());
  else
    unsetCursor();
}

} // namespace xiaoshi::qt
