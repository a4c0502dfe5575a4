// Starts a program under X and reports when its window first maps and first shows painted pixels.
//
// The display's root must be black (Xvfb -br) and no window manager may run for
// the paint time to mean anything. A new window's pixels stay what lay under it
// until its client draws, so the first paint is the first moment the window holds
// a pixel that is not black. Another shown window where the new one appears would
// be read through it as painted at once: then nothing is measured and the tool
// refuses. Under a window manager the window is still found. DAMAGE tells us when
// the server has drawn into the window, so we look only then instead of polling.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long after the first paint a change of the watched rectangle is waited for.
constexpr double UpdateWaitMs = 2000;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename T> struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

long windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!r || xcb_get_property_value_length(r.get()) != 4) {
    return -1;
  }
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

// Whether any pixel of the window differs from the black root.
bool painted(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  if (!g || g->width == 0 || g->height == 0) {
    return false;
  }
  Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr));
  if (!img) {
    return false;
  }
  const std::uint8_t* data = xcb_get_image_data(img.get());
  const int length = xcb_get_image_data_length(img.get());
  if (img->depth == 24 || img->depth == 32) {
    // 32 bits a pixel; the pad byte holds no colour.
    for (int i = 0; i + 3 < length; i += 4) {
      if ((data[i] | data[i + 1] | data[i + 2]) != 0) {
        return true;
      }
    }
    return false;
  }
  for (int i = 0; i < length; ++i) {
    if (data[i] != 0) {
      return true;
    }
  }
  return false;
}

// The top-level window that holds `w`: itself, or a window manager's frame around it.
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
  for (;;) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
      return w;
    w = tree->parent;
  }
}

// Another shown top-level window that overlaps `target` on the screen, or none.
xcb_window_t coveredBy(xcb_connection_t* c, xcb_window_t root, xcb_window_t target) {
  Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr));
  Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, target, root, 0, 0), nullptr));
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!g || !at || !tree)
    return XCB_WINDOW_NONE;
  const int left = at->dst_x;
  const int top = at->dst_y;
  const xcb_window_t own = topLevel(c, root, target);
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    const xcb_window_t w = children[i];
    if (w == own)
      continue;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      continue;
    Reply<xcb_get_geometry_reply_t> o(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!o)
      continue;
    const int width = o->width + 2 * o->border_width;
    const int height = o->height + 2 * o->border_width;
    if (o->x < left + g->width && left < o->x + width && o->y < top + g->height &&
        top < o->y + height)
      return w;
  }
  return XCB_WINDOW_NONE;
}

// The pixels of a rectangle of the window, or nothing when they cannot be read.
std::string pixelsOf(xcb_connection_t* c, xcb_window_t w, const xcb_rectangle_t& r) {
  Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, r.x, r.y, r.width, r.height, ~0u),
      nullptr));
  if (!img)
    return {};
  return std::string(reinterpret_cast<const char*>(xcb_get_image_data(img.get())),
                     static_cast<std::size_t>(xcb_get_image_data_length(img.get())));
}

// The shared objects mapped into a process, plug-ins included.
int sharedObjects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos)
      continue;
    const std::string file = line.substr(slash);
    const std::size_t so = file.find(".so");
    if (so != std::string::npos && (so + 3 == file.size() || file[so + 3] == '.'))
      files.insert(file);
  }
  return static_cast<int>(files.size());
}

int usage() {
  std::fprintf(stderr,
               "usage: firstpaint [-t seconds] [-l log] [-u x,y,w,h] -- program [arguments...]\n"
               "Prints pid, window, map_ms, paint_ms and libs (the shared objects mapped\n"
               "when the first paint was seen), then leaves the program running. The\n"
               "program finds the steady clock's reading at its start, in nanoseconds, in\n"
               "XIAOSHI_BENCH_SPAWN_NS (for bench/tools/phase_stamps).\n"
               "With -u it waits on until the pixels of that rectangle of the window first\n"
               "change after the first paint and prints update_ms too (-1 if they do not\n"
               "within 2 s of it).\n");
  return 2;
}

} // namespace

int main(int argc, char* argv[]) {
  double timeoutS = 30;
  const char* logFile = "/dev/null";
  std::optional<xcb_rectangle_t> updateRect;
  int first = 1;
  while (first < argc && std::strcmp(argv[first], "--") != 0) {
    if (std::strcmp(argv[first], "-t") == 0 && first + 1 < argc) {
      timeoutS = std::atof(argv[first + 1]);
      first += 2;
    } else if (std::strcmp(argv[first], "-u") == 0 && first + 1 < argc) {
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(argv[first + 1], "%d,%d,%d,%d", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0)
        return usage();
      updateRect = xcb_rectangle_t{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                   static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
      first += 2;
    } else if (std::strcmp(argv[first], "-l") == 0 && first + 1 < argc) {
      logFile = argv[first + 1];
      first += 2;
    } else {
      return usage();
    }
  }
  if (first + 1 >= argc) {
    return usage();
  }
  char** programArgv = argv + first + 1;

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "firstpaint: cannot open the display\n");
    return 1;
  }
  const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
  if (!damageExt || !damageExt->present) {
    std::fprintf(stderr, "firstpaint: the display has no DAMAGE extension\n");
    return 1;
  }
  std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t root = screen->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
  // A round trip, so the root's mask is in force before the program starts.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  const Clock::time_point start = Clock::now();
  const std::string spawnNs = std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count());
  setenv("XIAOSHI_BENCH_SPAWN_NS", spawnNs.c_str(), 1);
  pid_t pid = 0;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, logFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const int spawned = posix_spawnp(&pid, programArgv[0], &files, nullptr, programArgv, environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    std::fprintf(stderr, "firstpaint: cannot start %s\n", programArgv[0]);
    return 1;
  }

  xcb_window_t target = XCB_WINDOW_NONE;
  xcb_damage_damage_t damage = 0;
  double mapMs = -1;
  double paintMs = -1;
  double updateMs = -1;
  int libsAtPaint = -1;
  std::string firstPixels;
  // After each drawing: the first paint, then the first change of the watched rectangle.
  const auto look = [&] {
    if (paintMs < 0) {
      // Held from the drawing's report until its maps are read: what the first paint
      // needed, not what the program went on to load meanwhile.
      kill(pid, SIGSTOP);
      const bool now = painted(c, target);
      if (now)
        libsAtPaint = sharedObjects(pid);
      kill(pid, SIGCONT);
      if (now) {
        paintMs = msSince(start);
        if (updateRect)
          firstPixels = pixelsOf(c, target, *updateRect);
      }
    } else if (updateRect && pixelsOf(c, target, *updateRect) != firstPixels) {
      updateMs = msSince(start);
    }
  };
  const auto done = [&] { return paintMs >= 0 && (!updateRect || updateMs >= 0); };
  const int fd = xcb_get_file_descriptor(c);
  while (!done()) {
    if (paintMs >= 0 && msSince(start) > paintMs + UpdateWaitMs)
      break;
    if (msSince(start) > timeoutS * 1000) {
      std::fprintf(stderr, "firstpaint: no painted window within %.0f s\n", timeoutS);
      return 1;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "firstpaint: the program ended before it painted\n");
      return 1;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 20);
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      const std::uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY && target == XCB_WINDOW_NONE) {
        // A window manager maps its frame, not our window, on the root: watch each new
        // top-level window itself, so its own map is seen wherever it ends up.
        const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(ev);
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, create->window, XCB_CW_EVENT_MASK, &structure);
        xcb_flush(c);
      } else if (type == XCB_MAP_NOTIFY && target == XCB_WINDOW_NONE) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
        if (windowPid(c, map->window, pidAtom) == pid) {
          target = map->window;
          mapMs = msSince(start);
          // Its pixels would be read through the new window as a paint at once.
          if (const xcb_window_t other = coveredBy(c, root, target); other != XCB_WINDOW_NONE) {
            std::fprintf(stderr,
                         "firstpaint: window 0x%x is shown where the new window appeared; "
                         "nothing can be measured under it\n",
                         other);
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            return 1;
          }
          damage = xcb_generate_id(c);
          xcb_damage_create(c, damage, target, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          // It may have drawn before the damage object existed.
          look();
        }
      } else if (damage != 0 && type == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
        xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
        if (!done())
          look();
      }
      std::free(ev);
    }
    if (xcb_connection_has_error(c)) {
      std::fprintf(stderr, "firstpaint: the display connection broke\n");
      return 1;
    }
  }
  std::printf("pid=%d window=0x%x map_ms=%.1f paint_ms=%.1f libs=%d", static_cast<int>(pid), target,
              mapMs, paintMs, libsAtPaint);
  if (updateRect)
    std::printf(" update_ms=%.1f", updateMs);
  std::printf("\n");
  xcb_disconnect(c);
  return 0;
}
