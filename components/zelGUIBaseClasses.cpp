/*
 * Holds the process-wide design flag and settles at construction whether a component is a web
 * instance. The answer lies in a const member, so a later change of flag or session leaves
 * existing objects as they are.
 */
#include "components/zelGUIBaseClasses.h"

#include <atomic>

#include "jsmodel/ExtThread.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

namespace {
std::atomic<bool> gDesignMode{false};
}  // namespace

bool DesignMode() { return gDesignMode.load(); }
void SetDesignMode(bool on) { gDesignMode.store(on); }
bool IsWebContext() { return !DesignMode() && CurrentSession() != nullptr; }

TZelGUIBaseComponent::TZelGUIBaseComponent(TComponent* owner) : TComponent(owner), FIsWeb(IsWebContext()) {}

const TClassInfo& TZelGUIBaseComponent::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelGUIBaseComponent>("TZelGUIBaseComponent", TComponent::StaticClassInfo()).Build();
  return info;
}

// The font is made here as a TZelFont, which is what lets WebFont() cast Font() without a check.
TZelGUIBaseControl::TZelGUIBaseControl(TComponent* owner)
    : TControl(owner, std::make_unique<TZelFont>()), FIsWeb(IsWebContext()) {}

const TClassInfo& TZelGUIBaseControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelGUIBaseControl>("TZelGUIBaseControl", TControl::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
