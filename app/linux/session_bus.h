// Qt's own session bus connection, made only where a bus that does not answer can hold up nothing.
#pragma once

#include <functional>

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

// Makes Qt's own session connection fail at once, for good, so nothing of Qt's (the
// tray, accessibility) can wait on a bus that did not answer in time.
void keepQtOffTheBus();

// HANDLER as a function that, called on any thread, runs it on the user-interface thread
// once the application stands: what the session presence's thread hands the window.
std::function<void()> onUserThread(std::function<void()> handler);

} // namespace xiaoshi::linux_app
