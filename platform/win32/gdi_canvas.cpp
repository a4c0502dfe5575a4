// Pictures decoded with GDI+, and the core's drawing done with GDI on a device context.
#include "platform/win32/gdi_canvas.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include <cmath>

#include "platform/win32/cp936_codec.h"
#include "platform/win32/resource_ids.h"

namespace xiaoshi::win32 {

namespace {

namespace gp = Gdiplus::DllExports;

// Decodes the embedded JPEGs into bitmaps once, then paints pictures, outlines and text on a
// device context the caller supplies. Resources::load takes each picture id through resourceNumber
// and decodePicture and keeps the bitmaps in a map that drawPicture reads by id. FontCache makes
// fonts on demand, and GdiCanvas selects them to measure and draw. Each drawing step clips through
// a ClipScope, which puts the context back when it ends. GDI+ serves loading alone; painting is
// plain GDI.
int resourceNumber(ResourceId id) {
  switch (id) {
  case ResourceId::WindowPicture:
    return XIAOSHI_IDP_WINDOW;
  case ResourceId::StripPicture:
    return XIAOSHI_IDP_STRIP;
  case ResourceId::MinimisePicture:
    return XIAOSHI_IDP_MINIMISE;
  case ResourceId::ClosePicture:
    return XIAOSHI_IDP_CLOSE;
  case ResourceId::CalibratePicture:
    return XIAOSHI_IDP_CALIBRATE;
  default:
    return 0;
  }
}

// A JPEG held in the program's resources, decoded into a device-independent bitmap.
Result<Resources::Picture> decodePicture(HINSTANCE instance, int number) {
  // Each step runs only if the one before succeeded, so any failure ends as null data or size 0
  // and the single check below covers all. Resource memory belongs to the module and is not freed
  // here.
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(number), MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(instance, found) : 0;
  if (data == nullptr || size == 0)
    return makeError(ErrorKind::Unavailable, "程序缺少图片资源");
  IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(data), size);
  if (stream == nullptr)
    return makeError(ErrorKind::Failed, "无法读取图片资源");
  Gdiplus::GpBitmap* bitmap = nullptr;
  Gdiplus::GpStatus status = gp::GdipCreateBitmapFromStream(stream, &bitmap);
  // GDI+ keeps its own reference while the bitmap needs the stream, so this drops ours on success
  // and failure alike.
  stream->Release();
  if (status != Gdiplus::Ok || bitmap == nullptr)
    return makeError(ErrorKind::Failed, "无法解码图片资源");
  Resources::Picture picture;
  UINT width = 0;
  UINT height = 0;
  gp::GdipGetImageWidth(bitmap, &width);
  gp::GdipGetImageHeight(bitmap, &height);
  // Makes a separate GDI bitmap that outlives the GDI+ image. The last argument is the ARGB colour
  // put behind transparent pixels, opaque black.
  status = gp::GdipCreateHBITMAPFromBitmap(bitmap, &picture.bitmap, 0xFF000000);
  // Disposed before the status check so that the failure path frees it too.
  gp::GdipDisposeImage(bitmap);
  if (status != Gdiplus::Ok || picture.bitmap == nullptr)
    return makeError(ErrorKind::Failed, "无法解码图片资源");
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return picture;
}

// The clipped region of one drawing step; the DC's own clip comes back afterwards.
class ClipScope {
public:
  // The context is saved before the clip is narrowed. Intersecting, rather than replacing, keeps
  // any clip already set on the context in force.
  ClipScope(HDC dc, const PixelRect& clip) : m_dc(dc), m_saved(SaveDC(dc)) {
    IntersectClipRect(dc, clip.x, clip.y, clip.right(), clip.bottom());
  }
  // Brings back everything SaveDC recorded, including font, text colour, background mode and
  // alignment, which is why drawText undoes none of them itself.
  ~ClipScope() { RestoreDC(m_dc, m_saved); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

private:
  HDC m_dc;
  int m_saved;
};

} // namespace

// All or nothing: an early return destroys the partly filled object, and its destructor frees what
// was loaded so far.
Result<std::unique_ptr<Resources>> Resources::load(HINSTANCE instance) {
  std::unique_ptr<Resources> resources(new Resources());
  for (ResourceId id :
       {ResourceId::WindowPicture, ResourceId::StripPicture, ResourceId::MinimisePicture,
        ResourceId::ClosePicture, ResourceId::CalibratePicture}) {
    auto picture = decodePicture(instance, resourceNumber(id));
    if (!picture)
      return picture.error();
    // Picture has no destructor, so copying it hands the bitmap handle to the map, which
    // ~Resources empties.
    resources->m_pictures[id] = *picture;
  }
  resources->m_icon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(XIAOSHI_IDI_CLOCK), IMAGE_ICON, 32, 32, 0));
  resources->m_smallIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(XIAOSHI_IDI_CLOCK), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  // The cursor resource keeps the hotspot of its file.
  resources->m_hand = LoadCursorW(instance, MAKEINTRESOURCEW(XIAOSHI_IDC_HAND));
  // The small icon is not checked, so smallClockIcon() may be null after a successful load.
  if (!resources->m_icon || !resources->m_hand)
    return makeError(ErrorKind::Unavailable, "程序缺少图标或光标资源");
  return resources;
}

// The hand cursor is left alone: LoadCursorW returns a shared one, which must not be destroyed.
Resources::~Resources() {
  for (auto& [id, picture] : m_pictures)
    DeleteObject(picture.bitmap);
  if (m_smallIcon)
    DestroyIcon(m_smallIcon);
  if (m_icon)
    DestroyIcon(m_icon);
}

// The pointer stays valid as long as this object lives; null means no such picture was loaded.
const Resources::Picture* Resources::picture(ResourceId id) const {
  const auto it = m_pictures.find(id);
  return it == m_pictures.end() ? nullptr : &it->second;
}

FontCache::~FontCache() {
  for (auto& [key, font] : m_fonts)
    DeleteObject(font);
}

int FontCache::emPixels(const FontSpec& spec) {
  // 96 pixels per inch, as the layout's twips assume, whatever the screen says.
  return static_cast<int>(std::lround(spec.points * 96.0 / 72.0));
}

HFONT FontCache::font(const FontSpec& spec) {
  // The key carries every field CreateFontW is given; one left out would let two different fonts
  // share a handle.
  Key key{std::string(spec.face), spec.points,   spec.weight, spec.charset, spec.italic,
          spec.underline,         spec.strikeout};
  const auto it = m_fonts.find(key);
  if (it != m_fonts.end())
    return it->second;
  const std::wstring face = wideOf(spec.face);
  // A negative height asks for the em, not the cell, as point sizes mean.
  HFONT font = CreateFontW(-emPixels(spec), 0, 0, 0, spec.weight, spec.italic, spec.underline,
                           spec.strikeout, static_cast<DWORD>(spec.charset), OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DONTCARE, face.c_str());
  // The stock fallback stays out of the map, so the next call tries again and the destructor
  // deletes only fonts made here.
  if (font == nullptr)
    font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  else
    m_fonts.emplace(std::move(key), font);
  return font;
}

void GdiCanvas::drawPicture(ResourceId id, PixelPoint origin, const PixelRect& clip) {
  const Resources::Picture* picture = m_resources.picture(id);
  if (clip.empty() || picture == nullptr)
    return;
  HDC source = CreateCompatibleDC(m_dc);
  if (source == nullptr)
    return;
  HGDIOBJ previous = SelectObject(source, picture->bitmap);
  {
    const ClipScope scope(m_dc, clip);
    BitBlt(m_dc, origin.x, origin.y, picture->width, picture->height, source, 0, 0, SRCCOPY);
  }
  // The bitmap must leave the memory context before that is deleted, as a bitmap can be selected
  // into only one context at a time.
  SelectObject(source, previous);
  DeleteDC(source);
}

void GdiCanvas::drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) {
  if (rect.empty() || clip.empty())
    return;
  const ClipScope scope(m_dc, clip);
  // The system's own brush of that colour: no brush to make or free.
  HBRUSH brush = GetSysColorBrush(colour);
  // Right and bottom are exclusive: with x 10 and right() 15, the vertical edges fill columns 10
  // and 14.
  const RECT edges[] = {
      {rect.x, rect.y, rect.right(), rect.y + 1},
      {rect.x, rect.bottom() - 1, rect.right(), rect.bottom()},
      {rect.x, rect.y, rect.x + 1, rect.bottom()},
      {rect.right() - 1, rect.y, rect.right(), rect.bottom()},
  };
  for (const RECT& edge : edges)
    FillRect(m_dc, &edge, brush);
}

int GdiCanvas::measureText(const FontSpec& font, std::string_view text) {
  const std::wstring wide = wideOf(text);
  if (wide.empty())
    return 0;
  HGDIOBJ previous = SelectObject(m_dc, m_fonts.font(font));
  SIZE size{};
  GetTextExtentPoint32W(m_dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(m_dc, previous);
  return size.cx;
}

int GdiCanvas::lineHeight(const FontSpec& font) {
  // One em, the cell height of the Song faces.
  return FontCache::emPixels(font);
}

void GdiCanvas::drawText(const FontSpec& font, SystemColour colour, std::string_view text,
                         PixelPoint origin, const PixelRect& clip) {
  const std::wstring wide = wideOf(text);
  if (clip.empty() || wide.empty())
    return;
  const ClipScope scope(m_dc, clip);
  SelectObject(m_dc, m_fonts.font(font));
  TEXTMETRICW metrics{};
  GetTextMetricsW(m_dc, &metrics);
  // The baseline sits where the em cell's ascent ends, so the glyphs keep to
  // their line even when the face's own ascent and descent exceed one em.
  const int em = FontCache::emPixels(font);
  const int total = metrics.tmAscent + metrics.tmDescent;
  // Scales the ascent to the em, rounded to nearest: ascent 15, descent 4 and em 16 give (240 + 9)
  // / 19 = 13.
  const int baseline = total > 0 ? (metrics.tmAscent * em + total / 2) / total : em;
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, GetSysColor(colour));
  SetTextAlign(m_dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  TextOutW(m_dc, origin.x, origin.y + baseline, wide.c_str(), static_cast<int>(wide.size()));
}

} // namespace xiaoshi::win32
