// A bare frameless 325 by 73 window and nothing else: the baseline for the benchmarks.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  window.setFixedSize(325, 73);
  window.show();
  return QApplication::exec();
}
