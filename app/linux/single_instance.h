// One running program per user session: a later start asks the first to show its window.
#pragma once

#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <string>

class QSocketNotifier;

namespace xiaoshi::linux_app {

// A lock file and a local socket in the user's private runtime directory decide which start
// is the first: the first holds the lock for its life and listens on the socket, and a later
// start finds the lock taken and asks over the socket. Nothing here speaks to a bus, so a
// stalled session bus holds up no start; and nothing needs Qt Network.
class SingleInstance {
public:
  // The id names the socket: cn.example.app.
  explicit SingleInstance(QString id);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the program to run: the first, or one that found no way to
  // tell (the window then opens as it always did, and standard error says the start is
  // unchecked). Nothing is made or reached in a runtime folder that is not the user's
  // alone. Needs no QCoreApplication.
  bool claim();
  // For a start that is not the first: asks the first to show its window, and gives
  // the exit status (0 once it said it will; 1, said on standard error, when it did not).
  int askFirstToShow();
  // Answers later starts on the event loop; once the application stands.
  void listen();
  // Takes the socket away: called on every way out the program takes.
  void release();

  // Called on the user-interface thread each time a later start asks.
  void onShowRequested(std::function<void()> handler) { m_onShow = std::move(handler); }

private:
  struct Peer;
  bool openFolder();
  bool claimWithLock();
  bool claimSocketAlone();
  bool bindSocket();
  bool askOverSocket(int waitMs);
  void accept();
  void rest();
  void read(Peer* peer);
  void drop(Peer* peer);

  QString m_id;
  // The runtime folder as Qt names it, the socket's name in it, and its path.
  std::string m_folder;
  std::string m_name;
  std::string m_socketPath;
  // The runtime folder, held open from its check on: the lock and the socket are made in it.
  int m_folderFd = -1;
  // Taken for the program's life. The system drops the lock of a program that ended in
  // any way, so no lock is ever stale and two starts at once cannot both take it.
  int m_lockFd = -1;
  int m_listenFd = -1;
  bool m_first = true;
  std::unique_ptr<QSocketNotifier> m_listening;
  std::list<std::unique_ptr<Peer>> m_peers;
  std::function<void()> m_onShow;
};

// Whether a socket path fits an AF_UNIX address.
bool fitsSocketAddress(const std::string& path);
// Takes away the socket this program listens on, if any; safe in a signal handler and
// before std::_Exit.
void removeInstanceSocket() noexcept;

} // namespace xiaoshi::linux_app
