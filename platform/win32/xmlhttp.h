// The HTTP request component: the system's "Microsoft.XMLHTTP" over COM.
#pragma once

#include <cstddef>

#include "platform/http.h"

namespace xiaoshi::win32 {

// Each request object holds its own COM object, created by the ProgID and
// released with it. A final status that is not 2xx is a failure, and so is
// a body over maxBodyBytes. COM must be initialised on the calling thread.
class XmlHttpFactory final : public HttpFactory {
public:
  explicit XmlHttpFactory(std::size_t maxBodyBytes = 64 * 1024) : m_maxBodyBytes(maxBodyBytes) {}

  Result<std::unique_ptr<HttpRequest>> create() override;

private:
  std::size_t m_maxBodyBytes;
};

} // namespace xiaoshi::win32
