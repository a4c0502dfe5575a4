// Opens the HTTP module by its absolute path, once its file is known whole, and makes the
// backend it offers: on a helper thread at start-up, or on the first request.
#include "backends/qt_network/loaded_http.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "backends/qt_network/module_entry.h"
#include "backends/qt_network/module_file.h"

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

namespace {

Result<std::unique_ptr<ModuleHttp>> openModule(const std::string& path, const ElapsedClock& clock) {
  // Only an absolute path: a bare name would be searched for, also in the environment's
  // library path.
  if (path.empty() || path.front() != '/')
    return makeError(ErrorKind::Unavailable, "no path to the HTTP module");
  if (const Status whole = checkModuleFile(path); !whole)
    return makeError(ErrorKind::Unavailable,
                     "the HTTP module did not load: " + whole.error().message);
  // Never closed: Qt Network keeps state of its own for the life of the process.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    return makeError(ErrorKind::Unavailable,
                     "the HTTP module did not load: " + std::string(why ? why : path));
  }
  const auto make = reinterpret_cast<MakeHttp>(::dlsym(module, XIAOSHI_QT_HTTP_ENTRY));
  if (make == nullptr)
    return makeError(ErrorKind::Unavailable,
                     "the HTTP module " + path + " has no " XIAOSHI_QT_HTTP_ENTRY);
  return std::unique_ptr<ModuleHttp>(make(clock));
}

} // namespace

// Shared with the helper thread, which may outlive the loader: it lets go of it when done.
struct LoadedHttp::Module {
  Module(const ElapsedClock& elapsed, std::string modulePath)
      : clock(elapsed), path(std::move(modulePath)) {}

  const ElapsedClock& clock;
  const std::string path;
  std::mutex mutex;
  std::condition_variable opened;
  // While the helper opens the module.
  bool opening = false;
  // The loader is gone.
  bool ended = false;
  std::unique_ptr<ModuleHttp> http;
};

LoadedHttp::LoadedHttp(const ElapsedClock& clock, std::string modulePath)
    : m_module(std::make_shared<Module>(clock, std::move(modulePath))) {}

LoadedHttp::~LoadedHttp() {
  ModuleHttp* http = nullptr;
  {
    const std::lock_guard lock(m_module->mutex);
    m_module->ended = true;
    http = m_module->http.get();
  }
  // The clock may go with this object: the helper's requests stop reading it.
  if (http)
    http->endEarly();
}

void LoadedHttp::startEarly(std::function<void(Http&)> fetches) {
  {
    const std::lock_guard lock(m_module->mutex);
    if (m_module->http || m_module->opening)
      return;
    m_module->opening = true;
  }
  // Detached: the process never waits for it, also not at its end.
  std::thread([module = m_module, fetches = std::move(fetches)] {
    Result<std::unique_ptr<ModuleHttp>> opened = openModule(module->path, module->clock);
    ModuleHttp* http = nullptr;
    {
      const std::lock_guard lock(module->mutex);
      module->opening = false;
      if (opened && !module->ended) {
        module->http = std::move(opened).value();
        http = module->http.get();
        // Before any session can be made, so the first one already waits for the answers.
        http->expectEarly();
      }
    }
    module->opened.notify_all();
    // A module that did not open is opened again by the first session, which then says why.
    if (http)
      http->fetchEarly(fetches);
  }).detach();
}

Result<Http*> LoadedHttp::loaded() {
  std::unique_lock lock(m_module->mutex);
  // Only while the helper maps the module, which takes milliseconds.
  m_module->opened.wait(lock, [this] { return !m_module->opening; });
  if (!m_module->http)
    m_module->http = XIAOSHI_TRY(openModule(m_module->path, m_module->clock));
  return static_cast<Http*>(m_module->http.get());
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
