// The system colours the window is drawn in, whatever the desktop's colour scheme.
#pragma once

#include <QPalette>

namespace xiaoshi::qt {

// The classic light defaults: the texts and frames sit on pictures that never change
// with the scheme, so a dark scheme's near-white text would be unreadable on them.
const QPalette& classicPalette();

} // namespace xiaoshi::qt
