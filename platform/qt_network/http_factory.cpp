// The HTTP request component on Qt Network: makes the request objects.
#include "platform/qt_network/http_factory.h"

#include <QCoreApplication>

#include "platform/qt_network/http_request.h"

namespace xiaoshi::qt_network {

Result<std::unique_ptr<HttpRequest>> QtHttpFactory::create() {
  // The wait runs an event loop, which needs the application object.
  if (QCoreApplication::instance() == nullptr)
    return makeError(ErrorKind::Unavailable, "no QCoreApplication");
  // Each request object holds everything it uses, so it may outlive the factory.
  return std::unique_ptr<HttpRequest>(std::make_unique<QtHttpRequest>(m_limits));
}

} // namespace xiaoshi::qt_network
