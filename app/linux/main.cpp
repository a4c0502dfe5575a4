// The Linux program: builds the window from its layout on Qt 6, shows it, runs Form_Load.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <chrono>
#include <functional>

#include "app/linux/command_line.h"
#include "app/linux/desktop.h"
#include "app/linux/messages.h"
#include "app/linux/session_bus.h"
#include "app/linux/single_instance.h"
#include "backends/linux/boottime_clock.h"
#include "backends/linux/iconv_codec.h"
#include "backends/linux/session_presence.h"
#include "backends/linux/timedated_clock.h"
#include "backends/qt/canvas.h"
#include "backends/qt/elements.h"
#include "backends/qt/first_paint.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/message_box.h"
#include "backends/qt/pointer.h"
#include "backends/qt/process.h"
#include "backends/qt/resources.h"
#include "backends/qt/startup_settings.h"
#include "backends/qt/tool_tips.h"
#include "backends/qt/tray.h"
#include "backends/qt/tray_host_watch.h"
#include "backends/qt/window.h"
#include "backends/qt_network/loaded_http.h"
#include "form/event_router.h"
#include "form/form_time.h"
#include "platform/services.h"
#include "window/layout.h"
#include "window/user_texts.h"

namespace {

// How long the window waits, before it is first shown, for the session bus's hello: a bus
// that answers does in a few milliseconds.
constexpr int BusHelloMs = 200;
// How long hiding into a StatusNotifier tray waits to learn that the bus still answers.
constexpr int BusQuestionMs = 150;

} // namespace

int main(int argc, char** argv) {
  using namespace xiaoshi;

  // --help and --version answer and end; every other argument is ignored.
  if (const auto answered = linux_app::answerCommandLine(argc, argv, XIAOSHI_VERSION))
    return *answered;
  // Fatal and critical messages reach standard error; nothing else is written.
  linux_app::installMessageHandler();

  // The window moves itself and reads the pointer, which Wayland does not
  // allow clients: prefer X11 there, unless the user chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  qt::preferPlainImages();

  // One program per session: a second start shows the first one's window and ends. The
  // lock and the socket decide it before the display is opened, and no bus has a say.
  const QString desktopId = QStringLiteral("cn.example.lanxiu.xiaoshi");
  linux_app::SessionBusGuard sessionBus;
  linux_app::SingleInstance instance(desktopId);
  if (!instance.claim())
    return instance.askFirstToShow();
  // The session bus is spoken to on a thread of its own from now on; its hello goes out
  // while the display opens. What it hands the window's thread runs on the event loop.
  SessionPresence presence(desktopId.toStdString());
  std::function<void()> showFromBus;
  std::function<void()> trayHostGone;
  presence.onActivate(linux_app::onUserThread([&showFromBus] {
    if (showFromBus)
      showFromBus();
  }));
  presence.onStatusNotifierGone(linux_app::onUserThread([&trayHostGone] {
    if (trayHostGone)
      trayHostGone();
  }));
  presence.start();

  linux_app::OpeningDisplay openingDisplay;
  QApplication app(argc, argv);
  openingDisplay.done();
  QApplication::setApplicationName(QStringLiteral("xiaoshi"));
  QApplication::setApplicationVersion(QStringLiteral(XIAOSHI_VERSION));
  QApplication::setDesktopFileName(desktopId);
  instance.listen();
  // The window ends the program itself; a closed message box must not.
  QApplication::setQuitOnLastWindowClosed(false);

  // Qt's own texts (the message boxes' buttons) in Chinese.
  QTranslator qtTexts;
  // Without them the buttons read in English; nothing else changes.
  (void)qt::installQtTranslation(qtTexts);

  // Without it the window draws in the installed face itself, the same pixels.
  (void)qt::installWindowFont();
  const qt::Resources resources;
  QApplication::setWindowIcon(resources.clockIcon());

  BoottimeClock elapsed;
  // Qt Network loads with the first request, after the first paint.
  qt_network::LoadedHttp http(elapsed, qt_network::moduleBesideProgram());
  IconvCodec codec;
  TimedatedClock systemClock;

  const FormSpec& form = layout::formSpec();
  qt::QtElements elements(form);
  qt::FormWidget widget(form, resources, elements);
  elements.onCaptionChanged([&widget](ElementId label) { widget.repaintLabel(label); });
  qt::QtWindow window(widget, resources);
  qt::ToolTips toolTips(widget, layout::toolTips());
  qt::QtMessageBox messageBox(form, resources, &widget);
  qt::QtTray tray(codec, resources);
  qt::TrayHostWatch watchedTray(tray);
  qt::QtPointer pointer;
  qt::QtProcess process(tray);
  // The socket goes first on every way out: the close button, the menu's quit.
  process.onEnd([&instance] { instance.release(); });
  // No browser opened after all: the user is told, with the address to copy, as when the
  // opener cannot be started at once.
  process.onOpenFailed([&messageBox](std::string_view address) {
    (void)messageBox.show(texts::noBrowser(address), std::nullopt);
  });

  Services services{elements, window,  messageBox,  systemClock, http,
                    codec,    elapsed, watchedTray, pointer,     process};
  FormTime formTime(services);
  EventRouter router(FormHandlers::of(formTime), elements, messageBox);
  widget.setEvents(&router);
  elements.onTick([&router, &watchedTray](ElementId timer) {
    router.tick(timer);
    if (timer == ElementId::ClockTimer)
      watchedTray.check();
  });
  tray.onReport([&router](unsigned message) { router.trayReport(message); });
  // A second start, the tray's menu and a tray that goes away bring the window back.
  linux_app::DesktopWays desktopWays(router, widget, tray, watchedTray, process, instance);

  showFromBus = [&router, &widget] { linux_app::bringToFront(router, widget); };
  trayHostGone = [&watchedTray] { watchedTray.statusNotifierGone(); };

  // Qt's own session connection (its tray, accessibility) waits without a bound on a bus
  // that does not answer, so Qt gets one only where the bus said hello in time.
  if (!presence.answeredWithin(std::chrono::milliseconds(BusHelloMs)))
    linux_app::keepQtOffTheBus();
  else if (presence.statusNotifierWatcher()) {
    tray.useStatusNotifier([&presence] {
      return presence.statusNotifierWatcher() &&
             presence.answersWithin(std::chrono::milliseconds(BusQuestionMs));
    });
    watchedTray.watchStatusNotifier(true);
  }
  sessionBus.release();
  // Qt chooses its tray's kind once, at the first question: here, while the bus is known
  // to answer (or Qt has none), and not later on the window's thread.
  (void)QSystemTrayIcon::isSystemTrayAvailable();

  // At the window system's default place: the window is not moved before this.
  widget.show();
  // Form_Load runs on the event loop once the window is painted, so the start-up requests
  // do not compete with the first paint, and the window answers while they are out. The bus
  // name follows the shown window.
  qt::afterFirstPaint(widget, [&router, &presence] {
    presence.claimName();
    router.load();
  });
  return QApplication::exec();
}
