// Open("Get", address, False), send, ResponseBody on the system's XMLHTTP component, run on a
// thread of its own while the window's thread dispatches its messages, or has the answer
// posted back to it.
#include "backends/win32/xmlhttp.h"

#include "backends/win32/windows_headers.h"

#include <msxml2.h>
#include <oleauto.h>
#include <wininet.h>

#include <chrono>
#include <cstdint>
#include <map>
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

// One exchange, shared by the thread that runs it and the side that waits for it: each
// holds a reference, and the last to let go frees it. The runner writes the outcome under
// the lock and sets `done` last. The clock is read on the runner's thread, under the lock,
// only while someone waits: whoever stops waiting clears it, and the clock may go then.
struct Exchange {
  Exchange(std::wstring urlText, std::size_t cap, const ElapsedClock& elapsed)
      : url(std::move(urlText)), maxBodyBytes(cap),
        done(CreateEventW(nullptr, TRUE, FALSE, nullptr)), clock(&elapsed) {
    InitializeCriticalSection(&lock);
  }
  ~Exchange() {
    DeleteCriticalSection(&lock);
    if (done)
      CloseHandle(done);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void release() {
    if (InterlockedDecrement(&references) == 0)
      delete this;
  }

  // The clock now, or false once nobody waits.
  bool now(std::chrono::nanoseconds& reading) {
    EnterCriticalSection(&lock);
    const bool waited = clock != nullptr;
    if (waited)
      reading = clock->now();
    LeaveCriticalSection(&lock);
    return waited;
  }
  void stopWaiting() {
    EnterCriticalSection(&lock);
    clock = nullptr;
    LeaveCriticalSection(&lock);
  }
  // The outcome, read once `done` is set.
  Result<HttpAnswer> outcome() {
    EnterCriticalSection(&lock);
    Result<HttpAnswer> taken =
        result ? Result<HttpAnswer>(HttpAnswer{static_cast<int>(status), std::move(body), times})
               : Result<HttpAnswer>(result.error());
    LeaveCriticalSection(&lock);
    return taken;
  }

  const std::wstring url;
  const std::size_t maxBodyBytes;
  HANDLE done;
  LONG references = 2;
  // Where a started request's answer is posted, with its number; none for a get.
  HWND notify = nullptr;
  UINT_PTR number = 0;

  CRITICAL_SECTION lock;
  const ElapsedClock* clock;
  Status result = makeError(ErrorKind::Failed, "no answer");
  long status = 0;
  std::vector<std::uint8_t> body;
  RequestTimes times;
};

// Open, send, status and body on a component of this thread's own apartment. The times are
// read here, just before the request goes out and as soon as its whole answer is in.
Status exchange(Exchange& job, long& status, std::vector<std::uint8_t>& body, RequestTimes& times) {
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
  if (!job.now(times.sent))
    return makeError(ErrorKind::Failed, "nobody waits for the answer");
  VARIANT noBody;
  VariantInit(&noBody);
  // In this mode the call returns once the whole answer is in, or has failed.
  hr = request->send(noBody);
  if (FAILED(hr))
    return comError("send", hr);
  if (!job.now(times.answered))
    return makeError(ErrorKind::Failed, "nobody waits for the answer");
  hr = request->get_status(&status);
  if (FAILED(hr))
    return comError("status", hr);
  // A server's status has three digits. Some versions of the component give WinINet's own
  // error numbers (12001 and up) there when the request failed.
  if (status < 100 || status > 999)
    return makeError(ErrorKind::Failed, "no HTTP answer: " + std::to_string(status));
  Variant answer;
  hr = request->get_responseBody(&answer.get());
  if (FAILED(hr))
    return comError("responseBody", hr);
  // The component shows no part of the body before it is complete, in either mode.
  body = XIAOSHI_TRY(bytesOf(answer.get(), job.maxBodyBytes));
  return {};
}

// A started request's answer has come: wParam its number, lParam its exchange, whose
// reference the message carries.
constexpr UINT AnswerMessage = WM_APP + 0x58;

DWORD WINAPI runExchange(void* parameter) {
  auto* job = static_cast<Exchange*>(parameter);
  long status = 0;
  std::vector<std::uint8_t> body;
  RequestTimes times;
  Status result;
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(initialised)) {
    result = exchange(*job, status, body, times);
    CoUninitialize();
  } else {
    result = comError("CoInitializeEx", initialised);
  }
  // The component keeps answers in the system's web cache; the program keeps nothing, so
  // the entry goes once the body is read (and with the component released, which holds it).
  DeleteUrlCacheEntryW(job->url.c_str());
  EnterCriticalSection(&job->lock);
  job->result = std::move(result);
  job->status = status;
  job->body = std::move(body);
  job->times = times;
  LeaveCriticalSection(&job->lock);
  SetEvent(job->done);
  // A started request hears of it on its own thread; the message takes this reference along.
  if (job->notify &&
      PostMessageW(job->notify, AnswerMessage, job->number, reinterpret_cast<LPARAM>(job)))
    return 0;
  job->release();
  return 0;
}

// Starts the exchange's thread, which holds the second reference.
bool run(Exchange* job) {
  HANDLE thread = CreateThread(nullptr, 0, &runExchange, job, 0, nullptr);
  if (!thread)
    return false;
  CloseHandle(thread);
  return true;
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

// The started requests of one thread: a message-only window that their answers and
// time-outs come to, and what waits for them, by number. A number no longer listed is a
// request dropped or already answered.
struct StartedRequests {
  struct Waiting {
    Exchange* job;
    HttpDone done;
  };
  HWND window = nullptr;
  UINT_PTR lastNumber = 0;
  std::map<UINT_PTR, Waiting> waiting;

  // Hands the outcome to the callback of request `number`, if it still waits.
  void answer(UINT_PTR number, Result<HttpAnswer> (*outcome)(Exchange&)) {
    const auto it = waiting.find(number);
    if (it == waiting.end())
      return;
    Waiting ended = std::move(it->second);
    waiting.erase(it);
    KillTimer(window, number);
    ended.job->stopWaiting();
    // The callback may drop its request, or start the next: nothing here is touched after it.
    ended.done(outcome(*ended.job));
  }
};

thread_local StartedRequests t_started;

Result<HttpAnswer> answerOf(Exchange& job) {
  return job.outcome();
}

Result<HttpAnswer> timedOut(Exchange&) {
  return makeError(ErrorKind::Failed, "no complete answer within the time-out");
}

LRESULT CALLBACK startedRequestsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == AnswerMessage) {
    auto* job = reinterpret_cast<Exchange*>(lParam);
    t_started.answer(static_cast<UINT_PTR>(wParam), &answerOf);
    job->release();
    return 0;
  }
  if (message == WM_TIMER) {
    t_started.answer(static_cast<UINT_PTR>(wParam), &timedOut);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// This thread's message-only window, made on its first started request.
HWND startedRequestsWindow() {
  if (t_started.window)
    return t_started.window;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &startedRequestsProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"XiaoshiStartedRequests";
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return nullptr;
  t_started.window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, windowClass.hInstance, nullptr);
  return t_started.window;
}

// A started request: its answer, or its time-out, comes to the starting thread's window.
class StartedRequest final : public HttpRequest {
public:
  StartedRequest(Exchange* job, UINT_PTR number) : m_job(job), m_number(number) {}
  ~StartedRequest() override {
    // Abandoned unless already answered: no callback, and the clock is not read again.
    if (t_started.waiting.erase(m_number) > 0) {
      KillTimer(t_started.window, m_number);
      m_job->stopWaiting();
    }
    m_job->release();
  }
  StartedRequest(const StartedRequest&) = delete;
  StartedRequest& operator=(const StartedRequest&) = delete;

private:
  Exchange* m_job;
  UINT_PTR m_number;
};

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

// The component keeps answers in the system's web cache, and a time service that says
// nothing about caching would be answered from there with an old date. Dropping the entry
// first asks the service every time, without a request header of our own.
Result<std::wstring> uncachedUrl(std::string_view url) {
  auto wideUrl = toWide(url);
  if (!wideUrl)
    return makeError(ErrorKind::Failed, "the request is not valid text");
  DeleteUrlCacheEntryW(wideUrl->c_str());
  return std::move(*wideUrl);
}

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

Result<std::unique_ptr<HttpRequest>> XmlHttp::start(std::string_view url, HttpDone done) {
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(L"Microsoft.XMLHTTP", &clsid);
  if (FAILED(hr))
    return comError("Microsoft.XMLHTTP", hr);
  const HWND window = startedRequestsWindow();
  if (!window)
    return makeError(ErrorKind::Unavailable, "no window for the answers");
  const UINT_PTR number = ++t_started.lastNumber;
  auto wideUrl = uncachedUrl(url);
  auto* job =
      new Exchange(wideUrl ? std::move(*wideUrl) : std::wstring(), m_limits.maxBodyBytes, m_clock);
  job->notify = window;
  job->number = number;
  // The request's own reference; the thread, or the message for a failure now, holds the other.
  auto request = std::make_unique<StartedRequest>(job, number);
  t_started.waiting[number] = {job, std::move(done)};
  if (!wideUrl || !job->done || !run(job)) {
    EnterCriticalSection(&job->lock);
    job->result = !wideUrl     ? Status(wideUrl.error())
                  : !job->done ? makeError(ErrorKind::Failed, "no event for the request")
                               : makeError(ErrorKind::Failed, "no thread for the request");
    LeaveCriticalSection(&job->lock);
    // Told from the event loop too, never inside this call.
    if (!PostMessageW(window, AnswerMessage, number, reinterpret_cast<LPARAM>(job)))
      job->release();
  } else {
    SetTimer(window, number, m_limits.totalTimeoutMs, nullptr);
  }
  return std::unique_ptr<HttpRequest>(std::move(request));
}

Result<HttpAnswer> XmlHttpSession::get(std::string_view url) {
  std::wstring wideUrl = XIAOSHI_TRY(uncachedUrl(url));
  auto* job = new Exchange(std::move(wideUrl), m_limits.maxBodyBytes, m_clock);
  if (!job->done) {
    delete job;
    return makeError(ErrorKind::Failed, "no event for the wait");
  }
  // Only this stack is touched once the wait has begun, so the session may go away
  // during it (a handler run from a dispatched message) and leave nothing dangling.
  const unsigned long totalTimeoutMs = m_limits.totalTimeoutMs;
  if (!run(job)) {
    delete job;
    return makeError(ErrorKind::Failed, "no thread for the request");
  }
  const Status waited = waitFor(*job, totalTimeoutMs);
  // Whatever the thread does from now on, it reads no clock.
  job->stopWaiting();
  Result<HttpAnswer> answer = waited ? job->outcome() : Result<HttpAnswer>(waited.error());
  // On a time-out the thread still holds its reference and frees the exchange itself.
  job->release();
  return answer;
}

} // namespace xiaoshi::win32
