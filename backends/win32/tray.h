// The notification-area icon through Shell_NotifyIconA.
#pragma once

#include "platform/tray.h"

namespace xiaoshi::win32 {

// Shell_NotifyIconA with the record as the core gives it.
class Win32Tray final : public Tray {
public:
  bool available() const override;
  Status notify(TrayMessage message, TrayRecordBytes& record) override;
};

} // namespace xiaoshi::win32
