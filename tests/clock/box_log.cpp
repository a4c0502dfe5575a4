// Loaded into the program under test (LD_PRELOAD): appends the title and the text of every
// message box it shows to the file named by XIAOSHI_BOX_LOG, one "TITLE<tab>TEXT" line each
// (a line break in the text written as \n), so an end-to-end test can read what a box says.
// It only watches; nothing is changed.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>

namespace {

class BoxLog final : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(object))
        write(*box);
    return false;
  }

private:
  static void write(const QMessageBox& box) {
    QFile file(qEnvironmentVariable("XIAOSHI_BOX_LOG"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
      file.write((box.windowTitle() + u'\t' +
                  QString(box.text()).replace(u'\n', QStringLiteral("\\n")) + u'\n')
                     .toUtf8());
  }
};

void watchBoxes() {
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(new BoxLog(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchBoxes)
