// The record handed to Shell_NotifyIconA as the first, 88-byte form of NOTIFYICONDATAA.
#include "backends/win32/tray.h"

#include "backends/win32/windows_headers.h"

#include <shellapi.h>

#include <cstring>

namespace xiaoshi::win32 {

bool Win32Tray::available() const {
  return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

Status Win32Tray::notify(TrayMessage message, TrayRecordBytes& record) {
  static_assert(sizeof(NOTIFYICONDATAA) >= std::tuple_size_v<TrayRecordBytes>);
  // The record is the first, 88-byte form of the structure; its cbSize says so.
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof data);
  std::memcpy(&data, record.data(), record.size());
  const BOOL done = Shell_NotifyIconA(static_cast<DWORD>(message), &data);
  std::memcpy(record.data(), &data, record.size());
  if (!done)
    return makeError(ErrorKind::Failed, "cannot change notification-area icon");
  return {};
}

} // namespace xiaoshi::win32
