// One running program per user session: a later start asks the first to show its window.
#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>

class QDBusVirtualObject;

namespace xiaoshi::linux_app {

// The first start owns a well-known name on the session bus, the desktop id, and answers
// org.freedesktop.Application.Activate at the id's object path. Where no session bus
// answers, it holds a lock file and listens on a local socket in the user's private
// runtime directory instead. A later start finds either and asks the first to show itself.
class SingleInstance {
public:
  // The id names the bus name, the object path and the socket: cn.example.app.
  explicit SingleInstance(QString id);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the program to run: the first, or one that found no way to
  // tell (the window then opens as it always did).
  bool claim();
  // For a start that is not the first: asks the first to show its window, and gives
  // the exit status (0 once it said it will; 1, said on standard error, when it did not).
  int askFirstToShow();

  // Called on the user-interface thread each time a later start asks.
  void onShowRequested(std::function<void()> handler) { m_onShow = std::move(handler); }

private:
  bool claimBusName();
  bool claimSocket();
  bool askOverBus();
  bool askOverSocket();
  void requested();

  QString m_id;
  QString m_objectPath;
  QString m_socketPath;
  enum class Way { None, Bus, Socket } m_way = Way::None;
  std::unique_ptr<QDBusVirtualObject> m_busObject;
  // The lock on the socket's lock file, which the system lets go when the program ends.
  int m_lockFd = -1;
  QLocalServer m_server;
  std::function<void()> m_onShow;
};

} // namespace xiaoshi::linux_app
