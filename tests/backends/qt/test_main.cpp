// Runs the Qt backend's tests inside a QApplication on Qt's offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include "backends/qt/canvas.h"

int main(int argc, char** argv) {
  // No display in CI: the offscreen platform paints into memory with real fonts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  xiaoshi::qt::installWindowFont();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
