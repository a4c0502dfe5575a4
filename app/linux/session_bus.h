// Keeps the D-Bus library from starting a session bus of its own where the session has none.
#pragma once

namespace xiaoshi::linux_app {

// Where neither the environment nor the user's runtime directory names a session bus,
// libdbus would launch one for the X display at the first use, and it would outlive the
// program. Made before anything uses the bus, this names an address that cannot be
// reached instead; release() gives the environment back to the programs this one starts
// once the connection, failed, is made for good.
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

} // namespace xiaoshi::linux_app
