// The HTTP request component on libcurl: one easy handle per request object.
#include "platform/curl/curl_http.h"

#include <curl/curl.h>

#include <optional>
#include <string>

namespace xiaoshi {

namespace {

// Only plain web addresses, also after a redirect: never file://, ftp:// and the like.
constexpr const char* AllowedProtocols = "http,https";

class CurlRequest final : public HttpRequest {
public:
  CurlRequest(CURL* curl, const CurlHttpLimits& limits) : m_curl(curl), m_limits(limits) {
    // libcurl sends "Accept: */*" by itself; an empty value takes it out, so
    // the only header that goes out is Host.
    m_headers = curl_slist_append(nullptr, "Accept:");
  }
  ~CurlRequest() override {
    curl_easy_cleanup(m_curl);
    curl_slist_free_all(m_headers);
  }
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  Status open(std::string_view method, std::string_view url, bool async) override {
    m_opened = false;
    m_body.reset();
    if (async)
      return makeError(ErrorKind::Failed, "only synchronous requests are offered");
    if (method != "Get" && method != "GET")
      return makeError(ErrorKind::Failed, "only GET is offered");
    m_url = url;
    m_opened = true;
    return {};
  }

  Status send() override {
    // Every open and send starts anew: no earlier body survives either.
    m_body.reset();
    if (!m_opened)
      return makeError(ErrorKind::Failed, "send before open");
    m_opened = false;
    m_received.clear();
    m_tooBig = false;
    if (!m_headers)
      return makeError(ErrorKind::Failed, "out of memory");

    // The handle keeps its connection between requests; every option is set
    // anew so nothing of the last request carries over.
    curl_easy_reset(m_curl);
    CURLcode code = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
      if (code == CURLE_OK)
        code = curl_easy_setopt(m_curl, option, value);
    };
    set(CURLOPT_URL, m_url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPHEADER, m_headers);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_limits.connectTimeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(m_limits.totalTimeout.count()));
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, m_limits.maxRedirects);
    set(CURLOPT_PROTOCOLS_STR, AllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
    // Refused up front when the length is announced; the write callback
    // catches a body that comes without one.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodyBytes));
    set(CURLOPT_WRITEFUNCTION, &CurlRequest::write);
    set(CURLOPT_WRITEDATA, this);
    if (code != CURLE_OK)
      return makeError(ErrorKind::Failed, curl_easy_strerror(code));

    code = curl_easy_perform(m_curl);
    if (m_tooBig)
      return makeError(ErrorKind::Failed, "the answer is too long");
    if (code != CURLE_OK)
      return makeError(ErrorKind::Failed, curl_easy_strerror(code));

    long status = 0;
    if (curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
      return makeError(ErrorKind::Failed, "no status");
    // An error page must never pass for a date or a time.
    if (status < 200 || status > 299)
      return makeError(ErrorKind::Failed, "HTTP status " + std::to_string(status));

    m_body = std::move(m_received);
    m_received = {};
    return {};
  }

  Result<std::vector<std::uint8_t>> responseBody() const override {
    if (!m_body)
      return makeError(ErrorKind::Failed, "no finished answer");
    return *m_body;
  }

private:
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<CurlRequest*>(self);
    const std::size_t bytes = size * count;
    if (request.m_received.size() + bytes > request.m_limits.maxBodyBytes) {
      request.m_tooBig = true;
      return 0; // anything short of `bytes` aborts the transfer
    }
    request.m_received.insert(request.m_received.end(), data, data + bytes);
    return bytes;
  }

  CURL* m_curl;
  CurlHttpLimits m_limits;
  curl_slist* m_headers = nullptr;
  std::string m_url;
  bool m_opened = false;
  bool m_tooBig = false;
  std::vector<std::uint8_t> m_received;
  std::optional<std::vector<std::uint8_t>> m_body;
};

} // namespace

CurlHttpFactory::CurlHttpFactory() : CurlHttpFactory(CurlHttpLimits{}) {}

CurlHttpFactory::CurlHttpFactory(const CurlHttpLimits& limits) : m_limits(limits) {
  // libcurl counts these calls, so a second factory (in tests) is harmless.
  m_initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

CurlHttpFactory::~CurlHttpFactory() {
  if (m_initialised)
    curl_global_cleanup();
}

Result<std::unique_ptr<HttpRequest>> CurlHttpFactory::create() {
  if (!m_initialised)
    return makeError(ErrorKind::Unavailable, "libcurl could not start");
  CURL* curl = curl_easy_init();
  if (!curl)
    return makeError(ErrorKind::Unavailable, "libcurl has no handle");
  return std::unique_ptr<HttpRequest>(std::make_unique<CurlRequest>(curl, m_limits));
}

} // namespace xiaoshi
