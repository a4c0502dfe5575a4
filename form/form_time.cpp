// FormTime as the layout creates it, and its handlers bound for the router.
#include "form/form_time.h"

#include "form/event_router.h"
#include "window/layout.h"

namespace xiaoshi {

// Holds the services by reference, so they must outlive the form. The clock's three fields start
// from the layout's captions, before any handler has run.
FormTime::FormTime(Services& services)
    : m_services(services),
      m_clock(ClockFields{std::string(layout::get(ElementId::HourField).caption),
                          std::string(layout::get(ElementId::MinuteField).caption),
                          std::string(layout::get(ElementId::SecondField).caption)}) {}

// Each lambda captures the form by reference, so the form must outlive the returned handlers and
// their copies. The Status passes through unchanged, leaving the caller to show an error.
FormHandlers FormHandlers::of(FormTime& form) {
  FormHandlers h;
  h.formLoad = [&form] { return form.Form_Load(); };
  h.timer1Timer = [&form] { return form.Timer1_Timer(); };
  h.timerXYTimer = [&form] { return form.TimerXY_Timer(); };
  h.image1Click = [&form] { return form.Image1_Click(); };
  h.image2Click = [&form] { return form.Image2_Click(); };
  h.image3Click = [&form] { return form.Image3_Click(); };
  h.label3Click = [&form] { return form.Label3_Click(); };
  h.picture1MouseDown = [&form](int button, int shift, float x, float y) {
    return form.Picture1_MouseDown(button, shift, x, y);
  };
  h.picture1MouseUp = [&form](int button, int shift, float x, float y) {
    return form.Picture1_MouseUp(button, shift, x, y);
  };
  // Tray reports come through here too, so x is not always a pointer position: message 512 arrives
  // as x = 7680.
  h.formMouseMove = [&form](int button, int shift, float x, float y) {
    return form.Form_MouseMove(button, shift, x, y);
  };
  return h;
}

} // namespace xiaoshi
