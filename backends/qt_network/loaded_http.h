// HTTP on Qt Network from a module opened at run time, so Qt Network and the libraries it
// brings are not loaded before the program needs them: on a helper thread while the window is
// built, with the start-up's first requests, or else with the first request.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::qt_network {

// Where the program's HTTP module lies: a fixed path from the program file's own place,
// never from the working directory or the environment. Empty if the program's place
// cannot be read.
std::string moduleBesideProgram();

// Opens the module at `modulePath` (an absolute path) when first asked, and hands every
// session and request on to the HTTP backend it makes; the module stays loaded. A module
// that is missing, cut short or not for this machine is never opened; then each session
// fails as unavailable, with the reason.
class LoadedHttp final : public Http {
public:
  // The clock must outlive this object.
  LoadedHttp(const ElapsedClock& clock, std::string modulePath);
  // Waits for nothing: a helper still opening the module or fetching is let go, and its
  // requests from then on are neither made nor timed.
  ~LoadedHttp() override;
  LoadedHttp(const LoadedHttp&) = delete;
  LoadedHttp& operator=(const LoadedHttp&) = delete;

  // Opens the module on a thread of its own at once, and there runs `fetches` against an
  // Http of the module whose gets wait on that thread, one after the other: the start-up's
  // requests, made while the window is built. The sessions then take their answers, in the
  // order they were fetched, for gets of the same addresses in the same order; the first
  // get that differs makes its own request, as every get after it does. A session asked for
  // meanwhile waits for the module to be open. Call it once a QCoreApplication exists: the
  // loader's lock, held while a module is mapped, would stall the application's own start.
  void startEarly(std::function<void(Http&)> fetches);

  Result<std::unique_ptr<HttpSession>> session() override;
  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override;

private:
  struct Module;

  // The backend the module makes, opened the first time it is asked for.
  Result<Http*> loaded();

  std::shared_ptr<Module> m_module;
};

} // namespace xiaoshi::qt_network
