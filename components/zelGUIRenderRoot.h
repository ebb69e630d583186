// TZelRenderRoot: a minimal form for the component model. It is a JS form (it renders every
// component it owns and gathers its field values into each event) whose main object is a plain
// container rendered into the page body. The forms layer replaces it with real forms and windows;
// until then tests, benchmarks and the test application build their control trees on it.
//
// RenderForm runs the render order of one form: phases 2 and 3 repeated until a pass creates no
// new component and no re-render was asked for, then phase 7, then phases 4 and 5. The first call
// renders the form; later calls (after each event) send only what changed.
#pragma once

#include <string>

#include "components/zelGUIContainers.h"
#include "components/zelGUIOwnerForm.h"

namespace zel {

void RenderForm(TZelContainer& form);

class TZelRenderRoot : public TZelCustomContainerPanel, public IZelOwnerForm {
 public:
  explicit TZelRenderRoot(TComponent* owner);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  IZelOwnerForm* AsOwnerForm() override { return this; }
  // IZelOwnerForm
  std::string FormName() const override { return Name(); }
  TExtObject* FormWindowObject() const override { return JSComponent(); }
  bool IsJSForm() const override { return true; }
  // Keeps the text and spreads the values over the form's input controls.
  void DistributePostedValues(const std::string& text) override;
  void TabOrderChanged() override { FTabOrderChanged = true; }

  // The "_fp_" text of the last event.
  const std::string& PostedValues() const { return FPostedValues; }
  // A tab order changed since the last RecomputeTabOrder (the forms layer recomputes at once).
  bool TabOrderChangedSinceRecompute() const { return FTabOrderChanged; }
  // Effective tab indexes from TabOrder: depth first through the parent tree, children in
  // TabOrder (unset ones after, in child order); controls that are not tab stops and containers
  // get none.
  void RecomputeTabOrder();

 protected:
  void EmitCreateScripts() override;
  void AfterRender() override;

 private:
  std::string FPostedValues;
  bool FTabOrderChanged = false;
};

}  // namespace zel
