// The window's elements as accessible objects: the display line read when asked, the
// buttons and the link pressed through the core, as a click.
#include "backends/qt/accessible.h"

#include <QPointer>
#include <QWindow>

#include "backends/qt/form_widget.h"
#include "backends/qt/text.h"

namespace xiaoshi::qt {

namespace {

// One drawn element. It holds no state of its own: the caption and the focus are the
// core's, read when a screen reader asks.
// The display line also gives its text to readers that read text, character by character;
// the link gives its address to readers of links.
class ElementAccessible final : public QAccessibleInterface,
                                public QAccessibleActionInterface,
                                public QAccessibleTextInterface,
                                public QAccessibleHyperlinkInterface {
public:
  ElementAccessible(FormWidget* form, const AccessibleSpec& spec) : m_form(form), m_spec(spec) {}

  // No QObject stands behind an element, so Qt cannot find it through one; it is reached by the id
  // that FormAccessible registers for it.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_form ? m_form->windowHandle() : nullptr; }

  QAccessibleInterface* parent() const override {
    return m_form ? QAccessible::queryAccessibleInterface(m_form.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    // A label's name is its live caption, while a button or link has the fixed name from its spec.
    // Kinds not listed here give an empty string.
    switch (kind) {
    case QAccessible::Name:
      if (m_spec.role == AccessibleRole::Label)
        return caption();
      return toQString(m_spec.name);
    case QAccessible::Description:
      // A label's is the core's, as the tip shows it; a link's, where it leads.
      if (m_spec.role == AccessibleRole::Label)
        return m_form ? toQString(m_form->description(m_spec.element)) : QString();
      return toQString(m_spec.address);
    case QAccessible::Value:
      // Where the link leads.
      return toQString(m_spec.address);
    default:
      return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!m_form)
      return {};
    const PixelRect& box = m_spec.box;
    // The box is in the form's coordinates and the result in screen coordinates: a box at (10, 20)
    // in a form whose corner is at (100, 200) on the screen starts at (110, 220). It is worked out
    // at each call, so it follows a moved window.
    return {m_form->mapToGlobal(QPoint(box.x, box.y)), QSize(box.width, box.height)};
  }

  QAccessible::Role role() const override {
    switch (m_spec.role) {
    case AccessibleRole::Label:
      return QAccessible::StaticText;
    case AccessibleRole::PushButton:
      return QAccessible::Button;
    case AccessibleRole::Link:
      return QAccessible::Link;
    }
    return QAccessible::NoRole;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    // A hidden or destroyed form gives the invisible state alone, with neither focus nor link
    // flags.
    if (!m_form || !m_form->isVisible()) {
      state.invisible = true;
      return state;
    }
    if (m_spec.role == AccessibleRole::Label) {
      state.readOnly = true;
      return state;
    }
    state.focusable = true;
    // Both halves are needed: the core can name a focused element while the keyboard is in another
    // window. FormAccessible::focusChild() applies the same two tests.
    state.focused = m_form->hasFocus() && m_form->focusedElement() == m_spec.element;
    if (m_spec.role == AccessibleRole::Link)
      state.linked = true;
    return state;
  }

  // Each interface is a separate base at its own address, and the caller casts the void pointer
  // straight back to the type it asked for. The static_cast to that exact base must therefore come
  // first; a bare "this" would point at the wrong base. Labels offer text, buttons the action,
  // links the action and the hyperlink.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface && m_spec.role != AccessibleRole::Label)
      return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TextInterface && m_spec.role == AccessibleRole::Label)
      return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::HyperlinkInterface && m_spec.role == AccessibleRole::Link)
      return static_cast<QAccessibleHyperlinkInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (m_form && name == pressAction())
      m_form->activateLater(m_spec.element);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The text: the caption as it reads now. Nothing in it can be selected, edited or
  // scrolled, and the program does not say where each character is drawn.
  QString text(int startOffset, int endOffset) const override {
    const QString whole = caption();
    // The range is half open. For a five-character caption, (1, 3) gives the characters at 1 and
    // 2, and (0, 5) the whole; (2, 6) gives an empty string, not a shortened one. The caption is
    // read once, so the check and the cut see the same text.
    if (startOffset < 0 || endOffset < startOffset || endOffset > whole.size())
      return {};
    return whole.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(caption().size()); }
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // One run without attributes spans the whole caption, so a reader stepping from run to run is
  // done after the first.
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

  // The link: its words, and where it leads.
  QString anchor() const override { return toQString(m_spec.name); }
  QString anchorTarget() const override { return toQString(m_spec.address); }
  int startIndex() const override { return 0; }
  int endIndex() const override { return static_cast<int>(anchor().size()); }
  // This overrides isValid() of both the accessible and the hyperlink base.
  bool isValid() const override { return !m_form.isNull(); }

  ElementId element() const { return m_spec.element; }

private:
  QString caption() const {
    return m_form ? toQString(m_form->caption(m_spec.element)) : QString();
  }

  // Becomes null when the widget is destroyed, which is why it is tested before each use.
  QPointer<FormWidget> m_form;
  AccessibleSpec m_spec;
};

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
  if (auto* form = dynamic_cast<FormWidget*>(object))
    return new FormAccessible(form);
  return nullptr;
}

} // namespace

void installAccessibleFactory() {
  // The initialiser of a function's static runs once, so repeated calls install nothing more.
  static const bool installed = [] {
    QAccessible::installFactory(&factory);
    return true;
  }();
  (void)installed;
}

// The elements are read once, here; their order sets the child indexes. Registering hands each
// object to Qt's cache, and only its id is kept.
FormAccessible::FormAccessible(FormWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Window) {
  for (const AccessibleSpec& spec : widget->accessibleElements())
    m_children.push_back(
        QAccessible::registerAccessibleInterface(new ElementAccessible(widget, spec)));
}

// The cache owns the children, so they are removed from it and deleted by id.
FormAccessible::~FormAccessible() {
  for (const QAccessible::Id id : m_children)
    QAccessible::deleteAccessibleInterface(id);
}

FormWidget* FormAccessible::form() const {
  // The cast holds because the constructor accepts nothing but a FormWidget.
  return static_cast<FormWidget*>(widget());
}

QAccessible::Role FormAccessible::role() const {
  return QAccessible::Window;
}

QAccessible::State FormAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.busy = form()->busy();
  return state;
}

int FormAccessible::childCount() const {
  return static_cast<int>(m_children.size());
}

QAccessibleInterface* FormAccessible::child(int index) const {
  // Tested before the cast below, which would turn -1 into a huge index.
  if (index < 0 || index >= childCount())
    return nullptr;
  return QAccessible::accessibleInterface(m_children[static_cast<std::size_t>(index)]);
}

int FormAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (std::size_t i = 0; i < m_children.size(); ++i) {
    // Comparing pointers is enough, as the cache returns the same object for an id each time.
    if (QAccessible::accessibleInterface(m_children[i]) == child)
      return static_cast<int>(i);
  }
  return -1;
}

// Takes screen coordinates, as rect() gives them. Where boxes overlap, the earlier child wins; a
// point outside them all gives null.
QAccessibleInterface* FormAccessible::childAt(int x, int y) const {
  for (int i = 0; i < childCount(); ++i) {
    QAccessibleInterface* element = child(i);
    if (element && element->rect().contains(x, y))
      return element;
  }
  return nullptr;
}

QAccessibleInterface* FormAccessible::focusChild() const {
  if (!form()->hasFocus())
    return nullptr;
  const auto focused = form()->focusedElement();
  return focused ? childFor(*focused) : nullptr;
}

QAccessibleInterface* FormAccessible::childFor(ElementId element) const {
  for (const QAccessible::Id id : m_children) {
    // The downcast is sound because the constructor registers only ElementAccessible objects under
    // these ids.
    auto* child = static_cast<ElementAccessible*>(QAccessible::accessibleInterface(id));
    if (child && child->element() == element)
      return child;
  }
  return nullptr;
}

} // namespace xiaoshi::qt
