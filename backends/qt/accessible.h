// The hand-drawn window to assistive technology: the window and one object per element
// the form lists as accessible, registered with Qt's accessibility by a factory.
#pragma once

#include <QAccessibleWidget>

#include <vector>

#include "platform/window_events.h"

namespace xiaoshi::qt {

class FormWidget;

// Makes Qt ask for the window's own interface; safe to call more than once.
void installAccessibleFactory();

// The window: a frame named by its title, whose children are the drawn elements.
class FormAccessible final : public QAccessibleWidget {
public:
  explicit FormAccessible(FormWidget* widget);
  ~FormAccessible() override;
  FormAccessible(const FormAccessible&) = delete;
  FormAccessible& operator=(const FormAccessible&) = delete;

  QAccessible::Role role() const override;
  // The widget's, and busy while the core says the window is.
  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  // The child for an element; null when it is not in the tree.
  QAccessibleInterface* childFor(ElementId element) const;

private:
  FormWidget* form() const;
  std::vector<QAccessible::Id> m_children;
};

} // namespace xiaoshi::qt
