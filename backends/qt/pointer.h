// The pointer's place on the screen and the buttons held, from Qt.
#pragma once

#include "platform/pointer.h"

namespace xiaoshi::qt {

class QtPointer final : public Pointer {
public:
  Result<ScreenPoint> position() const override;
  int heldButtons() const override;
};

} // namespace xiaoshi::qt
