// Measures how soon a dragged window follows the pointer: warps the pointer and
// times the window's arrival at the place the drag puts it.
//
// Usage: xiaoshi_drag_follow WINDOW MOVES
// A drag must already hold the window (a button down on its title strip). The
// window keeps its corner where it was relative to the pointer, so after each
// warp by (dx, dy) it is awaited at its old place plus (dx, dy). Prints the
// median, 95th percentile and largest delay in milliseconds.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Point {
  int x = 0;
  int y = 0;
};

// The window's top-left corner on the screen.
bool windowCorner(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, Point& corner) {
  auto cookie = xcb_translate_coordinates(c, window, root, 0, 0);
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
      xcb_translate_coordinates_reply(c, cookie, nullptr), &std::free);
  if (!reply)
    return false;
  corner = {reply->dst_x, reply->dst_y};
  return true;
}

bool pointerAt(xcb_connection_t* c, xcb_window_t root, Point& at) {
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr), &std::free);
  if (!reply)
    return false;
  at = {reply->root_x, reply->root_y};
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW MOVES\n", argv[0]);
    return 2;
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  const int moves = std::atoi(argv[2]);

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i)
    xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;

  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);

  Point corner;
  Point pointer;
  if (!windowCorner(c, window, root, corner) || !pointerAt(c, root, pointer)) {
    std::fprintf(stderr, "cannot read the window or the pointer\n");
    return 1;
  }

  std::vector<double> delays;
  const Point steps[] = {{7, 3}, {-4, 6}, {-5, -8}, {3, -2}};
  for (int n = 0; n < moves; ++n) {
    const Point step = steps[n % 4];
    pointer = {pointer.x + step.x, pointer.y + step.y};
    const Point want{corner.x + step.x, corner.y + step.y};
    const auto start = Clock::now();
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<std::int16_t>(pointer.x),
                     static_cast<std::int16_t>(pointer.y));
    xcb_flush(c);
    bool arrived = false;
    while (!arrived) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(c),
                                                                       &std::free);
      if (!event) {
        std::fprintf(stderr, "the display went away\n");
        return 1;
      }
      if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        continue;
      if (!windowCorner(c, window, root, corner))
        return 1;
      arrived = corner.x == want.x && corner.y == want.y;
    }
    delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  std::sort(delays.begin(), delays.end());
  const auto at = [&](double q) {
    return delays[std::min(delays.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(delays.size())))];
  };
  std::printf("moves %d  follow delay ms: median %.2f  p95 %.2f  max %.2f\n", moves, at(0.5),
              at(0.95), delays.back());
  xcb_disconnect(c);
  return 0;
}
