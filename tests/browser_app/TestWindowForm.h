// A test-only form window, reachable at "/?form=window": a TZelForm built in code (client area
// 300 x 200 at 40, 30, caption "Probe", a control docked to its bottom). After each of its window's
// events and when shown it publishes the server's view of its bounds (page variable zelWinBounds:
// x, y, w, h of the window, cw, ch of its client area); its destruction sets zelWinFreed. Its
// button "Slow" (at 10, 10) takes kSlowHandlerMs with the window under its load mask ("Working..."),
// then sets zelSlowDone.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel::testapp {

class TTestWindowForm : public TZelForm {
 public:
  static constexpr const char* kQueryValue = "window";
  static constexpr int kClientWidth = 300, kClientHeight = 200;
  static constexpr int kSlowHandlerMs = 1500;

  explicit TTestWindowForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Caption, bounds and controls, once the window half exists.
  void Build();

 protected:
  bool LoadsDescription() const override { return false; }

 private:
  void PublishBounds();
};

}  // namespace zel::testapp
