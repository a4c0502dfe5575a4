// The session bus, spoken to only where a bus that does not answer can hold up nothing.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace xiaoshi::linux_app {

// Keeps the D-Bus library from starting a session bus of its own where the session has none.
// Where neither the environment nor the user's runtime directory names a session bus,
// libdbus would launch one for the X display at the first use, and it would outlive the
// program. Made before anything uses the bus, this names an address that cannot be
// reached instead; release() gives the environment back to the programs this one starts.
class SessionBusGuard {
public:
  SessionBusGuard();
  ~SessionBusGuard();
  SessionBusGuard(const SessionBusGuard&) = delete;
  SessionBusGuard& operator=(const SessionBusGuard&) = delete;

  void release();

private:
  bool m_set = false;
};

// The program on the session bus, on a connection and a thread of its own: a bus daemon
// that stops answering holds up only that thread. The thread says hello, follows the
// StatusNotifier watcher's name, and once asked owns the desktop id's name and answers
// org.freedesktop.Application.Activate at its object path. Where the bus does not answer,
// nothing is claimed and nothing is said.
class SessionBusPresence {
public:
  // The id names the bus name and the object path: cn.example.app.
  explicit SessionBusPresence(QString id);
  ~SessionBusPresence();
  SessionBusPresence(const SessionBusPresence&) = delete;
  SessionBusPresence& operator=(const SessionBusPresence&) = delete;

  // Both called on the user-interface thread; set before start().
  void onActivate(std::function<void()> handler);
  void onStatusNotifierGone(std::function<void()> handler);
  // Starts the thread, with the session bus address the environment names now.
  void start();

  // Waits at most WAIT for the bus's hello; true when it answered.
  bool answeredWithin(std::chrono::milliseconds wait);
  // Whether the StatusNotifier watcher was on the bus when it last said.
  bool statusNotifierWatcher() const;
  // Asks the bus a question and waits at most WAIT for the answer.
  bool answersWithin(std::chrono::milliseconds wait);
  // Owns the name as soon as the bus answers (at once where it has).
  void claimName();
  // Whether the name is this program's (for tests and the notes).
  bool ownsName() const;

  // Makes Qt's own session connection fail at once, for good, so nothing of Qt's (the
  // tray, accessibility) can wait on a bus that did not answer in time.
  static void keepQtOffTheBus();

  struct Shared;

private:
  std::shared_ptr<Shared> m_shared;
};

} // namespace xiaoshi::linux_app
