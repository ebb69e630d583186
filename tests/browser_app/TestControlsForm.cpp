/*
 * Builds a tree of nested controls on the server and, after each render pass, sends the page the
 * box the server holds for each control. The form owns the controls in one flat component list
 * while their parents give the nesting, so the bounds are found by walking the list and adding up
 * offsets through the parents. The click and mouse handlers only change server properties; the
 * next Render carries those changes to the page.
 */
#include "tests/browser_app/TestControlsForm.h"

#include "jsmodel/ExtThread.h"

namespace zel::testapp {

TTestControlsForm::TTestControlsForm(TComponent* owner) : TZelRenderRoot(owner) {
  SetName("CtlForm");
  SetBounds(0, 0, 640, 440);
  Outer = &AddPanel(this, "Outer", 10, 10, 400, 300, clSilver);
  Head = &Add(Outer, "Head", "Ext.Component", 0, 0, 0, 40, clNavy);
  Head->SetAlign(alTop);
  Foot = &Add(Outer, "Foot", "Ext.Component", 0, 0, 0, 20, clGray);
  Foot->SetAlign(alBottom);
  // Head and Foot leave 300 - 40 - 20 = 240 pixels of Outer's height, so Inner gives no size of
  // its own and takes the rest through alClient.
  Inner = &AddPanel(Outer, "Inner", 0, 0, 0, 0, clWhite);
  Inner->SetAlign(alClient);
  Press = &Add(Inner, "Press", "Ext.button.Button", 10, 10, 120, 30, clBtnFace);
  Press->JSConfig("text", {"Press"});
  Press->OnClick = [this](TComponent* sender) { PressClick(sender); };
  Target = &Add(Inner, "Target", "Ext.Component", 10, 50, 100, 30, clYellow);
  // The right and bottom edges lie at 390 and 230, 10 pixels inside a 400 x 240 Inner; the anchors
  // keep that distance when Inner is resized.
  Corner = &Add(Inner, "Corner", "Ext.Component", 290, 190, 100, 40, clRed);
  Corner->SetAnchors({akRight, akBottom});
  Grow = &Add(this, "Grow", "Ext.button.Button", 420, 10, 120, 30, clBtnFace);
  Grow->JSConfig("text", {"Grow"});
  Grow->OnClick = [this](TComponent* sender) { GrowClick(sender); };
  Probe = &Add(this, "Probe", "Ext.Component", 420, 50, 120, 30, clAqua);
  Probe->OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
    ProbeMouseDown(s, b, sh, x, y);
  };
}

TZelControl& TTestControlsForm::Add(TControl* parent, const std::string& name, const char* extClass, int l, int t,
                                    int w, int h, TColor color) {
  auto& control = NewComponent<TZelControl>(*this, extClass);
  control.SetName(name);
  control.SetParent(parent);
  control.SetBounds(l, t, w, h);
  control.SetColor(color);
  return control;
}

TZelCustomContainerPanel& TTestControlsForm::AddPanel(TControl* parent, const std::string& name, int l, int t, int w,
                                                      int h, TColor color) {
  auto& panel = NewComponent<TZelCustomContainerPanel>(*this);
  panel.SetName(name);
  panel.SetParent(parent);
  panel.SetBounds(l, t, w, h);
  panel.SetColor(color);
  return panel;
}

void TTestControlsForm::Render() {
  RenderForm(*this);
  PublishBounds();
}

// zelServerBounds = {Name:{x,y,w,h},...}: each control's box relative to the form.
void TTestControlsForm::PublishBounds() {
  std::string json;
  for (size_t i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    if (!control) continue;
    int x = 0, y = 0;
    // The sum stops at the form, whose own position does not count. Target, through Inner and
    // Outer: x = 10 + 0 + 10 = 20, y = 50 + 40 + 10 = 100.
    for (const TControl* c = control; c && c != this; c = c->Parent()) x += c->Left(), y += c->Top();
    // Names become unquoted object keys, so each must be a valid JavaScript identifier.
    json += (json.empty() ? "" : ",") + control->Name() + ":{x:" + std::to_string(x) + ",y:" + std::to_string(y) +
            ",w:" + std::to_string(control->Width()) + ",h:" + std::to_string(control->Height()) + "}";
  }
  Session().JSCode("zelServerBounds={" + json + "};");
}

void TTestControlsForm::PressClick(TComponent*) {
  Target->SetEnabled(false);
  Target->SetColor(clLime);
}

// Outer gains 80 x 60 pixels; the controls inside it are left to follow through their alignment
// and anchors.
void TTestControlsForm::GrowClick(TComponent*) { Outer->SetBounds(10, 10, 480, 360); }

void TTestControlsForm::ProbeMouseDown(TComponent*, TMouseButton button, TShiftState, int x, int y) {
  Probe->SetShowHint(true);
  Probe->SetHint(std::to_string(button) + ":" + std::to_string(x) + ":" + std::to_string(y));
}

}  // namespace zel::testapp
