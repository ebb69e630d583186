/*
 * Renders a form in repeated passes until its set of components settles, and provides a simple
 * form whose main object goes into the page body. The root creates its client registry ahead of
 * its own objects, keeps the posted field values of the last event, and numbers the tab stops of
 * its control tree on request.
 */
#include "components/zelGUIRenderRoot.h"

#include <algorithm>
#include <cstdint>

#include "components/zelGUIFormControl.h"
#include "jsmodel/ComponentMarkers.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

namespace {
// A form whose every render pass creates new components would never finish.
constexpr int kMaxRenderPasses = 100;
}  // namespace

void RenderForm(TZelContainer& form) {
  TExtThread* session = CurrentSession();
  for (int pass = 0; pass < kMaxRenderPasses; ++pass) {
    const size_t before = form.ComponentCount();
    // Cleared before the pass, so that a request raised during the pass is still seen by the test
    // below.
    if (session) session->FReRenderRequest = false;
    form.PrepareLayout();
    form.RenderCreate(false);
    // If a pass takes the form from 5 components to 7, another one runs; it ends the loop if the
    // count stays at 7 and no re-render was requested.
    if (form.ComponentCount() == before && !(session && session->FReRenderRequest)) break;
  }
  // A request may still be set if the pass limit ended the loop.
  if (session) session->FReRenderRequest = false;
  form.RenderFinish();
  form.RenderLoaded(false);
  form.RenderBounds(false);
}

TZelRenderRoot::TZelRenderRoot(TComponent* owner) : TZelCustomContainerPanel(owner) {}

const TClassInfo& TZelRenderRoot::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelRenderRoot>("TZelRenderRoot", TZelCustomContainerPanel::StaticClassInfo()).Build();
  return info;
}

// The form's client registry exists before any of its objects registers in it.
void TZelRenderRoot::EmitCreateScripts() {
  TExtThread* session = CurrentSession();
  TExtObject* main = JSComponent();
  if (session && main && !FormName().empty())
    InsertAtComponentMarker(*session, main->FJSName, "_cdo_(" + QuoteJS(FormName()) + ");");
  TZelCustomContainerPanel::EmitCreateScripts();
}

void TZelRenderRoot::DistributePostedValues(const std::string& text) {
  FPostedValues = text;
  // The qualification is needed: inside the class the plain name finds this one-argument member
  // and hides the free function.
  zel::DistributePostedValues(*this, text);
}

void TZelRenderRoot::AfterRender() {
  TZelCustomContainerPanel::AfterRender();
  if (JSComponent()) JSCall("render", std::string_view("document.body"));
}

void TZelRenderRoot::RecomputeTabOrder() {
  FTabOrderChanged = false;
  int next = 1;
  auto visit = [&next](auto& self, TControl& parent) -> void {
    std::vector<TControl*> children;
    for (size_t i = 0; i < parent.ControlCount(); ++i) children.push_back(parent.Controls(i));
    std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
      // Negative orders sort last, and the stable sort keeps equal ones in child order: orders -1,
      // 1, 0 are visited as 0, 1, -1.
      const int ta = a->TabOrder() < 0 ? INT32_MAX : a->TabOrder();
      const int tb = b->TabOrder() < 0 ? INT32_MAX : b->TabOrder();
      return ta < tb;
    });
    for (TControl* child : children) {
      auto* control = dynamic_cast<TZelControl*>(child);
      // A control that is no tab stop gets 0 and uses up no number. Containers are not numbered,
      // but their children are still visited below.
      if (control && !dynamic_cast<TZelContainer*>(child)) control->SetTabIndex(child->TabStop() ? next++ : 0);
      self(self, *child);
    }
  };
  visit(visit, *this);
  ClearTabOrderDirty();
}

}  // namespace zel
