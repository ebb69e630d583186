// Placeholder of the stored form descriptions, with the interface the forms use; the main module's
// description layer replaces it. Descriptions are kept by the class name of their root block.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/components/Component.h"
#include "platform/components/Reader.h"

namespace zel {

inline std::map<std::string, std::string, std::less<>>& FormDescriptions() {
  static std::map<std::string, std::string, std::less<>> descriptions;
  return descriptions;
}
inline void RegisterFormDescription(const std::string& className, const std::string& text) {
  FormDescriptions()[className] = text;
}
inline const std::string* FindFormDescription(std::string_view className) {
  auto it = FormDescriptions().find(className);
  return it == FormDescriptions().end() ? nullptr : &it->second;
}
// Reads the description of object's class into it; false when there is none.
inline bool LoadFormDescription(TComponent& object, int /*flags*/, std::string_view /*stopClass*/) {
  const std::string* text = FindFormDescription(object.ClassName());
  if (!text) return false;
  LoadFromDescription(object, *text);
  return true;
}

}  // namespace zel
