// Open("Get", address, False), send, ResponseBody on the system's XMLHTTP component, run on a
// thread of its own while the window's thread dispatches its messages.
#include "backends/win32/xmlhttp.h"

#include "backends/win32/windows_headers.h"

#include <msxml2.h>
#include <oleauto.h>
#include <wininet.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backends/win32/cp936_codec.h"

// The interface's published identifier; MinGW's import libraries do not carry it.
extern "C" const IID IID_IXMLHTTPRequest = {
    0xed8c108d, 0x4349, 0x11d2, {0x91, 0xa4, 0x00, 0xc0, 0x4f, 0x79, 0x69, 0xe8}};

namespace xiaoshi::win32 {

namespace {

Error comError(const char* step, HRESULT hr) {
  char code[16];
  wsprintfA(code, "%08lX", static_cast<unsigned long>(hr));
  return makeError(ErrorKind::Failed, std::string(step) + " failed: 0x" + code);
}

// A BSTR owned for one call.
class Bstr {
public:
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

class Variant {
public:
  Variant() { VariantInit(&m_value); }
  ~Variant() { VariantClear(&m_value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT& get() { return m_value; }

private:
  VARIANT m_value;
};

// The body: a one-dimensional SAFEARRAY of bytes; an empty body may come as no array.
Result<std::vector<std::uint8_t>> bytesOf(VARIANT& body, std::size_t maxBodyBytes) {
  if (body.vt == VT_EMPTY || body.vt == VT_NULL)
    return std::vector<std::uint8_t>();
  if (body.vt != (VT_ARRAY | VT_UI1) || body.parray == nullptr)
    return makeError(ErrorKind::Failed, "the body is not an array of bytes");
  SAFEARRAY* array = body.parray;
  if (SafeArrayGetDim(array) != 1)
    return makeError(ErrorKind::Failed, "the body is not an array of bytes");
  LONG lower = 0;
  LONG upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
    return makeError(ErrorKind::Failed, "the body has no bounds");
  const LONGLONG count = static_cast<LONGLONG>(upper) - lower + 1;
  if (count <= 0)
    return std::vector<std::uint8_t>();
  if (static_cast<unsigned long long>(count) > maxBodyBytes)
    return makeError(ErrorKind::Failed, "the answer is too long");
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data)))
    return makeError(ErrorKind::Failed, "the body cannot be read");
  const auto* first = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> bytes(first, first + count);
  SafeArrayUnaccessData(array);
  return bytes;
}

// One exchange, shared by the thread that runs it and the thread that waits for it: each
// holds a reference, and the last to let go frees it. The waiting thread reads the result
// only after `done` is set, which the running thread does last.
struct Exchange {
  Exchange(std::wstring urlText, std::size_t cap)
      : url(std::move(urlText)), maxBodyBytes(cap),
        done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Exchange() {
    if (done)
      CloseHandle(done);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void release() {
    if (InterlockedDecrement(&references) == 0)
      delete this;
  }

  const std::wstring url;
  const std::size_t maxBodyBytes;
  HANDLE done;
  LONG references = 2;
  Status result = makeError(ErrorKind::Failed, "no answer");
  long status = 0;
  std::vector<std::uint8_t> body;
};

// Open, send, status and body on a component of this thread's own apartment.
Status exchange(Exchange& job) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(L"Microsoft.XMLHTTP", &clsid);
  if (FAILED(hr))
    return comError("Microsoft.XMLHTTP", hr);
  IXMLHTTPRequest* request = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLHTTPRequest,
                        reinterpret_cast<void**>(&request));
  if (FAILED(hr) || request == nullptr)
    return comError("CoCreateInstance", hr);
  struct Releaser {
    IXMLHTTPRequest* request;
    ~Releaser() { request->Release(); }
  } releaser{request};

  // Every request is a GET.
  const Bstr method(L"Get");
  const Bstr url(job.url);
  if (!method || !url)
    return makeError(ErrorKind::Failed, "out of memory");
  VARIANT asyncFlag;
  VariantInit(&asyncFlag);
  asyncFlag.vt = VT_BOOL;
  asyncFlag.boolVal = VARIANT_FALSE;
  // No user name and no password: both left out.
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  hr = request->open(method.get(), url.get(), asyncFlag, missing, missing);
  if (FAILED(hr))
    return comError("open", hr);
  VARIANT noBody;
  VariantInit(&noBody);
  hr = request->send(noBody);
  if (FAILED(hr))
    return comError("send", hr);
  long status = 0;
  hr = request->get_status(&status);
  if (FAILED(hr))
    return comError("status", hr);
  // A server's status has three digits. Some versions of the component give WinINet's own
  // error numbers (12001 and up) there when the request failed.
  if (status < 100 || status > 999)
    return makeError(ErrorKind::Failed, "no HTTP answer: " + std::to_string(status));
  job.status = status;
  Variant body;
  hr = request->get_responseBody(&body.get());
  if (FAILED(hr))
    return comError("responseBody", hr);
  // The component shows no part of the body before it is complete, in either mode.
  job.body = XIAOSHI_TRY(bytesOf(body.get(), job.maxBodyBytes));
  return {};
}

DWORD WINAPI runExchange(void* parameter) {
  auto* job = static_cast<Exchange*>(parameter);
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(initialised)) {
    job->result = exchange(*job);
    CoUninitialize();
  } else {
    job->result = comError("CoInitializeEx", initialised);
  }
  SetEvent(job->done);
  job->release();
  return 0;
}

// Waits for the exchange, dispatching this thread's messages meanwhile: the window
// paints, ticks, moves and answers. The core ignores clicks on handlers' elements while
// one runs, and the close button ends the process, so nothing dispatched here starts a
// second request. The component runs in an apartment of its own, so no call into it is
// made from here.
Status waitFor(Exchange& job, unsigned long totalMs) {
  const ULONGLONG deadline = GetTickCount64() + totalMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
      return makeError(ErrorKind::Failed, "no complete answer within the time-out");
    const DWORD result = MsgWaitForMultipleObjectsEx(
        1, &job.done, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0)
      return {};
    if (result == WAIT_FAILED)
      return makeError(ErrorKind::Failed, "the wait failed");
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // For the program's own loop, which ends on it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return makeError(ErrorKind::Failed, "the program is ending");
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// WinINet keeps the process's connections itself, so a session holds only
// what its gets need.
class XmlHttpSession final : public HttpSession {
public:
  XmlHttpSession(const ElapsedClock& clock, const XmlHttpLimits& limits)
      : m_clock(clock), m_limits(limits) {}

  Result<HttpAnswer> get(std::string_view url) override;

private:
  const ElapsedClock& m_clock;
  XmlHttpLimits m_limits;
};

} // namespace

XmlHttp::XmlHttp(const ElapsedClock& clock, const XmlHttpLimits& limits)
    : m_clock(clock), m_limits(limits) {
  // The component reaches the network through WinINet, which takes these as the
  // process's defaults for the sessions it opens later. On Windows they end a
  // request that the window stopped waiting for; Wine does not apply them.
  DWORD connect = limits.connectTimeoutMs;
  DWORD total = limits.totalTimeoutMs;
  InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(nullptr, INTERNET_OPTION_SEND_TIMEOUT, &total, sizeof total);
  InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &total, sizeof total);
}

Result<std::unique_ptr<HttpSession>> XmlHttp::session() {
  // The component must be there; each get makes its own on its own thread.
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(L"Microsoft.XMLHTTP", &clsid);
  if (FAILED(hr))
    return comError("Microsoft.XMLHTTP", hr);
  return std::unique_ptr<HttpSession>(std::make_unique<XmlHttpSession>(m_clock, m_limits));
}

Result<std::unique_ptr<HttpRequest>> XmlHttp::start(std::string_view, HttpDone) {
  // FIXME: requests that nobody waits for are not made yet.
  return makeError(ErrorKind::Unavailable, "no requests without a wait yet");
}

Result<HttpAnswer> XmlHttpSession::get(std::string_view url) {
  auto wideUrl = toWide(url);
  if (!wideUrl)
    return makeError(ErrorKind::Failed, "the request is not valid text");
  // The component keeps answers in the system's web cache, and a time
  // service that says nothing about caching would be answered from there
  // with an old date. Dropping the entry first asks the service every time,
  // without a request header of our own.
  DeleteUrlCacheEntryW(wideUrl->c_str());

  auto* job = new Exchange(std::move(*wideUrl), m_limits.maxBodyBytes);
  if (!job->done) {
    delete job;
    return makeError(ErrorKind::Failed, "no event for the wait");
  }
  // Only this stack is touched once the wait has begun, so the session may go away
  // during it (a handler run from a dispatched message) and leave nothing dangling.
  const ElapsedClock& clock = m_clock;
  const unsigned long totalTimeoutMs = m_limits.totalTimeoutMs;
  const std::chrono::nanoseconds sent = clock.now();
  HANDLE thread = CreateThread(nullptr, 0, &runExchange, job, 0, nullptr);
  if (!thread) {
    delete job;
    return makeError(ErrorKind::Failed, "no thread for the request");
  }
  CloseHandle(thread);

  const Status waited = waitFor(*job, totalTimeoutMs);
  const std::chrono::nanoseconds answered = clock.now();
  Status result = waited ? job->result : waited;
  int status = 0;
  std::vector<std::uint8_t> body;
  if (waited && result) {
    status = static_cast<int>(job->status);
    body = std::move(job->body);
  }
  // On a time-out the thread still holds its reference and frees the exchange itself.
  job->release();
  if (!result)
    return result.error();
  return HttpAnswer{status, std::move(body), {sent, answered}};
}

} // namespace xiaoshi::win32
