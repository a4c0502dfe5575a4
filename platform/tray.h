// The notification-area icon, given the 88-byte ANSI record the platform takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/result.h"

namespace xiaoshi {

// What the icon reports of the mouse: the Windows mouse message numbers, which
// every host sends and the core reads. A double-click brings the window back.
namespace tray_report {
inline constexpr unsigned LeftDown = 513;
inline constexpr unsigned LeftUp = 514;
inline constexpr unsigned LeftDoubleClick = 515;
inline constexpr unsigned RightDown = 516;
inline constexpr unsigned RightUp = 517;
inline constexpr unsigned MiddleDown = 519;
inline constexpr unsigned MiddleUp = 520;
} // namespace tray_report

enum class TrayMessage : std::uint32_t { Add = 0, Delete = 2 };

using TrayRecordBytes = std::array<std::uint8_t, 88>;

// The tip: 64 bytes of text in the ANSI code page at the end of the record.
inline constexpr std::size_t TrayTipOffset = 24;
inline constexpr std::size_t TrayTipBytes = 64;
static_assert(TrayTipOffset + TrayTipBytes == std::tuple_size_v<TrayRecordBytes>);

class Tray {
public:
  virtual ~Tray() = default;

  // Whether an icon can be shown at all (a notification area exists).
  virtual bool available() const = 0;
  // Shell_NotifyIcon: adds or removes the icon the record describes. The record
  // is passed by reference; the platform may write it back.
  virtual Status notify(TrayMessage message, TrayRecordBytes& record) = 0;
};

} // namespace xiaoshi
