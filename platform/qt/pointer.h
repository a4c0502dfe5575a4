// The pointer's place on the screen, from Qt.
#pragma once

#include "platform/pointer.h"

namespace xiaoshi::qt {

class QtPointer final : public Pointer {
public:
  Result<ScreenPoint> position() const override;
};

} // namespace xiaoshi::qt
