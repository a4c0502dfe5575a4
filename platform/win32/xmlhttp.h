// The HTTP request component: the system's "Microsoft.XMLHTTP" over COM.
#pragma once

#include <cstddef>

#include "platform/http.h"

namespace xiaoshi::win32 {

// What a request may take. The program uses the defaults; tests shorten them.
struct XmlHttpLimits {
  // Handed to WinINet as the process's defaults (Wine does not apply them).
  unsigned long connectTimeoutMs = 5000;
  // The whole request: the window stops waiting then, whatever the component does.
  unsigned long totalTimeoutMs = 10000;
  std::size_t maxBodyBytes = 64 * 1024;
};

// Each send runs the component synchronously on a thread of its own, in an apartment
// of its own, while the calling thread waits for it and dispatches its messages, so
// the window goes on painting and answering. A final status that is not 2xx is a
// failure, and so is a body over maxBodyBytes or an answer that takes longer than the
// whole-request time-out. COM must be initialised on the calling thread.
class XmlHttpFactory final : public HttpFactory {
public:
  XmlHttpFactory() : XmlHttpFactory(XmlHttpLimits{}) {}
  explicit XmlHttpFactory(const XmlHttpLimits& limits);

  Result<std::unique_ptr<HttpRequest>> create() override;

private:
  XmlHttpLimits m_limits;
};

} // namespace xiaoshi::win32
