// The window's paint and mouse events, and its cursor.
#include "backends/qt/form_widget.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QTransform>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <utility>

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

// A label's box goes to the display whole while its image is well under a quarter of a local
// socket's default send buffer (208 KiB). A socket holding more than that quarter does not
// count as writable, so the next request would wait for the server to read the image: a
// second wake-up each second. The display line's box is 33 KB at scale 1, 132 KB at scale 2.
constexpr qsizetype WholeBoxBytes = 48 * 1024;

// The bounding rectangle of the pixels where two images of one size and format differ; empty
// where none do.
QRect differingPixels(const QImage& a, const QImage& b) {
  int top = -1;
  int bottom = -1;
  int left = a.width();
  int right = -1;
  const auto rowBytes = static_cast<std::size_t>(a.width()) * sizeof(QRgb);
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    if (std::memcmp(p, q, rowBytes) == 0)
      continue;
    if (top < 0)
      top = y;
    bottom = y;
    int l = 0;
    while (p[l] == q[l])
      ++l;
    int r = a.width() - 1;
    while (p[r] == q[r])
      --r;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (top < 0)
    return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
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
  if (spec != m_labels.end()) {
    const QRect part =
        changedPart(QRect(spec->box.x, spec->box.y, spec->box.width, spec->box.height));
    if (m_shownBoxValid)
      m_askedParts += part;
    update(part);
  } else {
    update();
  }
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

QRect FormWidget::changedPart(const QRect& box) {
  m_shownBoxValid = m_shownBoxValid && m_keptBox == box;
  const QWindow* window = windowHandle();
  if (!m_events || !isVisible() || !window || !window->isExposed()) {
    m_shownBoxValid = false;
    return box;
  }
  const qreal ratio = devicePixelRatio();
  // The box's first device pixel, and its size in device pixels.
  const QPoint origin(qFloor(box.x() * ratio), qFloor(box.y() * ratio));
  const QSize size(qCeil((box.x() + box.width()) * ratio) - origin.x(),
                   qCeil((box.y() + box.height()) * ratio) - origin.y());
  // A box that fits goes whole, as cheaply as it is drawn.
  if (qsizetype(size.width()) * size.height() * qsizetype(sizeof(QRgb)) <= WholeBoxBytes) {
    m_shownBoxValid = false;
    return box;
  }
  if (m_drawnBox.size() != size) {
    // Pixels the paint leaves alone (at the edges of a box that ends inside a device pixel)
    // stay the same from one drawing to the next.
    m_drawnBox = QImage(size, QImage::Format_RGB32);
    m_drawnBox.fill(Qt::black);
  }
  {
    // Drawn at the window's scale, moved by whole device pixels: the pixels the window's own
    // paint gives there.
    QPainter painter(&m_drawnBox);
    painter.setTransform(QTransform(ratio, 0, 0, ratio, -origin.x(), -origin.y()));
    PainterCanvas canvas(painter, m_resources, classicPalette(), box);
    m_events->paint(canvas, [this](ElementId label) { return m_elements.caption(label); });
  }
  const bool comparable = m_shownBoxValid && m_shownBox.size() == size && m_keptRatio == ratio;
  std::swap(m_shownBox, m_drawnBox);
  m_keptBox = box;
  m_keptRatio = ratio;
  m_shownBoxValid = true;
  if (!comparable)
    return box;
  const QRect changed = differingPixels(m_shownBox, m_drawnBox);
  if (changed.isEmpty())
    return {};
  // Whole logical pixels round the changed device pixels: Qt repaints every device pixel whose
  // middle lies in them.
  const int left = qFloor((origin.x() + changed.left()) / ratio);
  const int top = qFloor((origin.y() + changed.top()) / ratio);
  const int right = qCeil((origin.x() + changed.right() + 1) / ratio);
  const int bottom = qCeil((origin.y() + changed.bottom() + 1) / ratio);
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(box);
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

void FormWidget::setBusy(bool busy) {
  if (busy == m_busy)
    return;
  m_busy = busy;
  // At once, where the pointer is now: the wait may bring no move to show it on.
  updateCursor(pointerNow());
  // Told as Qt tells a change of state; its AT-SPI bridge passes no busy change on, so readers
  // there find the state when they ask for it.
  if (!QAccessible::isActive())
    return;
  QAccessible::State changed;
  changed.busy = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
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
  // The kept box holds what the window shows only while nothing else repaints it.
  if (m_shownBoxValid && event->region() != m_askedParts && event->region().intersects(m_keptBox))
    m_shownBoxValid = false;
  m_askedParts = QRegion();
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
  updateCursor(pointerNow());
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_events && button != 0)
    m_events->release(button, shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(pointerNow());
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

QPoint FormWidget::pointerNow() const {
  // Not the event's place: a handler the click ran may have waited while the pointer moved on.
  return mapFromGlobal(QCursor::pos());
}

void FormWidget::updateCursor(QPoint position) {
  // The arrow with the busy sign: the close button and a drag still work meanwhile.
  if (m_busy) {
    setCursor(Qt::BusyCursor);
    return;
  }
  if (!m_events)
    return;
  if (m_events->cursor({position.x(), position.y()}) == CursorKind::Hand)
    setCursor(m_resources.handCursor());
  else
    unsetCursor();
}

} // namespace xiaoshi::qt
