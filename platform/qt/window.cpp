// Moving, minimising, showing and hiding the Qt window.
#include "platform/qt/window.h"

#include <QWindow>

#include "platform/host_support.h"
#include "platform/qt/form_widget.h"
#include "platform/qt/resources.h"

namespace xiaoshi::qt {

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
  m_widget.show();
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

std::uint32_t QtWindow::iconHandle() const {
  return static_cast<std::uint32_t>(m_resources.clockIcon().cacheKey());
}

std::string QtWindow::caption() const {
  return m_widget.windowTitle().toStdString();
}

} // namespace xiaoshi::qt
