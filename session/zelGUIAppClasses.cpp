#include "session/zelGUIAppClasses.h"

namespace zel {

TZelAppClasses& AppClasses() {
  static TZelAppClasses classes;
  return classes;
}

void SetMainModuleClass(TMainModuleClass mainModuleClass) { AppClasses().MainModuleClass = std::move(mainModuleClass); }

void SetMainFormClass(const std::string& formClass, bool isLogin) {
  (isLogin ? AppClasses().LoginFormClass : AppClasses().MainFormClass) = formClass;
}

}  // namespace zel
