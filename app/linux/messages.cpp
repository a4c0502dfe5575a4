// The message handler: fatal and critical to standard error, the missing display in Chinese.
#include "app/linux/messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/linux/single_instance.h"
#include "window/user_texts.h"

namespace xiaoshi::linux_app {

namespace {

std::atomic<bool> openingDisplay{false};
// Whether the X platform said it could not connect while the display was being opened.
std::atomic<bool> connectionRefused{false};

void writeLine(const QByteArray& line) {
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The display the platform was to open, named as the user set it.
std::string displayLine() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  if (platform.startsWith("wayland"))
    return texts::noDisplay(wayland.toStdString(), {});
  return texts::noDisplay(qgetenv("DISPLAY").toStdString(), wayland.toStdString());
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (openingDisplay && type == QtWarningMsg &&
      message.startsWith(QLatin1String("could not connect to display")))
    connectionRefused = true;
  if (type != QtFatalMsg && type != QtCriticalMsg)
    return;
  if (type == QtFatalMsg && openingDisplay) {
    // Qt's own text blames the installation; it is worth reading only when the
    // display itself was not what failed.
    if (!connectionRefused)
      writeLine(qFormatLogMessage(type, context, message).toLocal8Bit());
    writeLine(QByteArray::fromStdString(displayLine()));
    removeInstanceSocket();
    std::_Exit(1);
  }
  writeLine(qFormatLogMessage(type, context, message).toLocal8Bit());
}

} // namespace

void installMessageHandler() {
  qInstallMessageHandler(&handle);
}

OpeningDisplay::OpeningDisplay() {
  openingDisplay = true;
}

OpeningDisplay::~OpeningDisplay() {
  done();
}

void OpeningDisplay::done() {
  openingDisplay = false;
}

} // namespace xiaoshi::linux_app
