// Moves a process's CLOCK_BOOTTIME and CLOCK_MONOTONIC forward by amounts read from a file,
// so a benchmark can make hours of running or a suspend pass in seconds.
//
// Loaded with LD_PRELOAD; XIAOSHI_CLOCK_SHIFT_FILE names a file holding two integers, the
// nanoseconds added to CLOCK_BOOTTIME and to CLOCK_MONOTONIC. The file is read on every call,
// so a change takes effect at once. A suspend moves only CLOCK_BOOTTIME, as the kernel does;
// running moves both. CLOCK_REALTIME is never touched.
//
// A loop sleeps in poll for real time, past any step the file makes meanwhile: with
// XIAOSHI_CLOCK_SHIFT_WAKE_MS set, a finite wait of poll or ppoll ends after at most that many
// milliseconds, so the loop sees each step soon after it is made, as a loop stalled that long.
// A wait without end is left alone: its caller takes a timeout there for a failure.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

// The longest finite wait, in milliseconds; none (0) unless XIAOSHI_CLOCK_SHIFT_WAKE_MS says.
int wakeMs() {
  static const int ms = [] {
    const char* text = getenv("XIAOSHI_CLOCK_SHIFT_WAKE_MS");
    return text ? std::max(0, std::atoi(text)) : 0;
  }();
  return ms;
}

using Poll = int (*)(pollfd*, nfds_t, int);
using Ppoll = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);

} // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  static Poll real = nullptr;
  if (!real)
    real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  const int wake = wakeMs();
  if (wake > 0 && timeout > wake)
    timeout = wake;
  return real(fds, count, timeout);
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  static Ppoll real = nullptr;
  if (!real)
    real = reinterpret_cast<Ppoll>(dlsym(RTLD_NEXT, "ppoll"));
  const int wake = wakeMs();
  const timespec shortest{wake / 1000, (wake % 1000) * 1000000L};
  if (wake > 0 && timeout &&
      (timeout->tv_sec > shortest.tv_sec ||
       (timeout->tv_sec == shortest.tv_sec && timeout->tv_nsec > shortest.tv_nsec)))
    return real(fds, count, &shortest, mask);
  return real(fds, count, timeout, mask);
}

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
