// Posts the work from the first paint event, so it runs once that paint is done.
#include "backends/qt/first_paint.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <utility>

namespace xiaoshi::qt {

namespace {

class FirstPaintWatch final : public QObject {
public:
  FirstPaintWatch(QWidget& widget, std::function<void()> then)
      : QObject(&widget), m_then(std::move(then)) {
    widget.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_posted) {
      m_posted = true;
      watched->removeEventFilter(this);
      // Queued: the paint is still to be drawn and flushed when the filter sees it.
      QMetaObject::invokeMethod(
          this,
          [this] {
            const std::function<void()> then = std::move(m_then);
            then();
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

private:
  std::function<void()> m_then;
  bool m_posted = false;
};

} // namespace

void afterFirstPaint(QWidget& widget, std::function<void()> then) {
  new FirstPaintWatch(widget, std::move(then));
}

} // namespace xiaoshi::qt
