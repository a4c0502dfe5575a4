// What the program says on standard error: Qt's fatal and critical messages, and one
// Chinese line when no display can be opened.
#pragma once

namespace xiaoshi::linux_app {

// Replaces Qt's message output: fatal and critical messages go to standard error,
// the rest is not written anywhere.
void installMessageHandler();

// Around the construction of the application, where a fatal message means the window
// system could not be reached: the program then says which display in one line and
// ends with status 1.
class OpeningDisplay {
public:
  OpeningDisplay();
  ~OpeningDisplay();
  // The application stands: from here a fatal message is Qt's own again.
  void done();
  OpeningDisplay(const OpeningDisplay&) = delete;
  OpeningDisplay& operator=(const OpeningDisplay&) = delete;
};

} // namespace xiaoshi::linux_app
