// The Qt runtime: elements, the window, boxes, the pointer, the tray icon and the process.
#include "platform/qt/qt_services.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <cstdlib>

#include "window/event_router.h"
#include "window/form_time.h"
#include "window/layout.h"
#include "window/paint.h"

namespace xiaoshi::qt {

namespace {

// Runs the program's window, timers, message boxes, pointer, tray icon and process end on Qt.
// Mouse events reach FormWidget, are translated into the program's own button and shift values,
// and go to the router, which also decides the cursor; until a router is set they are not passed
// on. Timer ticks, caption changes and tray activations leave through callbacks that are skipped
// while unset. Painting reads captions back from QtElements at the moment of drawing, so a changed
// caption shows at the next repaint. Positions arrive in twips and are checked before the window
// moves.
QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Buttons without a counterpart, such as back and forward, give 0, which the press and release
// handlers take as a sign not to route the event.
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

// Combines the held buttons into one mask; left and middle together give LeftButton |
// MiddleButton, and other buttons drop out.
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
  // The values add up: Shift with Alt gives 5.
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

// The position is relative to the widget, not the screen, and is rounded to whole pixels.
PixelPoint pixelOf(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

Result<int> twipsToPixels(float twips) {
  // Halves go to the even neighbour in the default rounding mode: 2.5 pixels becomes 2 and 3.5
  // becomes 4. The check below must come before the cast, because converting NaN, infinity or a
  // value too large for int is undefined.
  const double pixels = std::nearbyint(static_cast<double>(twips) / layout::TwipsPerPixel);
  if (!std::isfinite(pixels) || std::abs(pixels) > 1e6)
    return makeError(ErrorKind::Overflow, "窗口位置超出范围");
  return static_cast<int>(pixels);
}

} // namespace

QString applicationTitle() {
  return toQString(layout::form().caption);
}

// The application keeps a pointer to the translator, so the caller must keep it alive while its
// texts are in use. If the file does not load, nothing is installed and the result is false.
bool installQtTranslation(QTranslator& translator) {
  return translator.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
         QCoreApplication::installTranslator(&translator);
}

// Elements.

QtElements::QtElements() {
  // Only timers need a Qt object of their own here; texts and captions are kept in m_texts.
  for (const layout::Element& element : layout::elements()) {
    switch (element.kind) {
    case layout::Kind::Timer: {
      auto timer = std::make_unique<QTimer>();
      timer->setInterval(element.intervalMs);
      // The drag timer ticks as often as the platform allows.
      timer->setTimerType(element.intervalMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
      // The handler outlives this loop, so it captures its own copy of the name. It also captures
      // this, so the object must stay at its address while the timers live.
      const std::string name(element.name);
      QObject::connect(timer.get(), &QTimer::timeout, [this, name] {
        // Tested at each tick rather than at connection, because a timer enabled in the layout
        // starts here, before a handler need be set.
        if (m_onTick)
          m_onTick(name);
      });
      if (element.enabled)
        timer->start();
      // Moving the pointer leaves the QTimer where it is, so the connection made above stays
      // valid.
      m_timers[name] = std::move(timer);
      break;
    }
    default:
      break;
    }
  }
}

Result<std::string> QtElements::text(std::string_view field) const {
  return m_texts.text(field);
}

Status QtElements::setText(std::string_view field, std::string_view text) {
  return m_texts.setText(field, text);
}

Status QtElements::setCaption(std::string_view label, std::string_view caption) {
  XIAOSHI_TRY(m_texts.setCaption(label, caption));
  // Called once the text is stored, so a listener that reads caption() or repaints gets the new
  // one.
  if (m_onCaption)
    m_onCaption();
  return {};
}

Status QtElements::setTimerEnabled(std::string_view timer, bool enabled) {
  const auto it = m_timers.find(timer);
  if (it == m_timers.end())
    return noSuchElement("计时器", timer);
  // A timer already running is left alone, because start() would begin its interval again: one
  // enabled 900 ms into 1000 ms still fires 100 ms later.
  if (!enabled)
    it->second->stop();
  else if (!it->second->isActive())
    it->second->start();
  return {};
}

Status QtElements::setTimerInterval(std::string_view timer, std::chrono::milliseconds interval) {
  const auto it = m_timers.find(timer);
  if (it == m_timers.end())
    return noSuchElement("计时器", timer);
  // QTimer takes its interval as an int of milliseconds. Zero is accepted and makes the timer fire
  // as soon as the event loop gets to it.
  if (interval.count() < 0 || interval.count() > INT32_MAX)
    return makeError(ErrorKind::Overflow, "计时器间隔超出范围");
  // On a running timer Qt begins the new interval from now; on a stopped one it only stores the
  // value and does not start it.
  it->second->setInterval(static_cast<int>(interval.count()));
  return {};
}

std::string QtElements::caption(std::string_view label) const {
  return m_texts.caption(label);
}

// An unknown name counts as not enabled here, while the setters report it as an error.
bool QtElements::timerEnabled(std::string_view timer) const {
  const auto it = m_timers.find(timer);
  return it != m_timers.end() && it->second->isActive();
}

// The window.

FormWidget::FormWidget(const Resources& resources, const QtElements& elements)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_resources(resources),
      m_elements(elements) {
  const layout::Element& form = layout::form();
  const PixelRect client = layout::innerArea(form);
  setFixedSize(client.width, client.height);
  setWindowTitle(toQString(form.caption));
  setWindowIcon(resources.clockIcon());
  // Without tracking, Qt sends moves only while a button is held, and the hand cursor would not
  // follow a plain hover.
  setMouseTracking(true);
  // The window picture covers every pixel, so nothing need be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The canvas lasts for this one paint only, so the painter and palette it refers to stay valid
  // throughout.
  PainterCanvas canvas(painter, m_resources, palette());
  paintWindow(canvas, [this](std::string_view label) { return m_elements.caption(label); });
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_router && button != 0) {
    // Qt already counts the pressed button among those held, so it is taken out: the router first
    // learns the state just before this press. A left press while the right button is down passes
    // RightButton alone.
    m_router->syncHeldButtons(buttonsOf(event->buttons()) & ~button);
    m_router->press(button, shiftOf(event->modifiers()), pixelOf(event));
  }
  updateCursor(event->position().toPoint());
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  const int button = buttonOf(event->button());
  if (m_router && button != 0)
    m_router->release(button, shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(event->position().toPoint());
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  // A move carries the whole set of held buttons, 0 for a plain hover, where press and release
  // name the one that changed.
  if (m_router)
    m_router->move(buttonsOf(event->buttons()), shiftOf(event->modifiers()), pixelOf(event));
  updateCursor(event->position().toPoint());
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // Closed from outside (the window manager): the program ends, as with the close button.
  event->accept();
  // Ends the event loop and lets exec() return, unlike QtProcess::endProcess, which stops the
  // process on the spot.
  QCoreApplication::quit();
}

void FormWidget::updateCursor(QPoint position) {
  if (!m_router)
    return;
  if (m_router->cursor({position.x(), position.y()}) == layout::CursorKind::Hand)
    setCursor(m_resources.handCursor());
  else
    unsetCursor();
}

QtWindow::QtWindow(FormWidget& widget, const Resources& resources)
    : m_widget(widget), m_resources(resources) {}

// A position out of range is returned as an error and the window stays where it was. The other
// coordinate is passed back unchanged, so setLeft and setTop can be called in either order.
Status QtWindow::setLeft(float twips) {
  const auto pixels = twipsToPixels(twips);
  if (!pixels)
    return pixels.error();
  m_widget.move(*pixels, m_widget.y());
  return {};
}

Status QtWindow::setTop(float twips) {
  const auto pixels = twipsToPixels(twips);
  if (!pixels)
    return pixels.error();
  m_widget.move(m_widget.x(), *pixels);
  return {};
}

Status QtWindow::setState(WindowState state) {
  // Both bits are cleared first, so the window never ends up minimized and maximized at once;
  // neither being set again is the normal state. Other state flags are kept.
  Qt::WindowStates states = m_widget.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == WindowState::Minimized)
    states |= Qt::WindowMinimized;
  else if (state == WindowState::Maximized)
    states |= Qt::WindowMaximized;
  m_widget.setWindowState(states);
  return {};
}

Status QtWindow::show() {
  m_widget.show();
  // show() does nothing to a window that is already visible, so raise() is what brings it to the
  // front then.
  m_widget.raise();
  return {};
}

Status QtWindow::hide() {
  // Pinned where it is now, so the next show asks the window manager for this
  // place instead of letting it place the window anew.
  if (QWindow* window = m_widget.windowHandle())
    window->setPosition(window->position());
  m_widget.hide();
  return {};
}

std::uint32_t QtWindow::handle() const {
  // The notification-area record holds 32 bits of it.
  return static_cast<std::uint32_t>(m_widget.winId());
}

// Qt has no system handle to give for an icon, so the low 32 bits of its cache key serve as the
// number. It identifies the icon but cannot be passed to the window system.
std::uint32_t QtWindow::iconHandle() const {
  return static_cast<std::uint32_t>(m_resources.clockIcon().cacheKey());
}

std::string QtWindow::caption() const {
  return m_widget.windowTitle().toStdString();
}

// Message boxes.

Status QtMessageBox::show(std::string_view prompt, int, std::optional<std::string_view> title) {
  // Every box here has one OK button, whatever else it is asked for.
  QMessageBox box(QMessageBox::NoIcon, title ? toQString(*title) : applicationTitle(),
                  toQString(prompt), QMessageBox::Ok);
  box.setWindowIcon(m_resources.clockIcon());
  // The box has no parent window, so it is made modal for the whole application to keep input from
  // the form while it is open.
  box.setWindowModality(Qt::ApplicationModal);
  // Runs an event loop of its own until the box is closed, so timers go on ticking and their
  // handlers can run before show() returns.
  box.exec();
  return {};
}

Result<ScreenPoint> QtPointer::position() const {
  const QPoint p = QCursor::pos();
  return ScreenPoint{p.x(), p.y()};
}

// The notification-area icon.

namespace {

// Where the tray speaks StatusNotifierItem, Qt shows the icon through it; such
// hosts report no double-click, only an activation.
bool trayIsStatusNotifier() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The order counts: without a connection there may be no bus interface to ask, and the answer is
  // then false.
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

QtTray::QtTray(const TextCodec& codec, const Resources& resources) : m_codec(codec) {
  // Sets the picture only; the icon appears in the tray at the first notify() that is not a
  // Delete.
  m_icon.setIcon(resources.clockIcon());
  QObject::connect(&m_icon, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     // The tray host is looked up at each activation, so one that starts or stops
                     // while the program runs is taken into account. One activation can yield two
                     // messages, reported in order.
                     for (unsigned message : messagesFor(reason, trayIsStatusNotifier())) {
                       if (m_onReport)
                         m_onReport(message);
                     }
                   });
}

std::vector<unsigned> QtTray::messagesFor(QSystemTrayIcon::ActivationReason reason,
                                          bool statusNotifier) {
  // The Windows mouse messages: 513/514 left down/up, 515 left double-click,
  // 516/517 right down/up, 519/520 middle down/up.
  switch (reason) {
  case QSystemTrayIcon::DoubleClick:
    return {515};
  case QSystemTrayIcon::Trigger:
    // Such a host sends only this one activation, so it stands for the double-click; elsewhere a
    // Trigger is a single click, reported as down and up.
    if (statusNotifier)
      return {515};
    return {513, 514};
  case QSystemTrayIcon::Context:
    return {516, 517};
  case QSystemTrayIcon::MiddleClick:
    return {519, 520};
  // Other reasons give an empty list, and nothing is reported.
  default:
    return {};
  }
}

bool QtTray::available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

// Every message but Delete is handled alike: the tip is set and the icon shown, whether or not it
// was there before.
Status QtTray::notify(TrayMessage message, TrayRecordBytes& record) {
  if (message == TrayMessage::Delete) {
    m_icon.hide();
    return {};
  }
  // The tip: the field at offset 24, up to its NUL, in the ANSI code page.
  constexpr std::size_t TipOffset = 24;
  // Stops at the end of the record if no NUL is found. With the NUL at offset 29 the tip is the 5
  // bytes from 24 to 28; with it at 24 the tip is empty.
  std::size_t end = TipOffset;
  while (end < record.size() && record[end] != 0)
    ++end;
  const auto tip = m_codec.ansiToText(std::span(record).subspan(TipOffset, end - TipOffset));
  if (!tip)
    return tip.error();
  // Reached only when the tip could be converted; otherwise the icon keeps its old tip and
  // visibility.
  m_icon.setToolTip(toQString(*tip));
  m_icon.show();
  return {};
}

Status QtProcess::openInBrowser(std::string_view address) {
  // Strict mode makes a malformed address invalid instead of letting Qt repair it. QUrl
  // lower-cases the scheme, so HTTP passes the comparison below as well.
  const QUrl url(toQString(address), QUrl::StrictMode);
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return makeError(ErrorKind::Failed, "网页地址无效");
  // Success means the desktop took the request, not that the page was loaded.
  if (!QDesktopServices::openUrl(url))
    return makeError(ErrorKind::Failed, "无法打开浏览器");
  return {};
}

void QtProcess::endProcess() {
  // At once: no handler runs afterwards and nothing is flushed. The icon goes
  // first so no dead icon stays in the tray.
  m_tray.hideIcon();
  // No destructors run from here on, so the tray icon would not be taken down by its own
  // destructor.
  std::_Exit(0);
}

} // namespace xiaoshi::qt
