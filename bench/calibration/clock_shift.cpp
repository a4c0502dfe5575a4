// Moves a process's CLOCK_BOOTTIME and CLOCK_MONOTONIC forward by amounts read from a file,
// so a benchmark can make hours of running or a suspend pass in seconds.
//
// Loaded with LD_PRELOAD; XIAOSHI_CLOCK_SHIFT_FILE names a file holding two integers, the
// nanoseconds added to CLOCK_BOOTTIME and to CLOCK_MONOTONIC. The file is read on every call,
// so a change takes effect at once. A suspend moves only CLOCK_BOOTTIME, as the kernel does;
// running moves both. CLOCK_REALTIME is never touched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

void readShift(long long* boot, long long* mono) {
  *boot = 0;
  *mono = 0;
  const char* path = getenv("XIAOSHI_CLOCK_SHIFT_FILE");
  if (!path)
    return;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  char text[64];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0)
    return;
  text[n] = '\0';
  char* end = nullptr;
  *boot = std::strtoll(text, &end, 10);
  *mono = std::strtoll(end, nullptr, 10);
}

} // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) noexcept {
  static ClockGettime real = nullptr;
  if (!real)
    real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  const int rc = real(id, ts);
  if (rc != 0)
    return rc;
  long long shift = 0;
  if (id == CLOCK_BOOTTIME || id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_COARSE ||
      id == CLOCK_MONOTONIC_RAW) {
    long long boot = 0;
    long long mono = 0;
    readShift(&boot, &mono);
    shift = id == CLOCK_BOOTTIME ? boot : mono;
  }
  if (shift != 0) {
    long long ns = (long long)ts->tv_nsec + shift % 1000000000LL;
    ts->tv_sec += static_cast<time_t>(shift / 1000000000LL + ns / 1000000000LL);
    ts->tv_nsec = static_cast<long>(ns % 1000000000LL);
  }
  return 0;
}
