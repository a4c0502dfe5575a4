// What several of the Qt backend's tests share: running Qt's events until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace xiaoshi::test {

// Runs Qt's events until the condition holds or five seconds pass.
template <class Condition> bool processEventsUntil(Condition condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 5000) {
    QThread::msleep(1);
    QCoreApplication::processEvents();
  }
  return condition();
}

// Runs the event loop until DONE or five seconds have passed.
template <typename Done> bool spinUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

} // namespace xiaoshi::test
