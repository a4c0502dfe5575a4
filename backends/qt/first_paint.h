// Work that waits until a widget has been painted for the first time.
#pragma once

#include <functional>

class QWidget;

namespace xiaoshi::qt {

// Runs `then` once, from the event loop, after the widget's first paint event has been
// handled (its pixels are drawn and sent by then): start-up work queued before would
// compete with that paint. The widget must outlive the wait; nothing runs if it goes first.
void afterFirstPaint(QWidget& widget, std::function<void()> then);

} // namespace xiaoshi::qt
