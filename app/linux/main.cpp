// The Linux program: builds the window from its layout on Qt 6, shows it, runs Form_Load.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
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
#include "net/time_service.h"
#include "platform/services.h"
#include "window/layout.h"
#include "window/user_texts.h"

namespace xiaoshi::linux_app {
namespace {

// How long the window waits, before it is first shown, for the session bus's hello: a bus
// that answers does in a few milliseconds.
constexpr int BusHelloMs = 200;
// How long hiding into a StatusNotifier tray waits to learn that the bus still answers.
constexpr int BusQuestionMs = 150;

// What Qt is told before it reads anything: where its messages go, which window system.
void prepareForQt() {
  // Fatal and critical messages reach standard error; nothing else is written.
  installMessageHandler();
  // The window moves itself and reads the pointer, which Wayland does not
  // allow clients: prefer X11 there, unless the user chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  qt::preferPlainImages();
}

// What the session bus hands the window's thread, set once the window stands.
struct FromSessionBus {
  std::function<void()> show;
  std::function<void()> trayHostGone;
};

// The session bus is spoken to on a thread of its own from now on; its hello goes out
// while the display opens. What it hands the window's thread runs on the event loop.
void startPresence(SessionPresence& presence, FromSessionBus& fromBus) {
  presence.onActivate(onUserThread([&fromBus] {
    if (fromBus.show)
      fromBus.show();
  }));
  presence.onStatusNotifierGone(onUserThread([&fromBus] {
    if (fromBus.trayHostGone)
      fromBus.trayHostGone();
  }));
  presence.start();
}

// The application's names, later starts answered, and an end that only the window decides.
void settleApplication(const QString& desktopId, SingleInstance& instance) {
  QApplication::setApplicationName(QStringLiteral("xiaoshi"));
  QApplication::setApplicationVersion(QStringLiteral(XIAOSHI_VERSION));
  QApplication::setDesktopFileName(desktopId);
  instance.listen();
  // The window ends the program itself; a closed message box must not.
  QApplication::setQuitOnLastWindowClosed(false);
}

// Qt's own texts (the message boxes' buttons) in Chinese, and the window's own face.
void installTextsAndFace(QTranslator& qtTexts) {
  // Without them the buttons read in English; nothing else changes.
  (void)qt::installQtTranslation(qtTexts);
  // Without it the window draws in the installed face itself, the same pixels.
  (void)qt::installWindowFont();
}

// What the core asks of the system besides the window.
struct SystemServices {
  BoottimeClock elapsed;
  // Qt Network loads on a helper thread while the window is built (fetchStartUpEarly).
  qt_network::LoadedHttp http{elapsed, qt_network::moduleBesideProgram()};
  IconvCodec codec;
  TimedatedClock systemClock;
};

// The HTTP module opens off the window's thread, and there the requests Form_Load makes go out,
// in its order (the date and the time, the date, the time), while the window is built;
// Form_Load then takes their answers. Only once the application stands: the loader's lock,
// held while the module is mapped, would stall the application's own start.
void fetchStartUpEarly(SystemServices& system) {
  system.http.startEarly([codec = IconvCodec()](Http& http) {
    (void)GetNetTime(NetTimeBoth, http, codec);
    (void)GetNetTime(NetTimeDate, http, codec);
    (void)GetNetTime(NetTimeTime, http, codec);
  });
}

// The window on Qt and what stands around it: its tips, boxes, tray, pointer and process.
struct Host {
  Host(const qt::Resources& resources, IconvCodec& codec, SingleInstance& instance)
      : widget(form, resources, elements), window(widget, resources),
        toolTips(widget, layout::toolTips()), messageBox(form, resources, &widget),
        tray(codec, resources), watchedTray(tray), process(tray) {
    elements.onCaptionChanged([this](ElementId label) { widget.repaintLabel(label); });
    // The socket goes first on every way out: the close button, the menu's quit.
    process.onEnd([&instance] { instance.release(); });
    // No browser opened after all: the user is told, with the address to copy, as when the
    // opener cannot be started at once.
    process.onOpenFailed([this](std::string_view address) {
      (void)messageBox.show(texts::noBrowser(address), std::nullopt);
    });
  }

  const FormSpec& form = layout::formSpec();
  qt::QtElements elements{form};
  qt::FormWidget widget;
  qt::QtWindow window;
  qt::ToolTips toolTips;
  qt::QtMessageBox messageBox;
  qt::QtTray tray;
  qt::TrayHostWatch watchedTray;
  qt::QtPointer pointer;
  qt::QtProcess process;
};

// FormTime on the services, and the router that takes the host's events to its handlers.
struct Core {
  Core(Host& host, SystemServices& system)
      : services{host.elements, host.window,    host.messageBox,  system.systemClock, system.http,
                 system.codec,  system.elapsed, host.watchedTray, host.pointer,       host.process},
        formTime(services), router(FormHandlers::of(formTime), host.elements, host.messageBox) {
    host.widget.setEvents(&router);
    router.tellBusyTo(host.window);
    host.elements.onTick([this, &host](ElementId timer) {
      router.tick(timer);
      if (timer == ElementId::ClockTimer)
        host.watchedTray.check();
    });
    host.tray.onReport([this](unsigned message) { router.trayReport(message); });
  }

  Services services;
  FormTime formTime;
  EventRouter router;
};

// Qt's own session connection (its tray, accessibility) waits without a bound on a bus
// that does not answer, so Qt gets one only where the bus said hello in time.
void giveQtTheSessionBus(SessionPresence& presence, SessionBusGuard& sessionBus, Host& host) {
  if (!presence.answeredWithin(std::chrono::milliseconds(BusHelloMs)))
    keepQtOffTheBus();
  else if (presence.statusNotifierWatcher()) {
    host.tray.useStatusNotifier([&presence] {
      return presence.statusNotifierWatcher() &&
             presence.answersWithin(std::chrono::milliseconds(BusQuestionMs));
    });
    host.watchedTray.watchStatusNotifier(true);
  }
  sessionBus.release();
  // Qt chooses its tray's kind once, at the first question: here, while the bus is known
  // to answer (or Qt has none), and not later on the window's thread.
  (void)QSystemTrayIcon::isSystemTrayAvailable();
}

// --tray: hidden in the notification area from the start, as the minimise button leaves the
// window, where a tray is there to take the icon; false when the window is to show as a
// normal start shows it.
bool startInTray(Host& host, Core& core) {
  if (!host.watchedTray.available())
    return false;
  core.router.activate(ElementId::MinimiseButton);
  if (host.tray.iconShown())
    return true;
  // No icon after all: the hide minimised the window instead, which it never showed.
  host.widget.setWindowState(Qt::WindowNoState);
  return false;
}

// Shows the window, or hides it in the tray, and runs the event loop until the program ends.
int showAndRun(Host& host, Core& core, SessionPresence& presence, bool inTray) {
  // The bus name follows the window the user can reach.
  const auto load = [&core, &presence] {
    presence.claimName();
    core.router.load();
  };
  if (inTray && startInTray(host, core)) {
    // Nothing is painted: Form_Load runs as soon as the event loop does.
    QTimer::singleShot(0, &host.widget, load);
    return QApplication::exec();
  }
  // At the window system's default place: the window is not moved before this.
  host.widget.show();
  // Form_Load runs on the event loop once the window is painted, so its wait for the start-up's
  // answers does not hold up the first paint, and the window answers while they are out.
  qt::afterFirstPaint(host.widget, load);
  return QApplication::exec();
}

} // namespace
} // namespace xiaoshi::linux_app

int main(int argc, char** argv) {
  using namespace xiaoshi;
  using namespace xiaoshi::linux_app;

  // --help and --version answer and end, as does an argument the program does not know.
  const CommandLine commandLine = readCommandLine(argc, argv, XIAOSHI_VERSION);
  if (commandLine.exitStatus)
    return *commandLine.exitStatus;
  prepareForQt();

  // One program per session: a second start shows the first one's window and ends. The
  // lock and the socket decide it before the display is opened, and no bus has a say.
  const QString desktopId = QStringLiteral("com.example.lanxiu.xiaoshi");
  SessionBusGuard sessionBus;
  SingleInstance instance(desktopId);
  // A start for the tray (at login) leaves a running window as it is.
  if (!instance.claim())
    return commandLine.tray ? 0 : instance.askFirstToShow();
  SessionPresence presence(desktopId.toStdString());
  FromSessionBus fromBus;
  startPresence(presence, fromBus);

  OpeningDisplay openingDisplay;
  QApplication app(argc, argv);
  openingDisplay.done();
  SystemServices system;
  fetchStartUpEarly(system);
  settleApplication(desktopId, instance);
  QTranslator qtTexts;
  installTextsAndFace(qtTexts);
  const qt::Resources resources;
  QApplication::setWindowIcon(resources.clockIcon());

  Host host(resources, system.codec, instance);
  Core core(host, system);
  // A second start, the tray's menu and a tray that goes away bring the window back.
  const DesktopWays desktopWays(core.router, host.widget, host.tray, host.watchedTray, host.process,
                                instance);
  fromBus.show = [&core, &host] { bringToFront(core.router, host.widget); };
  fromBus.trayHostGone = [&host] { host.watchedTray.statusNotifierGone(); };

  giveQtTheSessionBus(presence, sessionBus, host);
  return showAndRun(host, core, presence, commandLine.tray);
}
