// Opens the HTTP module by its absolute path and makes the backend it offers.
#include "backends/qt_network/loaded_http.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <utility>

#include "backends/qt_network/module_entry.h"

namespace xiaoshi::qt_network {

std::string moduleBesideProgram() {
  char program[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0)
    return {};
  const std::string path(program, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (path.front() != '/' || slash == std::string::npos)
    return {};
  return path.substr(0, slash + 1) + XIAOSHI_HTTP_MODULE_FROM_PROGRAM;
}

LoadedHttp::LoadedHttp(const ElapsedClock& clock, std::string modulePath)
    : m_clock(clock), m_modulePath(std::move(modulePath)) {}

LoadedHttp::~LoadedHttp() = default;

Result<Http*> LoadedHttp::loaded() {
  if (!m_loaded) {
    // Only an absolute path: a bare name would be searched for, also in the environment's
    // library path.
    if (m_modulePath.empty() || m_modulePath.front() != '/')
      return makeError(ErrorKind::Unavailable, "no path to the HTTP module");
    // Never closed: Qt Network keeps state of its own for the life of the process.
    void* module = ::dlopen(m_modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      return makeError(ErrorKind::Unavailable,
                       "the HTTP module did not load: " + std::string(why ? why : m_modulePath));
    }
    const auto make = reinterpret_cast<MakeHttp>(::dlsym(module, XIAOSHI_QT_HTTP_ENTRY));
    if (make == nullptr)
      return makeError(ErrorKind::Unavailable,
                       "the HTTP module " + m_modulePath + " has no " XIAOSHI_QT_HTTP_ENTRY);
    m_loaded.reset(make(m_clock));
  }
  return m_loaded.get();
}

Result<std::unique_ptr<HttpSession>> LoadedHttp::session() {
  Http* http = XIAOSHI_TRY(loaded());
  return http->session();
}

Result<std::unique_ptr<HttpRequest>> LoadedHttp::start(std::string_view url, HttpDone done) {
  Http* http = XIAOSHI_TRY(loaded());
  return http->start(url, std::move(done));
}

} // namespace xiaoshi::qt_network
