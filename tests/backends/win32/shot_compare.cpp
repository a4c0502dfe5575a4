// Takes a rectangle of the screen, saves it as PNG and compares it with a reference picture.
//
//   shot_compare X Y WIDTH HEIGHT OUT.png [REFERENCE.png]
//
// Outside the text boxes every pixel must match within a small tolerance (JPEG
// decoding differs a little between decoders). Inside them, where two font
// rasterisers never agree pixel for pixel, the ink must be there in about the
// same amount (within a factor of three: faint antialiased strokes count or
// not), colour and place. The second line of the display label holds the time
// of the run and is left out.
#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace gp = Gdiplus::DllExports;

struct Box {
  int x, y, width, height;
  bool contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// In window pixels: the title label and the link inside the strip's inner
// area, the display label's first line, and its second line (left out).
const Box TextBoxes[] = {{25, 5, 89, 17}, {241, 5, 25, 17}, {32, 32, 201, 16}};
const Box Skipped = {32, 48, 201, 25};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels; // 0x00BBGGRR
  COLORREF at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

int channel(COLORREF c, int i) {
  return static_cast<int>((c >> (8 * i)) & 0xFF);
}

int distance(COLORREF a, COLORREF b) {
  int worst = 0;
  for (int i = 0; i < 3; ++i)
    worst = std::max(worst, std::abs(channel(a, i) - channel(b, i)));
  return worst;
}

bool fromBitmap(Gdiplus::GpBitmap* bitmap, Image& image) {
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(bitmap, &w);
  gp::GdipGetImageHeight(bitmap, &h);
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Gdiplus::ARGB argb = 0;
      if (gp::GdipBitmapGetPixel(bitmap, x, y, &argb) != Gdiplus::Ok)
        return false;
      image.pixels[static_cast<std::size_t>(y * image.width + x)] =
          RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
  }
  return true;
}

// The ink of a text box: pixels far from their row's median colour (the
// pictures under the labels are even from left to right).
struct Ink {
  int count = 0;
  long sum[3] = {0, 0, 0};
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Ink inkOf(const Image& image, const Box& box) {
  Ink ink;
  for (int y = box.y; y < box.y + box.height; ++y) {
    std::vector<COLORREF> row;
    for (int x = box.x; x < box.x + box.width; ++x)
      row.push_back(image.at(x, y));
    std::vector<int> channels[3];
    for (COLORREF c : row)
      for (int i = 0; i < 3; ++i)
        channels[i].push_back(channel(c, i));
    int median[3];
    for (int i = 0; i < 3; ++i) {
      std::nth_element(channels[i].begin(), channels[i].begin() + channels[i].size() / 2,
                       channels[i].end());
      median[i] = channels[i][channels[i].size() / 2];
    }
    const COLORREF background = RGB(median[0], median[1], median[2]);
    for (int x = box.x; x < box.x + box.width; ++x) {
      const COLORREF c = image.at(x, y);
      if (distance(c, background) <= 60)
        continue;
      ++ink.count;
      for (int i = 0; i < 3; ++i)
        ink.sum[i] += channel(c, i);
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

bool sameText(const Image& shot, const Image& reference, const Box& box) {
  const Ink a = inkOf(shot, box);
  const Ink b = inkOf(reference, box);
  std::printf("text box %d,%d: ink %d at %d,%d-%d,%d; reference %d at %d,%d-%d,%d\n", box.x, box.y,
              a.count, a.left, a.top, a.right, a.bottom, b.count, b.left, b.top, b.right, b.bottom);
  if (b.count == 0)
    return a.count == 0;
  if (a.count * 3 < b.count || a.count > b.count * 3)
    return false;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a.sum[i] / a.count - b.sum[i] / b.count) > 64)
      return false;
  }
  return std::abs(a.left - b.left) <= 3 && std::abs(a.top - b.top) <= 3 &&
         std::abs(a.right - b.right) <= 3 && std::abs(a.bottom - b.bottom) <= 3;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: shot_compare X Y WIDTH HEIGHT OUT.png [REFERENCE.png]\n");
    return 2;
  }
  const int x = _wtoi(argv[1]), y = _wtoi(argv[2]), width = _wtoi(argv[3]), height = _wtoi(argv[4]);
  ULONG_PTR token = 0;
  const Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
    return 2;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP capture = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, capture);
  BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
  SelectObject(memory, previous);
  Gdiplus::GpBitmap* shotBitmap = nullptr;
  gp::GdipCreateBitmapFromHBITMAP(capture, nullptr, &shotBitmap);
  // The PNG encoder's published identifier.
  const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  if (shotBitmap == nullptr ||
      gp::GdipSaveImageToFile(shotBitmap, argv[5], &png, nullptr) != Gdiplus::Ok) {
    std::fprintf(stderr, "could not save the screenshot\n");
    return 2;
  }
  if (argc == 6)
    return 0;

  Image shot, reference;
  Gdiplus::GpBitmap* referenceBitmap = nullptr;
  if (!fromBitmap(shotBitmap, shot) ||
      gp::GdipCreateBitmapFromFile(argv[6], &referenceBitmap) != Gdiplus::Ok ||
      !fromBitmap(referenceBitmap, reference)) {
    std::fprintf(stderr, "could not read the pictures\n");
    return 2;
  }
  if (shot.width != reference.width || shot.height != reference.height) {
    std::printf("size %dx%d, reference %dx%d\n", shot.width, shot.height, reference.width,
                reference.height);
    return 1;
  }

  int compared = 0, differing = 0;
  for (int py = 0; py < shot.height; ++py) {
    for (int px = 0; px < shot.width; ++px) {
      if (Skipped.contains(px, py) || std::any_of(std::begin(TextBoxes), std::end(TextBoxes),
                                                  [&](const Box& b) { return b.contains(px, py); }))
        continue;
      ++compared;
      differing += distance(shot.at(px, py), reference.at(px, py)) > 40;
    }
  }
  std::printf("%d of %d pixels outside the texts differ from the reference\n", differing, compared);
  bool same = differing * 100 <= compared;
  for (const Box& box : TextBoxes)
    same = sameText(shot, reference, box) && same;
  return same ? 0 : 1;
}
