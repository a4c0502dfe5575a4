// Hit-testing over the layout's stacking order.
#include "window/hit_test.h"

namespace xiaoshi {

namespace {

const layout::Element* hitIn(const layout::Element& container, PixelPoint point) {
  const auto list = layout::children(container.id);
  // Windowed elements lie above every windowless one of the same container.
  for (const layout::Element* element : list) {
    if (element->windowed() && element->takesMouse() &&
        layout::boxInWindow(*element).contains(point.x, point.y))
      return hitIn(*element, point);
  }
  const PixelRect inner = layout::innerArea(container);
  if (inner.contains(point.x, point.y)) {
    for (const layout::Element* element : list) {
      if (!element->windowed() && element->takesMouse() &&
          layout::boxInWindow(*element).intersected(inner).contains(point.x, point.y))
        return element;
    }
  }
  // The container's own surface, its border included.
  return &container;
}

} // namespace

const layout::Element* hitTest(PixelPoint windowPoint) {
  const layout::Element& form = layout::form();
  if (!layout::innerArea(form).contains(windowPoint.x, windowPoint.y))
    return nullptr;
  return hitIn(form, windowPoint);
}

CursorKind cursorAt(PixelPoint windowPoint) {
  const layout::Element* element = hitTest(windowPoint);
  return element ? element->cursor : CursorKind::Arrow;
}

} // namespace xiaoshi
