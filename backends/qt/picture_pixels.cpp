// Build step: writes the window pictures, the icon and the cursor as C++ arrays of the
// pixels the program draws, so it decodes nothing at start-up and needs neither an image
// plug-in nor libpng. The pixels are the ones Qt decodes from the source files, opaque
// ones as RGB32 and the rest premultiplied, as a pixmap would hold them; a cursor keeps
// the hotspot its file names.
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

#include "backends/qt/picture_files.h"

using namespace xiaoshi::qt;

namespace {

bool writePicture(std::FILE* out, const char* id, const char* kind, const char* path,
                  std::string& entries) {
  QFile source(QString::fromLocal8Bit(path));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  const QByteArray bytes = source.readAll();
  QImage image;
  QPoint hotspot(-1, -1);
  if (std::strcmp(kind, "picture") == 0) {
    image = decodeImage(bytes, "jpeg");
  } else if (std::strcmp(kind, "icon") == 0) {
    image = readIcon(bytes);
  } else if (std::strcmp(kind, "cursor") == 0) {
    image = decodeImage(bytes, "ico");
    const auto named = cursorHotspot(bytes);
    if (!named || !image.rect().contains(*named)) {
      std::fprintf(stderr, "%s names no hotspot inside its picture\n", path);
      return false;
    }
    hotspot = *named;
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind);
    return false;
  }
  if (image.isNull()) {
    std::fprintf(stderr, "cannot decode %s\n", path);
    return false;
  }
  const bool alpha = image.hasAlphaChannel();
  image = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  std::fprintf(out, "const std::uint32_t %sPixels[] = {", id);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      std::fprintf(out, "%s0x%08x,", x % 8 ? "" : "\n", static_cast<unsigned>(row[x]));
  }
  std::fprintf(out, "\n};\n\n");
  entries += "    {ResourceId::" + std::string(id) + ", " + std::to_string(image.width()) + ", " +
             std::to_string(image.height()) + ", " + (alpha ? "true" : "false") + ", " +
             std::to_string(hotspot.x()) + ", " + std::to_string(hotspot.y()) + ", " + id +
             "Pixels},\n";
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.cpp Id:picture|icon|cursor:SOURCE...\n", argv[0]);
    return 2;
  }
  const std::string outPath = argv[1];
  const std::string partPath = outPath + ".part";
  std::FILE* out = std::fopen(partPath.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], partPath.c_str());
    return 1;
  }
  std::fprintf(out, "// Written by the build from window/resources; do not edit.\n"
                    "#include \"backends/qt/compiled_pictures.h\"\n\n"
                    "namespace xiaoshi::qt {\n\nnamespace {\n\n");
  std::string entries;
  for (int i = 2; i < argc; ++i) {
    std::string entry = argv[i];
    const std::size_t first = entry.find(':');
    const std::size_t second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      std::fprintf(stderr, "%s: not Id:kind:source: %s\n", argv[0], argv[i]);
      std::fclose(out);
      return 2;
    }
    entry[first] = '\0';
    entry[second] = '\0';
    if (!writePicture(out, entry.c_str(), entry.c_str() + first + 1, entry.c_str() + second + 1,
                      entries)) {
      std::fclose(out);
      return 1;
    }
  }
  std::fprintf(out,
               "} // namespace\n\n"
               "const CompiledPicture CompiledPictures[] = {\n%s};\n\n"
               "std::span<const CompiledPicture> compiledPictures() {\n"
               "  return CompiledPictures;\n}\n\n"
               "} // namespace xiaoshi::qt\n",
               entries.c_str());
  if (std::fclose(out) != 0 || std::rename(partPath.c_str(), outPath.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], outPath.c_str());
    return 1;
  }
  return 0;
}
