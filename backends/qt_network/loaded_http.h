// HTTP on Qt Network from a module opened on first use, so Qt Network and the libraries it
// brings are not loaded before the program needs them (after its window is on screen).
#pragma once

#include <memory>
#include <string>

#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::qt_network {

// Where the program's HTTP module lies: a fixed path from the program file's own place,
// never from the working directory or the environment. Empty if the program's place
// cannot be read.
std::string moduleBesideProgram();

// Opens the module at `modulePath` (an absolute path) on the first session and hands
// every session on to the HTTP backend it makes; the module stays loaded. When the
// module cannot be opened, each session fails as unavailable, with the reason.
class LoadedHttp final : public Http {
public:
  // The clock must outlive this object.
  LoadedHttp(const ElapsedClock& clock, std::string modulePath);
  ~LoadedHttp() override;

  Result<std::unique_ptr<HttpSession>> session() override;
  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override;

private:
  // The backend the module makes, opened the first time it is asked for.
  Result<Http*> loaded();

  const ElapsedClock& m_clock;
  std::string m_modulePath;
  std::unique_ptr<Http> m_loaded;
};

} // namespace xiaoshi::qt_network
