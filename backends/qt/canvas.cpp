// Painting with QPainter: pictures, outlines and text in the system colours.
#include "backends/qt/canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QResource>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backends/host_support/host_support.h"
#include "backends/qt/resources.h"
#include "backends/qt/text.h"

namespace xiaoshi::qt {

QColor systemColour(SystemColour index, const QPalette& palette) {
  switch (index) {
  case 1: // desktop: no palette role; the classic value
    return QColor(0x3A, 0x6E, 0xA5);
  case 5: // window background
    return palette.color(QPalette::Active, QPalette::Base);
  case 6: // window frame
    return palette.color(QPalette::Active, QPalette::Shadow);
  case 7: // menu text
    return palette.color(QPalette::Active, QPalette::ButtonText);
  case 8: // window text
    return palette.color(QPalette::Active, QPalette::Text);
  case 14: // highlight text
    return palette.color(QPalette::Active, QPalette::HighlightedText);
  default:
    return palette.color(QPalette::Active, QPalette::WindowText);
  }
}

namespace {

// The installed Song face with the Windows faces' cell widths (full-width characters
// one em, half-width ones half an em), and the window's own face cut from it at build
// time, under a family nothing else asks for.
const QString SongFamily = QStringLiteral(XIAOSHI_SONG_FAMILY);
const QString WindowFamily = QStringLiteral(XIAOSHI_WINDOW_FAMILY);
const QString WindowFontResource = QStringLiteral(":/xiaoshi/window-song.ttf");

// The faces that stand for a face of the layout, first choice first. A Windows Song face
// is drawn in the window's own face, with the installed face for any character that one
// lacks. Named directly, Qt finds them at once; a substitution would first have
// fontconfig look for the missing face.
QStringList installedFaces(std::string_view face) {
  for (std::string_view windowsSong : {"新宋体", "宋体-PUA", "宋体"}) {
    if (face == windowsSong)
      return {WindowFamily, SongFamily};
  }
  return {toQString(face)};
}

QRect toQRect(const PixelRect& rect) {
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

// The feature tags in the FeatureList of a GSUB or GPOS table; none if it cannot be read.
std::optional<QList<QByteArray>> featureTags(const QByteArray& table) {
  const auto word = [&](qsizetype at) {
    return static_cast<int>(static_cast<unsigned char>(table[at]) << 8 |
                            static_cast<unsigned char>(table[at + 1]));
  };
  if (table.size() < 10)
    return std::nullopt;
  const qsizetype list = word(6);
  if (list + 2 > table.size())
    return std::nullopt;
  const int count = word(list);
  if (list + 2 + count * 6 > table.size())
    return std::nullopt;
  QList<QByteArray> tags;
  for (int i = 0; i < count; ++i)
    tags.append(table.mid(list + 2 + i * 6, 4));
  return tags;
}

// Whether a face's glyphs keep their advances whatever stands beside them: no positioning
// feature (kerning) and no substitution HarfBuzz applies to horizontal text by itself. A
// table that cannot be read counts as having every feature.
bool contextFreeAdvances(const QRawFont& face) {
  // Old and AAT kerning and shaping tables, which HarfBuzz would apply.
  for (const char* table : {"kern", "kerx", "morx", "mort", "trak"}) {
    if (!face.fontTable(table).isEmpty())
      return false;
  }
  const QByteArray gpos = face.fontTable("GPOS");
  if (!gpos.isEmpty()) {
    const auto positioning = featureTags(gpos);
    if (!positioning || !positioning->isEmpty())
      return false;
  }
  const QByteArray gsub = face.fontTable("GSUB");
  if (gsub.isEmpty())
    return true;
  const auto substitutions = featureTags(gsub);
  if (!substitutions)
    return false;
  // Vertical forms, and fractions, which HarfBuzz forms only around U+2044 (not one of the
  // characters measured this way).
  return std::all_of(substitutions->begin(), substitutions->end(), [](const QByteArray& tag) {
    return tag == "vert" || tag == "vrt2" || tag == "frac";
  });
}

// Characters whose advance is their glyph's: printable ASCII, CJK ideographs and
// punctuation, full-width forms. No control character (a tab is laid out to a stop), no
// mark, no space of another width, nothing bidirectional.
bool plainCharacter(char32_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xFF01 && c <= 0xFF5E);
}

// A font of the layout with its Qt font and metrics, made once, and the widths measured
// in it. Every paint lays its labels out again, mostly with the texts of the paint
// before, and the display line's new time makes new starts of it to measure each second.
// Where the first face holds every character and its advances do not depend on their
// neighbours, a text's width is the sum of its characters' advances, as shaping would
// give it; otherwise Qt shapes it.
class MeasuredFont {
public:
  explicit MeasuredFont(const FontSpec& font)
      : m_font(toQFont(font)), m_metrics(m_font), m_exactMetrics(m_font),
        m_face(QRawFont::fromFont(m_font)),
        m_byCharacter(m_face.isValid() && contextFreeAdvances(m_face)) {}

  const QFont& font() const { return m_font; }
  const QFontMetrics& metrics() const { return m_metrics; }

  int width(std::string_view text) {
    const auto known = m_widths.find(text);
    if (known != m_widths.end())
      return known->second;
    // The clock's texts change every second; the old ones go now and then, all at once.
    if (m_widths.size() >= MaxWidths)
      m_widths.clear();
    const QString qtext = toQString(text);
    const std::optional<int> summed = summedWidth(qtext);
    const int width = summed ? *summed : m_metrics.horizontalAdvance(qtext);
    m_widths.emplace(std::string(text), width);
    return width;
  }

  // The sum of the characters' advances, rounded as Qt rounds a shaped width; none where
  // shaping could give another width.
  std::optional<int> summedWidth(const QString& text) {
    if (!m_byCharacter)
      return std::nullopt;
    qreal sum = 0;
    for (const char32_t c : text.toUcs4()) {
      if (!plainCharacter(c))
        return std::nullopt;
      auto advance = m_advances.find(c);
      if (advance == m_advances.end()) {
        // A character the first face lacks comes from another face.
        if (!m_face.supportsCharacter(c))
          return std::nullopt;
        advance = m_advances.emplace(c, m_exactMetrics.horizontalAdvance(QChar(c))).first;
      }
      sum += advance->second;
    }
    return qRound(sum);
  }

private:
  static constexpr std::size_t MaxWidths = 512;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  QFont m_font;
  QFontMetrics m_metrics;
  QFontMetricsF m_exactMetrics;
  QRawFont m_face;
  bool m_byCharacter;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> m_widths;
  std::unordered_map<char32_t, qreal> m_advances;
};

// The layout has a handful of fonts, one per element at most. Kept for the life of the
// process (never destroyed, so no Qt font outlives the application object at exit).
MeasuredFont& measuredFont(const FontSpec& font) {
  using Key = std::tuple<std::string, double, int, int, bool, bool, bool>;
  static auto* const fonts = new std::vector<std::pair<Key, std::unique_ptr<MeasuredFont>>>();
  Key key{std::string(font.face), font.points,   font.weight, font.charset, font.italic,
          font.underline,         font.strikeout};
  for (auto& [known, measured] : *fonts) {
    if (known == key)
      return *measured;
  }
  fonts->emplace_back(std::move(key), std::make_unique<MeasuredFont>(font));
  return *fonts->back().second;
}

} // namespace

bool installWindowFont() {
  const QResource resource(WindowFontResource);
  if (!resource.isValid())
    return false;
  // The face is compiled in uncompressed, so Qt and FreeType read it where it lies
  // instead of from a copy on the heap.
  const QByteArray face =
      resource.compressionAlgorithm() == QResource::NoCompression
          ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                    static_cast<qsizetype>(resource.size()))
          : resource.uncompressedData();
  const int id = QFontDatabase::addApplicationFontFromData(face);
  return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(WindowFamily);
}

QString windowFontFamily() {
  return WindowFamily;
}

QFont toQFont(const FontSpec& font) {
  QFont result;
  result.setFamilies(installedFaces(font.face));
  result.setPixelSize(emPixels(font));
  result.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  result.setStrikeOut(font.strikeout);
  result.setStyleHint(QFont::Serif);
  return result;
}

PainterCanvas::PainterCanvas(QPainter& painter, const Resources& resources, const QPalette& palette,
                             const QRect& area)
    : m_painter(painter), m_resources(resources), m_palette(palette), m_area(area) {}

PixelRect PainterCanvas::area() const {
  if (m_area.isEmpty())
    return Canvas::area();
  return {m_area.x(), m_area.y(), m_area.width(), m_area.height()};
}

void PainterCanvas::drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) {
  if (clip.empty())
    return;
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  m_painter.drawImage(QPoint(origin.x, origin.y), m_resources.picture(picture));
  m_painter.restore();
}

void PainterCanvas::drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) {
  if (rect.empty() || clip.empty())
    return;
  const QColor c = systemColour(colour, m_palette);
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  for (const PixelRect& edge : outlineEdges(rect))
    m_painter.fillRect(toQRect(edge), c);
  m_painter.restore();
}

int PainterCanvas::measureText(const FontSpec& font, std::string_view text) {
  return measuredFont(font).width(text);
}

int PainterCanvas::lineHeight(const FontSpec& font) {
  // One em, the cell height of the Song faces.
  return emPixels(font);
}

void PainterCanvas::drawText(const FontSpec& font, SystemColour colour, std::string_view text,
                             PixelPoint origin, const PixelRect& clip) {
  if (clip.empty() || text.empty())
    return;
  MeasuredFont& measured = measuredFont(font);
  const QFontMetrics& metrics = measured.metrics();
  const int baseline = baselineOffset(metrics.ascent(), metrics.descent(), emPixels(font));
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  m_painter.setFont(measured.font());
  m_painter.setPen(systemColour(colour, m_palette));
  m_painter.drawText(QPoint(origin.x, origin.y + baseline), toQString(text));
  m_painter.restore();
}

} // namespace xiaoshi::qt
