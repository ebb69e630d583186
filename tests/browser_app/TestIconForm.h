// A test-only form window with image-list icons on buttons, reachable at "/?form=icons": client area
// 300 x 150, caption "Icons". The image lists hold one 16 x 16 icon (a 32-bit bitmap icon, red with
// a green top-left pixel); "IcoLeft" shows it from the icon file beside its caption, "PngTop" from the
// PNG made of it above its caption, "NoText" without a caption.
#pragma once

#include "forms/zelGUIForm.h"

namespace zel::testapp {

class TTestIconForm : public TZelForm {
 public:
  static constexpr const char* kQueryValue = "icons";
  static constexpr int kClientWidth = 300, kClientHeight = 150;

  explicit TTestIconForm(TComponent* owner);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Caption, bounds, image lists and buttons, once the window half exists.
  void Build();

 protected:
  bool LoadsDescription() const override { return false; }
};

}  // namespace zel::testapp
