// The bare window with one label that counts on every second, and nothing else.
#include <QApplication>

#include "label_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  xiaoshi::bench::LabelWindow window;
  window.show();
  return QApplication::exec();
}
