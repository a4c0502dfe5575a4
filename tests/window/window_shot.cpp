// Saves the window's part of the X screen as a PNG and, given a reference
// picture, compares the two outside a left-out rectangle.
// window_shot x y width height out.png [reference.png skip_x skip_y skip_w skip_h]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 6 && argc != 11) {
    std::fprintf(stderr, "usage: window_shot x y w h out.png [reference.png sx sy sw sh]\n");
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return 2;
  const QImage shot = screen
                          ->grabWindow(0, std::atoi(argv[1]), std::atoi(argv[2]),
                                       std::atoi(argv[3]), std::atoi(argv[4]))
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  if (!shot.save(QString::fromLocal8Bit(argv[5]), "PNG"))
    return 2;
  if (argc == 6)
    return 0;

  const QImage reference =
      QImage(QString::fromLocal8Bit(argv[6])).convertToFormat(QImage::Format_RGB32);
  if (reference.size() != shot.size()) {
    std::fprintf(stderr, "size %dx%d, reference %dx%d\n", shot.width(), shot.height(),
                 reference.width(), reference.height());
    return 1;
  }
  const QRect skip(std::atoi(argv[7]), std::atoi(argv[8]), std::atoi(argv[9]), std::atoi(argv[10]));
  // Antialiased glyph edges and JPEG decoding may differ a little between
  // machines; a wrong picture, colour or place differs a lot.
  constexpr int ChannelTolerance = 40;
  int compared = 0;
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (skip.contains(x, y))
        continue;
      ++compared;
      const QRgb a = shot.pixel(x, y);
      const QRgb b = reference.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > ChannelTolerance ||
          std::abs(qGreen(a) - qGreen(b)) > ChannelTolerance ||
          std::abs(qBlue(a) - qBlue(b)) > ChannelTolerance)
        ++differing;
    }
  }
  std::printf("%d of %d pixels differ from the reference\n", differing, compared);
  return differing * 100 <= compared ? 0 : 1;
}
