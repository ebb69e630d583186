#include "forms/zelGUIMainModule.h"

#include "forms/zelGUIForm.h"
#include "platform/core/StrUtils.h"

namespace zel {

TZelBaseForm* TZelGUIMainModule::GetFormInstance(std::string_view className, bool create) {
  for (TZelBaseForm* form : forms_)
    if (SameText(form->ClassName(), className)) return form;
  const TRegisteredClass* registered = create ? FindClass(className) : nullptr;
  if (!registered) return nullptr;
  std::unique_ptr<TComponent> made = registered->Create(this);
  auto* form = dynamic_cast<TZelBaseForm*>(made.get());
  if (!form) return nullptr;
  InsertComponent(std::move(made));
  try {
    form->AfterConstruction();
  } catch (...) {
    FreeComponent(form);
    throw;
  }
  return form;
}

void TZelGUIMainModule::RegisterFormInstance(TZelBaseForm& form) {
  forms_.push_back(&form);
  if (form.WindowFlags() & zwfMainForm) mainForm_ = &form;
  if (form.WindowFlags() & zwfLoginForm) loginForm_ = &form;
}

void TZelGUIMainModule::UnregisterFormInstance(TZelBaseForm& form) {
  std::erase(forms_, &form);
  if (mainForm_ == &form) mainForm_ = nullptr;
  if (loginForm_ == &form) loginForm_ = nullptr;
}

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
