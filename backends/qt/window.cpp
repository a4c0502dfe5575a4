// Moving, minimising, showing and hiding the Qt window.
#include "backends/qt/window.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "backends/host_support/host_support.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/resources.h"

namespace xiaoshi::qt {

namespace {

// Qt marks the window's WM_HINTS iconic when it is minimised and never marks them normal
// again, so a window once minimised, then hidden, is mapped iconic on its next show and
// stays in the taskbar. The hint goes back to normal before the window is mapped.
void mapNormal(QWidget& widget) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !widget.windowHandle() || QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  xcb_connection_t* connection = x11->connection();
  if (!connection)
    return;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  // flags, input, initial_state, and six more fields (ICCCM 4.1.2.4).
  constexpr std::uint32_t Fields = 9;
  constexpr std::uint32_t StateHint = 1u << 1;
  constexpr std::uint32_t NormalState = 1;
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, Fields),
          nullptr),
      &std::free);
  std::array<std::uint32_t, Fields> hints{};
  if (reply && reply->format == 32) {
    const auto length = std::min<std::uint32_t>(
        Fields, static_cast<std::uint32_t>(xcb_get_property_value_length(reply.get())) / 4);
    std::memcpy(hints.data(), xcb_get_property_value(reply.get()), length * 4);
  }
  if ((hints[0] & StateHint) && hints[2] == NormalState)
    return;
  hints[0] |= StateHint;
  hints[2] = NormalState;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                      XCB_ATOM_WM_HINTS, 32, Fields, hints.data());
}

} // namespace

QtWindow::QtWindow(FormWidget& widget, const Resources& resources)
    : m_widget(widget), m_resources(resources) {}

Status QtWindow::setLeft(float twips) {
  const int pixels = XIAOSHI_TRY(twipsToPixels(twips));
  m_widget.move(pixels, m_widget.y());
  return {};
}

Status QtWindow::setTop(float twips) {
  const int pixels = XIAOSHI_TRY(twipsToPixels(twips));
  m_widget.move(m_widget.x(), pixels);
  return {};
}

Status QtWindow::setState(WindowState state) {
  Qt::WindowStates states = m_widget.windowState() & ~Qt::WindowMinimized;
  if (state == WindowState::Minimized)
    states |= Qt::WindowMinimized;
  m_widget.setWindowState(states);
  return {};
}

Status QtWindow::show() {
  // Normal and in front, whatever state it was left in (minimised where there was no tray,
  // brought back by the window manager, hidden into a tray that came later).
  m_widget.setWindowState((m_widget.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (!m_widget.isVisible())
    mapNormal(m_widget);
  m_widget.show();
  m_widget.raise();
  m_widget.activateWindow();
  return {};
}

Status QtWindow::hide() {
  // Pinned where it is now, so the next show asks the window manager for this
  // place instead of letting it place the window anew. A window never shown (a start
  // in the tray) has no place yet: the window manager chooses it at the first show.
  if (QWindow* window = m_widget.windowHandle(); window && m_widget.isVisible())
    window->setPosition(window->position());
  m_widget.hide();
  return {};
}

void QtWindow::setBusy(bool busy) {
  m_widget.setBusy(busy);
}

std::uint32_t QtWindow::handle() const {
  // The notification-area record holds 32 bits of it.
  return static_cast<std::uint32_t>(m_widget.winId());
}

std::uint32_t QtWindow::iconHandle() const {
  return static_cast<std::uint32_t>(m_resources.clockIcon().cacheKey());
}

std::string QtWindow::caption() const {
  return m_widget.windowTitle().toStdString();
}

} // namespace xiaoshi::qt
