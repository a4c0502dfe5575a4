// The frameless window on Qt: painted by the core, its mouse events handed to the core.
#pragma once

#include <QWidget>

#include <vector>

#include "platform/window_events.h"

namespace xiaoshi {
class HostElements;
}

namespace xiaoshi::qt {

class Resources;

class FormWidget final : public QWidget {
public:
  // Of the form's title and client size, not yet shown.
  FormWidget(const FormSpec& form, const Resources& resources, const HostElements& elements);

  // Until set, the window paints nothing and takes no mouse.
  void setEvents(WindowEvents* events) { m_events = events; }
  // Repaints what a new caption of the label changes: its box alone.
  void repaintLabel(ElementId label);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void updateCursor(QPoint position);

  const Resources& m_resources;
  const HostElements& m_elements;
  std::vector<LabelSpec> m_labels;
  WindowEvents* m_events = nullptr;
};

} // namespace xiaoshi::qt
