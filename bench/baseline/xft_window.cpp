// The floor: a plain Xlib window of the program's size that draws the display
// line's text with Xft in the installed Song face and counts it on every second.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Width = 325;
constexpr int Height = 73;

void draw(Display* display, XftDraw* canvas, XftFont* font, XftColor* paper, XftColor* ink,
          int seconds) {
  char line[64];
  std::snprintf(line, sizeof line, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  XftDrawRect(canvas, paper, 0, 0, Width, Height);
  const char date[] = "北京时间：2026-12-18";
  XftDrawStringUtf8(canvas, ink, font, 32, 32 + font->ascent,
                    reinterpret_cast<const FcChar8*>(date), int(std::strlen(date)));
  XftDrawStringUtf8(canvas, ink, font, 32, 48 + font->ascent,
                    reinterpret_cast<const FcChar8*>(line), int(std::strlen(line)));
  XFlush(display);
}

} // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xiaoshi_baseline_xft: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  // No background: the server paints nothing, so the first pixels are the client's own.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, Width, Height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixmap, &attributes);
  XStoreName(display, window, "xiaoshi baseline");
  // No decorations, as the program asks; the pid, by which the benchmark finds the window.
  const long hints[5] = {2, 0, 0, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  const long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = Width;
  size.min_height = size.max_height = Height;
  XSetWMNormalHints(display, window, &size);
  XSelectInput(display, window, ExposureMask);

  XftFont* font = XftFontOpenName(display, screen, "AR PL UMing CN:pixelsize=16");
  XftDraw* canvas = XftDrawCreate(display, window, DefaultVisual(display, screen),
                                  DefaultColormap(display, screen));
  XftColor ink;
  XftColor paper;
  XftColorAllocName(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                    "black", &ink);
  XftColorAllocName(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                    "white", &paper);
  XMapWindow(display, window);

  int seconds = 12 * 3600 + 34 * 60 + 56;
  const int fd = ConnectionNumber(display);
  timeval next{1, 0};
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == Expose && event.xexpose.count == 0)
        draw(display, canvas, font, &paper, &ink, seconds);
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    // The second counts on when select sleeps it out; an event in between keeps the rest.
    if (select(fd + 1, &readable, nullptr, nullptr, &next) == 0) {
      seconds = (seconds + 1) % 86400;
      draw(display, canvas, font, &paper, &ink, seconds);
      next = {1, 0};
    }
  }
}
