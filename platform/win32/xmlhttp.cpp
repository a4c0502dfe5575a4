// Open("Get", address, False), send, ResponseBody on the system's XMLHTTP component.
#include "platform/win32/xmlhttp.h"

#include "platform/win32/windows_headers.h"

#include <msxml2.h>
#include <oleauto.h>
#include <wininet.h>

#include <string>

#include "platform/win32/cp936_codec.h"

// The interface's published identifier; MinGW's import libraries do not carry it.
extern "C" const IID IID_IXMLHTTPRequest = {
    0xed8c108d, 0x4349, 0x11d2, {0x91, 0xa4, 0x00, 0xc0, 0x4f, 0x79, 0x69, 0xe8}};

namespace xiaoshi::win32 {

namespace {

// For step "open" and HRESULT 0x80070005 the message reads "open failed: 0x80070005". The eight
// padded digits and the terminator fit the 16-character buffer.
Error comError(const char* step, HRESULT hr) {
  char code[16];
  wsprintfA(code, "%08lX", static_cast<unsigned long>(hr));
  return makeError(ErrorKind::Failed, std::string(step) + " failed: 0x" + code);
}

// A BSTR owned for one call.
class Bstr {
public:
  // The length is passed along, so a null character inside the text does not cut it short. A
  // failed allocation leaves a null pointer, which operator bool reports; an empty text still
  // yields a non-null BSTR.
  explicit Bstr(const std::wstring& text)
      : m_value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(m_value); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return m_value; }
  explicit operator bool() const { return m_value != nullptr; }

private:
  BSTR m_value;
};

// Owns what a COM call stores in the VARIANT, so the body's array is released on every way out of
// send.
class Variant {
public:
  // Starts as VT_EMPTY, which makes clearing it valid even when the call stored nothing.
  Variant() { VariantInit(&m_value); }
  ~Variant() { VariantClear(&m_value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT& get() { return m_value; }

private:
  VARIANT m_value;
};

// One request, used in the order open, send, responseBody. Two flags keep that order: a successful
// open allows one send, and only a send that got a complete 2xx answer lets the body be read.
class XmlHttpRequest final : public HttpRequest {
public:
  // Takes over the caller's reference without an AddRef; the destructor gives it back.
  XmlHttpRequest(IXMLHTTPRequest* request, std::size_t maxBodyBytes)
      : m_request(request), m_maxBodyBytes(maxBodyBytes) {}
  ~XmlHttpRequest() override { m_request->Release(); }
  XmlHttpRequest(const XmlHttpRequest&) = delete;
  XmlHttpRequest& operator=(const XmlHttpRequest&) = delete;

  Status open(std::string_view method, std::string_view url, bool async) override {
    // The old answer goes before any check, so after a failed open responseBody reports an error
    // instead of the previous body.
    m_sent = false;
    m_body.clear();
    if (async)
      return makeError(ErrorKind::Failed, "only synchronous requests are offered");
    auto wideMethod = toWide(method);
    auto wideUrl = toWide(url);
    if (!wideMethod || !wideUrl)
      return makeError(ErrorKind::Failed, "the request is not valid text");
    // The component keeps answers in the system's web cache, and a time
    // service that says nothing about caching would be answered from there
    // with an old date. Dropping the entry first asks the service every time,
    // without a request header of our own.
    DeleteUrlCacheEntryW(wideUrl->c_str());
    const Bstr bstrMethod(*wideMethod);
    const Bstr bstrUrl(*wideUrl);
    if (!bstrMethod || !bstrUrl)
      return makeError(ErrorKind::Failed, "out of memory");
    // A plain VARIANT is enough here: a boolean or an error code owns nothing that needs clearing.
    VARIANT asyncFlag;
    VariantInit(&asyncFlag);
    asyncFlag.vt = VT_BOOL;
    asyncFlag.boolVal = VARIANT_FALSE;
    // No user name and no password: both left out.
    VARIANT missing;
    VariantInit(&missing);
    // This pair is COM's convention for an optional argument that was left out; an empty string
    // would instead count as a value given.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    const HRESULT hr =
        m_request->open(bstrMethod.get(), bstrUrl.get(), asyncFlag, missing, missing);
    if (FAILED(hr))
      return comError("open", hr);
    m_opened = true;
    return {};
  }

  Status send() override {
    if (!m_opened)
      return makeError(ErrorKind::Failed, "send before open");
    // Cleared before the attempt, so a failed send also needs a new open before the next one.
    m_opened = false;
    VARIANT noBody;
    VariantInit(&noBody);
    HRESULT hr = m_request->send(noBody);
    if (FAILED(hr))
      return comError("send", hr);
    long status = 0;
    // A successful send only means that an answer came; a 404 gets this far too, so the status is
    // judged separately.
    hr = m_request->get_status(&status);
    if (FAILED(hr))
      return comError("status", hr);
    // An error page must never pass for a date or a time.
    if (status < 200 || status > 299)
      return makeError(ErrorKind::Failed, "HTTP status " + std::to_string(status));

    Variant body;
    hr = m_request->get_responseBody(&body.get());
    if (FAILED(hr))
      return comError("responseBody", hr);
    auto bytes = bytesOf(body.get());
    if (!bytes)
      return bytes.error();
    m_body = std::move(bytes).value();
    // Set last, once the body is copied: every earlier return leaves the request without a
    // readable answer.
    m_sent = true;
    return {};
  }

  // Hands out a copy, so it can be called repeatedly until the next open. An empty body is a
  // success here, distinct from having no answer.
  Result<std::vector<std::uint8_t>> responseBody() const override {
    if (!m_sent)
      return makeError(ErrorKind::Failed, "no finished answer");
    return m_body;
  }

private:
  // The body: a one-dimensional SAFEARRAY of bytes; an empty body may come as no array.
  Result<std::vector<std::uint8_t>> bytesOf(VARIANT& body) const {
    if (body.vt == VT_EMPTY || body.vt == VT_NULL)
      return std::vector<std::uint8_t>();
    // The type is tested first because parray has a meaning only when the VARIANT holds an array.
    if (body.vt != (VT_ARRAY | VT_UI1) || body.parray == nullptr)
      return makeError(ErrorKind::Failed, "the body is not an array of bytes");
    SAFEARRAY* array = body.parray;
    if (SafeArrayGetDim(array) != 1)
      return makeError(ErrorKind::Failed, "the body is not an array of bytes");
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)))
      return makeError(ErrorKind::Failed, "the body has no bounds");
    // Both bounds are inclusive: 0 and 9 give 10 bytes, 0 and -1 give none. The sum is done in 64
    // bits because extreme bounds would overflow a LONG.
    const LONGLONG count = static_cast<LONGLONG>(upper) - lower + 1;
    if (count <= 0)
      return std::vector<std::uint8_t>();
    // The count is positive by now, so the unsigned cast cannot wrap. The limit itself is allowed:
    // with 65536, a body of 65536 bytes passes and one of 65537 fails before it is copied.
    if (static_cast<unsigned long long>(count) > m_maxBodyBytes)
      return makeError(ErrorKind::Failed, "the answer is too long");
    void* data = nullptr;
    // Locks the array; the pointer is good only until the matching unaccess, so the bytes are
    // copied in between.
    if (FAILED(SafeArrayAccessData(array, &data)))
      return makeError(ErrorKind::Failed, "the body cannot be read");
    const auto* first = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> bytes(first, first + count);
    SafeArrayUnaccessData(array);
    return bytes;
  }

  // An owned reference, released in the destructor.
  IXMLHTTPRequest* m_request;
  std::size_t m_maxBodyBytes;
  std::vector<std::uint8_t> m_body;
  bool m_opened = false;
  bool m_sent = false;
};

} // namespace

Result<std::unique_ptr<HttpRequest>> XmlHttpFactory::create() {
  CLSID clsid;
  // Looks the class up by name in the registry, so a system without the component fails here with
  // its own message.
  HRESULT hr = CLSIDFromProgID(L"Microsoft.XMLHTTP", &clsid);
  if (FAILED(hr))
    return comError("Microsoft.XMLHTTP", hr);
  IXMLHTTPRequest* request = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLHTTPRequest,
                        reinterpret_cast<void**>(&request));
  if (FAILED(hr) || request == nullptr)
    return comError("CoCreateInstance", hr);
  return std::unique_ptr<HttpRequest>(std::make_unique<XmlHttpRequest>(request, m_maxBodyBytes));
}

} // namespace xiaoshi::win32
