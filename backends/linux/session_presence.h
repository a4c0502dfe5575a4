// The program on the session bus: its name, its Activate and the tray's watcher, on a
// connection and a thread of its own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace xiaoshi {

// A bus daemon that stops answering holds up only this presence's thread. The thread says
// hello, follows the StatusNotifier watcher's name, and once asked owns the desktop id's name
// and answers org.freedesktop.Application.Activate at its object path. Where the bus does not
// answer, nothing is claimed and nothing is said.
class SessionPresence {
public:
  // The id names the bus name and the object path: cn.example.app.
  explicit SessionPresence(const std::string& id);
  ~SessionPresence();
  SessionPresence(const SessionPresence&) = delete;
  SessionPresence& operator=(const SessionPresence&) = delete;

  // Both set before start(), and called on the bus thread: a handler hands its work on to
  // the thread it belongs to.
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

  struct Shared;

private:
  std::shared_ptr<Shared> m_shared;
};

} // namespace xiaoshi
