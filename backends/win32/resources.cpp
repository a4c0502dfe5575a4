// Pictures decoded with GDI+ from the program's JPEG resources, and the icon and cursor.
#include "backends/win32/resources.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include "backends/host_support/host_support.h"
#include "backends/win32/resource_ids.h"

namespace xiaoshi::win32 {

namespace {

namespace gp = Gdiplus::DllExports;

// The number each picture has in the resource script.
struct PictureResource {
  ResourceId id;
  int number;
};
// Each id that load asks for needs a row here, since the number in the resource script is found in
// no other way.
constexpr PictureResource PictureResources[] = {
    {ResourceId::WindowPicture, XIAOSHI_IDP_WINDOW},
    {ResourceId::StripPicture, XIAOSHI_IDP_STRIP},
    {ResourceId::MinimisePicture, XIAOSHI_IDP_MINIMISE},
    {ResourceId::ClosePicture, XIAOSHI_IDP_CLOSE},
    {ResourceId::CalibratePicture, XIAOSHI_IDP_CALIBRATE},
};

// Goes through the table in order; an id without a row gives 0, which no row uses, so
// decodePicture has no picture to find for it.
int resourceNumber(ResourceId id) {
  for (const PictureResource& entry : PictureResources) {
    if (entry.id == id)
      return entry.number;
  }
  return 0;
}

// A JPEG held in the program's resources, decoded into a device-independent bitmap.
Result<Resources::Picture> decodePicture(HINSTANCE instance, int number) {
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(number), MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  // Each step runs only if the one before it succeeded, so the one check below covers a failure at
  // any of them. The bytes belong to the loaded module and are not freed here.
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(instance, found) : 0;
  if (data == nullptr || size == 0)
    return makeError(ErrorKind::Unavailable, "picture resource missing");
  IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(data), size);
  if (stream == nullptr)
    return makeError(ErrorKind::Failed, "cannot read picture resource");
  Gdiplus::GpBitmap* bitmap = nullptr;
  Gdiplus::GpStatus status = gp::GdipCreateBitmapFromStream(stream, &bitmap);
  // Gives up this function's reference before the status is looked at, so a failed decode does not
  // leak the stream.
  stream->Release();
  if (status != Gdiplus::Ok || bitmap == nullptr)
    return makeError(ErrorKind::Failed, "cannot decode picture resource");
  Resources::Picture picture;
  UINT width = 0;
  UINT height = 0;
  gp::GdipGetImageWidth(bitmap, &width);
  gp::GdipGetImageHeight(bitmap, &height);
  // The HBITMAP is a copy of its own, so it outlives the GDI+ bitmap disposed of next; whoever
  // takes the Picture must delete it.
  status = gp::GdipCreateHBITMAPFromBitmap(bitmap, &picture.bitmap, 0xFF000000);
  gp::GdipDisposeImage(bitmap);
  if (status != Gdiplus::Ok || picture.bitmap == nullptr)
    return makeError(ErrorKind::Failed, "cannot decode picture resource");
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return picture;
}

} // namespace

Result<std::unique_ptr<Resources>> Resources::load(HINSTANCE instance) {
  // The constructor is private, so std::make_unique cannot reach it. If a later step returns
  // early, the destructor frees what was loaded up to then.
  std::unique_ptr<Resources> resources(new Resources());
  for (ResourceId id : WindowPictures)
    resources->m_pictures[id] = XIAOSHI_TRY(decodePicture(instance, resourceNumber(id)));
  // Loaded without LR_SHARED, so both icons belong to this object and the destructor destroys
  // them.
  resources->m_icon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(XIAOSHI_IDI_CLOCK), IMAGE_ICON, 32, 32, 0));
  resources->m_smallIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(XIAOSHI_IDI_CLOCK), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  // The cursor resource keeps the hotspot of its file.
  resources->m_hand = LoadCursorW(instance, MAKEINTRESOURCEW(XIAOSHI_IDC_HAND));
  // The small icon is not required: smallClockIcon() can return null after a successful load.
  if (!resources->m_icon || !resources->m_hand)
    return makeError(ErrorKind::Unavailable, "icon or cursor resource missing");
  return resources;
}

// Also runs on a half-filled object when load fails, hence the null checks. The cursor is left
// alone because LoadCursorW returns a shared one, which must not be destroyed.
Resources::~Resources() {
  for (auto& [id, picture] : m_pictures)
    DeleteObject(picture.bitmap);
  if (m_smallIcon)
    DestroyIcon(m_smallIcon);
  if (m_icon)
    DestroyIcon(m_icon);
}

// Null for an id that was not loaded. The pointer leads into the map, so it is valid only while
// this object lives.
const Resources::Picture* Resources::picture(ResourceId id) const {
  const auto it = m_pictures.find(id);
  return it == m_pictures.end() ? nullptr : &it->second;
}

} // namespace xiaoshi::win32
