// The notification-area icon record, and its 88-byte ANSI form for the platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/text_codec.h"
#include "platform/tray.h"

namespace xiaoshi {

inline constexpr std::size_t TrayTipLength = 64; // characters

struct NotifyIconData {
  std::uint32_t cbSize = 0;
  std::uint32_t hWnd = 0;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  std::uint32_t hIcon = 0;
  std::u32string szTip; // TrayTipLength characters once filled
};

// The tip as the hide fills it: the caption (UTF-8), one NUL, then blanks up
// to TrayTipLength characters, cut there if longer.
std::u32string makeTip(std::string_view caption);

// The published first (ANSI) layout: six little-endian 32-bit fields at
// offsets 0..20, then the tip in the ANSI code page at offset 24.
Result<TrayRecordBytes> toAnsiRecord(const NotifyIconData& data, const TextCodec& codec);
// The program's copy, refreshed from the record after a platform call.
Result<NotifyIconData> fromAnsiRecord(const TrayRecordBytes& bytes, const TextCodec& codec);

} // namespace xiaoshi
