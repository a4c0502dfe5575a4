// The ANSI code page on iconv: GBK stands for it on Linux.
#pragma once

#include "platform/text_codec.h"

namespace xiaoshi {

class IconvCodec final : public TextCodec {
public:
  Result<std::string> ansiToText(std::span<const std::uint8_t> bytes) const override;
  Result<std::string> textToAnsi(std::string_view text) const override;
};

} // namespace xiaoshi
