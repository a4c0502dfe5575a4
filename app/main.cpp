// The program: builds the window from its layout on Qt 6, runs Form_Load, shows it.
#include <QApplication>
#include <QTranslator>

#include "platform/curl/curl_http.h"
#include "platform/linux/boottime_clock.h"
#include "platform/linux/iconv_codec.h"
#include "platform/linux/timedated_clock.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_services.h"
#include "platform/services.h"
#include "window/event_router.h"
#include "window/form_time.h"

int main(int argc, char** argv) {
  // The program writes nothing to the console, Qt's own warnings included.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

  // The window moves itself and reads the pointer, which Wayland does not
  // allow clients: prefer X11 there, unless the user chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("xiaoshi"));
  QApplication::setDesktopFileName(QStringLiteral("cn.example.lanxiu.xiaoshi"));
  // The window ends the program itself; a closed message box must not.
  QApplication::setQuitOnLastWindowClosed(false);

  // Qt's own texts (the message boxes' buttons) in Chinese.
  QTranslator qtTexts;
  // Without them the buttons read in English; nothing else changes.
  (void)xiaoshi::qt::installQtTranslation(qtTexts);

  xiaoshi::qt::installFontSubstitutions();
  const xiaoshi::qt::Resources resources;
  QApplication::setWindowIcon(resources.clockIcon());

  xiaoshi::CurlHttpFactory http;
  xiaoshi::IconvCodec codec;
  xiaoshi::BoottimeClock elapsed;
  xiaoshi::TimedatedClock systemClock;

  xiaoshi::qt::QtElements elements;
  xiaoshi::qt::FormWidget widget(resources, elements);
  elements.onCaptionChanged([&widget] { widget.update(); });
  xiaoshi::qt::QtWindow window(widget, resources);
  xiaoshi::qt::QtMessageBox messageBox(resources);
  xiaoshi::qt::QtTray tray(codec, resources);
  xiaoshi::qt::QtPointer pointer;
  xiaoshi::qt::QtProcess process(tray);

  xiaoshi::Services services{elements, window,  messageBox, systemClock, http,
                             codec,    elapsed, tray,       pointer,     process};
  xiaoshi::FormTime form(services);
  xiaoshi::EventRouter router(xiaoshi::FormHandlers::of(form), elements, messageBox);
  elements.onTick([&router](std::string_view timer) { router.tick(timer); });
  tray.onReport([&router](unsigned message) { router.trayMessage(message); });
  widget.setRouter(&router);

  router.load();
  // At the window system's default place: the window is not moved before this.
  widget.show();
  return QApplication::exec();
}
