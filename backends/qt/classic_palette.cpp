// The classic light palette, the one Qt itself has when the desktop names none.
#include "backends/qt/classic_palette.h"

namespace xiaoshi::qt {

const QPalette& classicPalette() {
  static const QPalette palette = [] {
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Base, QColor(0xff, 0xff, 0xff));
      p.setColor(group, QPalette::Shadow, QColor(0x76, 0x76, 0x76));
      p.setColor(group, QPalette::ButtonText, QColor(0x00, 0x00, 0x00));
      p.setColor(group, QPalette::Text, QColor(0x00, 0x00, 0x00));
      p.setColor(group, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
      p.setColor(group, QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    }
    return p;
  }();
  return palette;
}

} // namespace xiaoshi::qt
