// Preloaded into a Qt program (LD_PRELOAD), writes when each phase of its start-up began and
// ended, in milliseconds since its start as firstpaint gives it (XIAOSHI_BENCH_SPAWN_NS), one
// "phase begin end" line per call to the file XIAOSHI_BENCH_STAMPS names. The phases are
// the calls a program makes from its own code, taken over here and handed on to Qt:
//   main          __libc_start_main's call of main (begin only: exec to main)
//   QApplication  the application object's constructor
//   fonts         QFontDatabase::addApplicationFontFromData
//   pictures      QImageReader::read
//   show          QWidget::show
//   first-frame   the first image sent to the X server (xcb_put_image, or xcb_shm_put_image
//                 with shared memory): the first paint leaving the program
// and at that first frame "libs N N", the shared objects then mapped, this one not counted.
// Nothing else is changed; a program that makes none of these calls writes only main.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

double spawnMs() {
  static const double spawn = [] {
    const char* given = std::getenv("XIAOSHI_BENCH_SPAWN_NS");
    return given ? std::strtod(given, nullptr) / 1e6 : 0.0;
  }();
  return spawn;
}

double nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6 - spawnMs();
}

void stamp(const char* phase, double begin, double end) {
  static const int fd = [] {
    const char* file = std::getenv("XIAOSHI_BENCH_STAMPS");
    return file ? open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (fd < 0)
    return;
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%s %.2f %.2f\n", phase, begin, end);
  if (length > 0)
    (void)!write(fd, line, static_cast<std::size_t>(length));
}

// The shared objects mapped now, plug-ins included, this one left out.
int sharedObjects() {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr)
    return -1;
  std::set<std::string> files;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    const char* path = std::strchr(line, '/');
    if (path == nullptr)
      continue;
    std::string file(path);
    if (!file.empty() && file.back() == '\n')
      file.pop_back();
    const std::size_t so = file.find(".so");
    if (so != std::string::npos && (so + 3 == file.size() || file[so + 3] == '.') &&
        file.find("libxiaoshi_phase_stamps") == std::string::npos)
      files.insert(file);
  }
  std::fclose(maps);
  return static_cast<int>(files.size());
}

std::atomic<bool> framed{false};

void firstFrame() {
  if (framed.exchange(true))
    return;
  const double begin = nowMs();
  const int libs = sharedObjects();
  stamp("first-frame", begin, begin);
  stamp("libs", libs, libs);
}

// libxcb's own types, as its headers give them (the shared-memory one may not be installed).
struct xcb_void_cookie_t {
  unsigned int sequence;
};
struct xcb_connection_t;

// The definition this one stands in front of: the next in the global scope, or else in
// the library a plug-in brought in privately (Qt's xcb plug-in loads libxcb-shm so).
template <typename F> F next(const char* name, const char* library = nullptr) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr && library != nullptr) {
    if (void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD))
      found = dlsym(loaded, name);
  }
  return reinterpret_cast<F>(found);
}

using Main = int (*)(int, char**, char**);
Main realMain = nullptr;

int stampedMain(int argc, char** argv, char** env) {
  const double begin = nowMs();
  stamp("main", begin, begin);
  return realMain(argc, argv, env);
}

} // namespace

// The Itanium names of the calls taken over; a member function is a function of `this`,
// and a class returned by value comes back through a hidden first pointer.
extern "C" {

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stack) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  realMain = main;
  return next<Start>("__libc_start_main")(stampedMain, argc, argv, init, fini, rtldFini, stack);
}

void applicationConstructor(void* self, int* argc, char** argv,
                            int flags) __asm__("_ZN12QApplicationC1ERiPPci");
void applicationConstructor(void* self, int* argc, char** argv, int flags) {
  const double begin = nowMs();
  next<void (*)(void*, int*, char**, int)>("_ZN12QApplicationC1ERiPPci")(self, argc, argv, flags);
  stamp("QApplication", begin, nowMs());
}

int addFontFromData(const void* bytes) __asm__(
    "_ZN13QFontDatabase26addApplicationFontFromDataERK10QByteArray");
int addFontFromData(const void* bytes) {
  const double begin = nowMs();
  const int id = next<int (*)(const void*)>(
      "_ZN13QFontDatabase26addApplicationFontFromDataERK10QByteArray")(bytes);
  stamp("fonts", begin, nowMs());
  return id;
}

void* readImage(void* image, void* reader) __asm__("_ZN12QImageReader4readEv");
void* readImage(void* image, void* reader) {
  const double begin = nowMs();
  void* read = next<void* (*)(void*, void*)>("_ZN12QImageReader4readEv")(image, reader);
  stamp("pictures", begin, nowMs());
  return read;
}

void showWidget(void* widget) __asm__("_ZN7QWidget4showEv");
void showWidget(void* widget) {
  const double begin = nowMs();
  next<void (*)(void*)>("_ZN7QWidget4showEv")(widget);
  stamp("show", begin, nowMs());
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, uint32_t drawable, uint32_t gc,
                                uint16_t width, uint16_t height, int16_t x, int16_t y,
                                uint8_t leftPad, uint8_t depth, uint32_t length,
                                const uint8_t* data) {
  firstFrame();
  return next<decltype(&xcb_put_image)>("xcb_put_image", "libxcb.so.1")(
      c, format, drawable, gc, width, height, x, y, leftPad, depth, length, data);
}

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, uint32_t drawable, uint32_t gc,
                                    uint16_t totalWidth, uint16_t totalHeight, uint16_t srcX,
                                    uint16_t srcY, uint16_t srcWidth, uint16_t srcHeight,
                                    int16_t dstX, int16_t dstY, uint8_t depth, uint8_t format,
                                    uint8_t sendEvent, uint32_t shmseg, uint32_t offset) {
  firstFrame();
  return next<decltype(&xcb_shm_put_image)>("xcb_shm_put_image", "libxcb-shm.so.0")(
      c, drawable, gc, totalWidth, totalHeight, srcX, srcY, srcWidth, srcHeight, dstX, dstY, depth,
      format, sendEvent, shmseg, offset);
}

} // extern "C"
