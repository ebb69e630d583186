// A test-only form built from the component model's classes (controls, containers, the render
// root), reachable at "/?form=controls": nested containers with aligned and anchored children,
// handlers that change properties after render, a client event with parameters, and a button that
// resizes a container on the server. After every render it publishes the server's bounds of its
// controls (page variable zelServerBounds, relative to the form) for the browser test to compare.
#pragma once

#include <string>

#include "components/zelGUIRenderRoot.h"

namespace zel {
class TZelGUISession;
}

namespace zel::testapp {

class TTestControlsForm : public TZelRenderRoot {
 public:
  static constexpr const char* kQueryValue = "controls";

  explicit TTestControlsForm(TComponent* owner);

  // The render pass of an event (the first one shows the form), then the published bounds.
  void Render();

 private:
  TZelControl& Add(TControl* parent, const std::string& name, const char* extClass, int l, int t, int w, int h,
                   TColor color);
  TZelCustomContainerPanel& AddPanel(TControl* parent, const std::string& name, int l, int t, int w, int h,
                                     TColor color);
  void PublishBounds();

  void PressClick(TComponent* sender);
  void GrowClick(TComponent* sender);
  void ProbeMouseDown(TComponent* sender, TMouseButton button, TShiftState shift, int x, int y);

  TZelCustomContainerPanel* Outer = nullptr;
  TZelCustomContainerPanel* Inner = nullptr;
  TZelControl* Head = nullptr;
  TZelControl* Foot = nullptr;
  TZelControl* Press = nullptr;
  TZelControl* Target = nullptr;
  TZelControl* Corner = nullptr;
  TZelControl* Grow = nullptr;
  TZelControl* Probe = nullptr;
};

}  // namespace zel::testapp
