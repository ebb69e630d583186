#include "forms/zelGUIMainModule.h"

#include "forms/zelGUIForm.h"

namespace zel {

void TZelGUIMainModule::PreEvent() {
  for (TZelBaseForm* form : forms_) form->SnapshotBounds();
}

void TZelGUIMainModule::PostEvent() {
  // By index: a render may create or free forms.
  for (size_t i = 0; i < forms_.size(); ++i) forms_[i]->RenderPass();
}

void TZelGUIMainModule::FreeReleasedObjects() {
  std::vector<TComponent*> released;
  released.swap(released_);
  for (TComponent* component : released) FreeComponent(component);
}

}  // namespace zel
