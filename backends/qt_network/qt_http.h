// HTTP on Qt Network: every request on the process's one HTTP thread; a get waits for it in a
// local event loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "backends/qt_network/module_entry.h"
#include "platform/elapsed_clock.h"
#include "platform/http.h"

namespace xiaoshi::qt_network {

class EarlyAnswers;

// What a request may take. The program uses the defaults; tests shorten them.
struct HttpLimits {
  // From the start (or a followed redirect) until the request has gone out:
  // name lookup, connection and TLS handshake.
  std::chrono::milliseconds connectTimeout{5000};
  // The whole request, redirects included.
  std::chrono::milliseconds totalTimeout{10000};
  int maxRedirects = 5;
  std::size_t maxBodyBytes = 64 * 1024;
};

// A plain GET with Qt's own headers and none of ours: connect time-out 5 s,
// whole request 10 s, up to 5 redirects over http and https only, and a body
// over 64 KiB or cut short is a failure. The final answer comes back with its
// status, whatever it is.
// Certificates are checked and the system's proxy settings apply, with the
// hosts no_proxy names reached directly. Every request, its redirects, limits and
// decompression run on the process's HTTP thread, with its one access manager,
// which also reads the clock for the answer's times; the connections close when
// the last session and request let go of them, so none outlives the call that
// opened it. A get waits in a local event loop, so the window goes on answering;
// a started request's callback runs on the thread that started it, from its event
// loop. Needs a QCoreApplication.
class QtHttp final : public ModuleHttp {
public:
  // The clock must outlive every session and every request.
  explicit QtHttp(const ElapsedClock& clock);
  QtHttp(const ElapsedClock& clock, const HttpLimits& limits);
  ~QtHttp() override;

  Result<std::unique_ptr<HttpSession>> session() override;
  Result<std::unique_ptr<HttpRequest>> start(std::string_view url, HttpDone done) override;

  void expectEarly() override;
  void fetchEarly(const std::function<void(Http&)>& fetches) override;
  void endEarly() override;

private:
  const ElapsedClock& m_clock;
  HttpLimits m_limits;
  std::shared_ptr<EarlyAnswers> m_early;
};

} // namespace xiaoshi::qt_network
