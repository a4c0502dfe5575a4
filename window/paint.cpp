// Drawing the window from the layout: stacking order, pictures, labels, frames.
#include "window/paint.h"

#include "window/label_layout.h"

namespace xiaoshi {

namespace {

// Declared ahead because painting is mutually recursive: a container paints the picture boxes in
// its list, and each box paints its own list as a container. The clip narrows at each level, so an
// element can't draw outside any container that holds it.
void paintContainer(Canvas& canvas, const layout::Element& container, const CaptionOf& captionOf,
                    const PixelRect& visible);

void paintPictureBox(Canvas& canvas, const layout::Element& box, const CaptionOf& captionOf,
                     const PixelRect& parentClip) {
  // The part of the box its parent leaves visible. The outline below is still given the full box,
  // with this as its clip, so a box that is partly cut off gets no false edge where the clip ends.
  const PixelRect outer = layout::boxInWindow(box).intersected(parentClip);
  if (outer.empty())
    return;
  if (box.border == layout::BorderStyle::Single)
    canvas.drawOutline(layout::boxInWindow(box), box.borderColour, outer);
  paintContainer(canvas, box, captionOf, layout::innerArea(box).intersected(outer));
}

void paintContainer(Canvas& canvas, const layout::Element& container, const CaptionOf& captionOf,
                    const PixelRect& visible) {
  const PixelRect inner = layout::innerArea(container);
  if (container.picture != ResourceId::None)
    canvas.drawPicture(container.picture, {inner.x, inner.y}, visible);

  // The list runs topmost first, so both passes walk it backwards and later drawing covers
  // earlier. Two passes are needed because a windowed element lies above the windowless ones
  // whatever its order.
  const auto list = layout::children(container.id);
  // Windowless elements lie below the windowed ones; the bottom one is drawn first.
  for (auto element = list.rbegin(); element != list.rend(); ++element) {
    if (!(*element)->windowed() && (*element)->drawn())
      paintElement(canvas, **element, captionOf((*element)->id), visible);
  }
  for (auto element = list.rbegin(); element != list.rend(); ++element) {
    // Of the windowed kinds, drawn() lets through only picture boxes; text fields are left out.
    if ((*element)->windowed() && (*element)->drawn())
      paintPictureBox(canvas, **element, captionOf, visible);
  }
}

} // namespace

void paintElement(Canvas& canvas, const layout::Element& element, std::string_view caption,
                  const PixelRect& containerClip) {
  const PixelRect box = layout::boxInWindow(element);
  const PixelRect clip = box.intersected(containerClip);
  if (clip.empty())
    return;
  switch (element.kind) {
  case layout::Kind::Image:
    canvas.drawPicture(element.picture, {box.x, box.y}, clip);
    break;
  case layout::Kind::Shape:
    canvas.drawOutline(box, element.borderColour, clip);
    break;
  case layout::Kind::Label: {
    const FontSpec& font = layout::fontOf(element);
    // Lines are measured with the font they are drawn in, so the layout matches the result. Each
    // line's y counts from the top of the box.
    const auto lines =
        layoutLabel(caption, box.width, box.height, canvas.lineHeight(font),
                    [&](std::string_view text) { return canvas.measureText(font, text); });
    for (const auto& line : lines)
      canvas.drawText(font, element.foreColour, line.text, {box.x, box.y + line.y}, clip);
    break;
  }
  default:
    break;
  }
}

void paintFocusMark(Canvas& canvas, const layout::Element& element) {
  constexpr SystemColour White = 14; // highlight text
  constexpr SystemColour Black = 8;  // window text
  // The mark is painted apart from the container walk, so it works out the container's clip
  // itself.
  const PixelRect clip =
      layout::innerArea(layout::get(element.container)).intersected(canvas.area());
  const PixelRect box = layout::boxInWindow(element);
  // Shrinks the box by the same amount on every side: a 20 by 10 box at (5, 5) inset by 1 becomes
  // 18 by 8 at (6, 6).
  auto inset = [&](int by) {
    return PixelRect{box.x + by, box.y + by, box.width - 2 * by, box.height - 2 * by};
  };
  if (element.kind == layout::Kind::Image) {
    canvas.drawOutline(inset(1), Black, clip);
    canvas.drawOutline(inset(2), White, clip);
  } else {
    canvas.drawOutline(box, White, clip);
  }
}

void paintWindow(Canvas& canvas, const CaptionOf& captionOf) {
  const layout::Element& form = layout::form();
  // Limiting the clip to the canvas's area lets elements wholly outside it be skipped early.
  paintContainer(canvas, form, captionOf, layout::innerArea(form).intersected(canvas.area()));
}

} // namespace xiaoshi
