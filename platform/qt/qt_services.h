// The Qt 6 Widgets runtime: the window, its elements and timers, boxes, tray and process.
#pragma once

#include <QSystemTrayIcon>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/elements.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/process.h"
#include "platform/qt/qt_paint.h"
#include "platform/text_codec.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "window/element_texts.h"

namespace xiaoshi {
class EventRouter;
}

namespace xiaoshi::qt {

// The title every box carries when it is given none.
QString applicationTitle();

// Loads Qt's own Simplified Chinese texts (the boxes' buttons) into the
// application; false when they are not installed.
bool installQtTranslation(QTranslator& translator);

// The elements as the layout creates them: fields and captions as texts, the
// timers as QTimers whose ticks go to one handler.
class QtElements final : public Elements {
public:
  QtElements();

  Result<std::string> text(std::string_view field) const override;
  Status setText(std::string_view field, std::string_view text) override;
  Status setCaption(std::string_view label, std::string_view caption) override;
  Status setTimerEnabled(std::string_view timer, bool enabled) override;
  Status setTimerInterval(std::string_view timer, std::chrono::milliseconds interval) override;

  // A label's caption now.
  std::string caption(std::string_view label) const;
  bool timerEnabled(std::string_view timer) const;

  void onTick(std::function<void(std::string_view timer)> handler) {
    m_onTick = std::move(handler);
  }
  void onCaptionChanged(std::function<void()> handler) { m_onCaption = std::move(handler); }

private:
  ElementTexts m_texts;
  std::map<std::string, std::unique_ptr<QTimer>, std::less<>> m_timers;
  std::function<void(std::string_view)> m_onTick;
  std::function<void()> m_onCaption;
};

// The frameless window: painted by the core, its mouse events routed by the core.
class FormWidget final : public QWidget {
public:
  FormWidget(const Resources& resources, const QtElements& elements);

  void setRouter(EventRouter* router) { m_router = router; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void updateCursor(QPoint position);

  const Resources& m_resources;
  const QtElements& m_elements;
  EventRouter* m_router = nullptr;
};

class QtWindow final : public Window {
public:
  QtWindow(FormWidget& widget, const Resources& resources);

  Status setLeft(float twips) override;
  Status setTop(float twips) override;
  Status setState(WindowState state) override;
  Status show() override;
  Status hide() override;
  std::uint32_t handle() const override;
  std::uint32_t iconHandle() const override;
  std::string caption() const override;

private:
  FormWidget& m_widget;
  const Resources& m_resources;
};

class QtMessageBox final : public MessageBox {
public:
  QtMessageBox(const Resources& resources) : m_resources(resources) {}
  Status show(std::string_view prompt, int buttons, std::optional<std::string_view> title) override;

private:
  const Resources& m_resources;
};

class QtPointer final : public Pointer {
public:
  Result<ScreenPoint> position() const override;
};

// The notification-area icon. Its mouse actions are reported as the numbers
// of the mouse messages they stand for.
class QtTray final : public Tray {
public:
  QtTray(const TextCodec& codec, const Resources& resources);

  bool available() const override;
  Status notify(TrayMessage message, TrayRecordBytes& record) override;

  void onReport(std::function<void(unsigned message)> handler) { m_onReport = std::move(handler); }
  void hideIcon() { m_icon.hide(); }
  const QSystemTrayIcon& icon() const { return m_icon; }

  // The messages an activation stands for.
  static std::vector<unsigned> messagesFor(QSystemTrayIcon::ActivationReason reason,
                                           bool statusNotifier);

private:
  const TextCodec& m_codec;
  QSystemTrayIcon m_icon;
  std::function<void(unsigned)> m_onReport;
};

class QtProcess final : public Process {
public:
  explicit QtProcess(QtTray& tray) : m_tray(tray) {}
  Status openInBrowser(std::string_view address) override;
  void endProcess() override;

private:
  QtTray& m_tray;
};

} // namespace xiaoshi::qt
