// The pictures, the clock icon and the hand cursor from the program's resources.
#pragma once

#include "backends/win32/windows_headers.h"

#include <map>
#include <memory>

#include "platform/canvas.h"
#include "platform/result.h"

namespace xiaoshi::win32 {

// The pictures decoded from the program's JPEG resources, the clock icon and
// the hand cursor, loaded once at start-up and released with the process.
class Resources {
public:
  // GDI+ must be started before and stay up while this loads.
  static Result<std::unique_ptr<Resources>> load(HINSTANCE instance);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  struct Picture {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
  };
  const Picture* picture(ResourceId id) const;
  HICON clockIcon() const { return m_icon; }
  HICON smallClockIcon() const { return m_smallIcon; }
  HCURSOR handCursor() const { return m_hand; }

private:
  Resources() = default;
  std::map<ResourceId, Picture> m_pictures;
  HICON m_icon = nullptr;
  HICON m_smallIcon = nullptr;
  HCURSOR m_hand = nullptr;
};

} // namespace xiaoshi::win32
