// The window as the core moves, shows and hides it.
#pragma once

#include "platform/window.h"

namespace xiaoshi::qt {

class FormWidget;
class Resources;

class QtWindow final : public Window {
public:
  QtWindow(FormWidget& widget, const Resources& resources);

  Status setLeft(float twips) override;
  Status setTop(float twips) override;
  // Switches the minimised flag alone; the other state bits stay as they are.
  Status setState(WindowState state) override;
  Status show() override;
  Status hide() override;
  void setBusy(bool busy) override;
  std::uint32_t handle() const override;
  // The low 32 bits of the clock icon's cache key, not a native handle.
  std::uint32_t iconHandle() const override;
  std::string caption() const override;

private:
  // Both are borrowed and must outlive this object.
  FormWidget& m_widget;
  const Resources& m_resources;
};

} // namespace xiaoshi::qt
