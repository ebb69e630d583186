/*
 * Keeps the application's class registry in one static object, built on the first AppClasses call,
 * which the registration functions fill in without locking.
 */
#include "session/zelGUIAppClasses.h"

#include <algorithm>

namespace zel {

TZelAppClasses& AppClasses() {
  static TZelAppClasses classes;
  return classes;
}

void SetMainModuleClass(TMainModuleClass mainModuleClass) { AppClasses().MainModuleClass = std::move(mainModuleClass); }

void SetMainFormClass(const std::string& formClass, bool isLogin) {
  (isLogin ? AppClasses().LoginFormClass : AppClasses().MainFormClass) = formClass;
}

void RegisterDataModuleClass(const std::string& moduleClass) {
  std::vector<std::string>& classes = AppClasses().DataModuleClasses;
  // A repeated name keeps its first place, so the creation order stays stable.
  if (std::find(classes.begin(), classes.end(), moduleClass) == classes.end()) classes.push_back(moduleClass);
}

}  // namespace zel
