// Pings a window the way a window manager does (_NET_WM_PING) every 100 ms and reports how
// long its client took to answer: a client whose event loop is blocked answers late or never.
//
// usage: xiaoshi_xping WINDOW SECONDS [LIMIT_MS]
// Prints "pings N answered N slowest MS" and exits 1 when any ping went unanswered within
// LIMIT_MS (default 100), 2 on a usage or connection error.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s WINDOW SECONDS [LIMIT_MS]\n", argv[0]);
    return 2;
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  const double seconds = std::atof(argv[2]);
  const long limitMs = argc == 4 ? std::atol(argv[3]) : 100;

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "xping: cannot open the display\n");
    return 2;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i)
    xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  const xcb_atom_t protocols = internAtom(c, "WM_PROTOCOLS");
  const xcb_atom_t ping = internAtom(c, "_NET_WM_PING");

  // Clients answer to the root window, some with the structure mask and some with the
  // substructure one; selecting both sees either.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  long sent = 0, answered = 0, slowestMs = 0;
  std::uint32_t stamp = 1;
  while (Clock::now() < end) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = ++stamp;
    event.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    ++sent;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(limitMs);
    bool back = false;
    while (!back) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        break;
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
          if (m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == stamp)
            back = true;
        }
        std::free(e);
      }
      if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xping: the display went away\n");
        return 2;
      }
    }
    const long tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (back) {
      ++answered;
      if (tookMs > slowestMs)
        slowestMs = tookMs;
    } else {
      std::fprintf(stderr, "xping: ping %ld unanswered within %ld ms\n", sent, limitMs);
    }
    const auto next = start + std::chrono::milliseconds(100);
    while (Clock::now() < next) {
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      if (left > 0)
        poll(&fd, 1, static_cast<int>(left));
      while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);
    }
  }
  std::printf("pings %ld answered %ld slowest %ld\n", sent, answered, slowestMs);
  xcb_disconnect(c);
  return answered == sent ? 0 : 1;
}
