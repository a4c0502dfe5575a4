// Stamps, with this machine's clock, each change of a rectangle of a window's pixels and each
// write to a file, and first measures how late its own stamps come.
//
// The X server reports every drawing into the window (DAMAGE); the rectangle is read then and
// compared with what it held, so a repaint that leaves the pixels as they were is no change.
// A stamp is taken when the report is read, which is late by the report's way to this
// process. That lateness is measured before watching: a second connection of its own puts an
// image of the rectangle's size, as a program's repaint does, into a pixmap watched the same
// way, and the time from sending it to stamping its change is the observer's resolution.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

template <typename T> struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Seconds on this machine's clock, the one the time service reads.
double realNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

volatile sig_atomic_t stopped = 0;
void stop(int) {
  stopped = 1;
}

std::string pixelsOf(xcb_connection_t* c, xcb_drawable_t d, const xcb_rectangle_t& r) {
  Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, r.x, r.y, r.width, r.height, ~0u),
      nullptr));
  if (!img)
    return {};
  return std::string(reinterpret_cast<const char*>(xcb_get_image_data(img.get())),
                     static_cast<std::size_t>(xcb_get_image_data_length(img.get())));
}

// A drawable watched for drawing: its damage object and the pixels last read.
struct Watched {
  xcb_drawable_t drawable = XCB_NONE;
  xcb_damage_damage_t damage = 0;
  xcb_rectangle_t rect{};
  std::string pixels;
};

Watched watch(xcb_connection_t* c, xcb_drawable_t d, const xcb_rectangle_t& r) {
  Watched w{d, xcb_generate_id(c), r, {}};
  xcb_damage_create(c, w.damage, d, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  w.pixels = pixelsOf(c, d, r);
  return w;
}

// The next damage report for `w` within `timeoutMs`, stamped when read; nothing if none came.
// Reports for other objects are dropped: the self-test runs before anything else is watched.
std::optional<double> nextDamage(xcb_connection_t* c, std::uint8_t damageEvent, const Watched& w,
                                 int timeoutMs) {
  const double deadline = realNow() + timeoutMs / 1000.0;
  const int fd = xcb_get_file_descriptor(c);
  for (;;) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      const double at = realNow();
      const bool ours = (ev->response_type & 0x7f) == damageEvent &&
                        reinterpret_cast<xcb_damage_notify_event_t*>(ev)->damage == w.damage;
      std::free(ev);
      if (ours)
        return at;
    }
    const double left = deadline - realNow();
    if (left <= 0 || xcb_connection_has_error(c))
      return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left * 1000) + 1);
  }
}

// The self-test: `trials` images put into a pixmap from a second connection, each stamped as a
// change would be; the delays from sending to stamping, in microseconds, sorted.
std::vector<double> selfTest(xcb_connection_t* c, std::uint8_t damageEvent, xcb_screen_t* screen,
                             const xcb_rectangle_t& rect, int trials) {
  std::vector<double> delays;
  xcb_connection_t* painter = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(painter)) {
    xcb_disconnect(painter);
    return delays;
  }
  const xcb_pixmap_t pixmap = xcb_generate_id(painter);
  xcb_create_pixmap(painter, screen->root_depth, pixmap, screen->root, rect.width, rect.height);
  const xcb_gcontext_t gc = xcb_generate_id(painter);
  xcb_create_gc(painter, gc, pixmap, 0, nullptr);
  std::free(xcb_get_input_focus_reply(painter, xcb_get_input_focus(painter), nullptr));
  const xcb_rectangle_t whole{0, 0, rect.width, rect.height};
  Watched w = watch(c, pixmap, whole);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  // The damage of the pixmap's creation, if any, is not a trial.
  while (nextDamage(c, damageEvent, w, 50))
    xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE);
  const std::size_t size = std::size_t{rect.width} * rect.height * 4;
  for (int i = 0; i < trials; ++i) {
    // 32 bits a pixel at depth 24 and 32, the program's depths; a new grey each time.
    const std::string image(size, static_cast<char>(0x20 + (i % 2) * 0x60));
    xcb_put_image(painter, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, rect.width, rect.height, 0, 0, 0,
                  screen->root_depth, static_cast<std::uint32_t>(image.size()),
                  reinterpret_cast<const std::uint8_t*>(image.data()));
    const double sent = realNow();
    xcb_flush(painter);
    const std::optional<double> seen = nextDamage(c, damageEvent, w, 1000);
    if (!seen)
      break;
    xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE);
    const std::string now = pixelsOf(c, pixmap, whole);
    if (now != w.pixels)
      delays.push_back((*seen - sent) * 1e6);
    w.pixels = now;
    usleep(2000);
  }
  xcb_damage_destroy(c, w.damage);
  xcb_free_pixmap(painter, pixmap);
  xcb_disconnect(painter);
  std::sort(delays.begin(), delays.end());
  return delays;
}

int usage() {
  std::fprintf(stderr,
               "usage: pixel_watch [-w WINDOW -r X,Y,W,H] [-f FILE] [-s SECONDS] [-n TRIALS]\n"
               "First prints its own resolution, \"resolution trials=N median_us=M worst_us=W\":\n"
               "how late it stamped the change of an image put into a pixmap of the rectangle's\n"
               "size, TRIALS times (20 unless told; 0 skips it). Then, on this machine's clock in\n"
               "seconds, \"ready T\" and one line a change: \"line T\" when the pixels of the\n"
               "rectangle of WINDOW (relative to the window) changed, \"file T\" when FILE (which\n"
               "must exist) was written. Ends after SECONDS (60 unless told) with \"end T\", or\n"
               "on TERM or INT.\n");
  return 2;
}

} // namespace

int main(int argc, char* argv[]) {
  xcb_window_t window = XCB_NONE;
  std::optional<xcb_rectangle_t> rect;
  const char* file = nullptr;
  double seconds = 60;
  int trials = 20;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "-w") == 0 && more) {
      window = static_cast<xcb_window_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (std::strcmp(argv[i], "-r") == 0 && more) {
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0)
        return usage();
      rect = xcb_rectangle_t{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                             static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
    } else if (std::strcmp(argv[i], "-f") == 0 && more) {
      file = argv[++i];
    } else if (std::strcmp(argv[i], "-s") == 0 && more) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "-n") == 0 && more) {
      trials = std::atoi(argv[++i]);
    } else {
      return usage();
    }
  }
  if ((window == XCB_NONE) != !rect || (!rect && !file))
    return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGTERM, stop);
  signal(SIGINT, stop);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "pixel_watch: cannot open the display\n");
    return 1;
  }
  const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
  if (!damageExt || !damageExt->present) {
    std::fprintf(stderr, "pixel_watch: the display has no DAMAGE extension\n");
    return 1;
  }
  std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  const auto damageEvent = static_cast<std::uint8_t>(damageExt->first_event + XCB_DAMAGE_NOTIFY);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

  if (trials > 0) {
    const xcb_rectangle_t size = rect.value_or(xcb_rectangle_t{0, 0, 201, 41});
    const std::vector<double> delays = selfTest(c, damageEvent, screen, size, trials);
    if (delays.empty()) {
      std::fprintf(stderr, "pixel_watch: its own test image was never seen\n");
      return 1;
    }
    std::printf("resolution trials=%zu median_us=%.0f worst_us=%.0f\n", delays.size(),
                delays[delays.size() / 2], delays.back());
  }

  int notify = -1;
  if (file) {
    notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0 || inotify_add_watch(notify, file, IN_MODIFY) < 0) {
      std::fprintf(stderr, "pixel_watch: cannot watch %s\n", file);
      return 1;
    }
  }
  std::optional<Watched> line;
  if (rect) {
    line = watch(c, window, *rect);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (xcb_connection_has_error(c) || line->pixels.empty()) {
      std::fprintf(stderr, "pixel_watch: cannot read window 0x%x\n", window);
      return 1;
    }
  }
  const double begin = realNow();
  std::printf("ready %.6f\n", begin);

  const double end = begin + seconds;
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {notify, POLLIN, 0}};
  while (!stopped && realNow() < end) {
    poll(fds, notify >= 0 ? 2 : 1, 20);
    if (notify >= 0 && (fds[1].revents & POLLIN)) {
      const double at = realNow();
      alignas(inotify_event) char buffer[4096];
      while (read(notify, buffer, sizeof buffer) > 0) {
      }
      std::printf("file %.6f\n", at);
    }
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      const double at = realNow();
      const bool ours = line && (ev->response_type & 0x7f) == damageEvent &&
                        reinterpret_cast<xcb_damage_notify_event_t*>(ev)->damage == line->damage;
      std::free(ev);
      if (!ours)
        continue;
      xcb_damage_subtract(c, line->damage, XCB_NONE, XCB_NONE);
      std::string now = pixelsOf(c, window, line->rect);
      if (now.empty()) {
        std::fprintf(stderr, "pixel_watch: window 0x%x went away\n", window);
        return 1;
      }
      if (now != line->pixels)
        std::printf("line %.6f\n", at);
      line->pixels = std::move(now);
    }
    if (xcb_connection_has_error(c)) {
      std::fprintf(stderr, "pixel_watch: the display connection broke\n");
      return 1;
    }
  }
  std::printf("end %.6f\n", realNow());
  xcb_disconnect(c);
  return 0;
}
