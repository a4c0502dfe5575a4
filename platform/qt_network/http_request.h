// One request object on Qt Network: Open, send, ResponseBody, waiting in a local event loop.
#pragma once

#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/http.h"
#include "platform/qt_network/http_factory.h"

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

namespace xiaoshi::qt_network {

// Holds its own access manager, so the connection it opens serves its own
// requests only and closes with it.
class QtHttpRequest final : public HttpRequest {
public:
  explicit QtHttpRequest(const HttpLimits& limits);
  // Safe while send() waits: the wait ends, and that send fails.
  ~QtHttpRequest() override;
  QtHttpRequest(const QtHttpRequest&) = delete;
  QtHttpRequest& operator=(const QtHttpRequest&) = delete;

  Status open(std::string_view method, std::string_view url, bool async) override;
  Status send() override;
  Result<std::vector<std::uint8_t>> responseBody() const override;

private:
  struct Wait;

  HttpLimits m_limits;
  std::unique_ptr<QNetworkAccessManager> m_network;
  QUrl m_url;
  bool m_opened = false;
  std::optional<std::vector<std::uint8_t>> m_body;
  // The send that is waiting, on its own stack; null when none is.
  Wait* m_wait = nullptr;
};

} // namespace xiaoshi::qt_network
