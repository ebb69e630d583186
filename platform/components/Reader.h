// Reading a stored description into objects. The text is parsed completely first, then applied to
// the root: its properties, then each child block (a component of the registered class, owned by
// the root, told its enclosing block's component through SetParentComponent; "inherited" blocks
// apply to the root's existing component of that name). Event properties name methods of the root's
// class; component references are resolved after everything was read (in the root, else through
// FindGlobalComponent). Then every component read gets Loaded(), root first.
//
// Contract on failure: every error (syntax, unknown class, unknown property, bad value, unknown
// method, unresolved reference) throws EZelReadError naming the line and the offending text, and
// the object being loaded is left half-loaded. The caller must discard it:
// - LoadFromDescription(root, text) is meant for a freshly constructed root (a constructor loading
//   its own description lets the exception end the construction);
// - CreateFromDescription(text, owner) makes the root from the registered class the description
//   names and returns it only when it was read completely.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/Component.h"
#include "platform/components/Description.h"

namespace zel {

class TZelReader {
 public:
  explicit TZelReader(TComponent& root) : root_(root) {}
  // Reads the text into the root (whose name becomes the description's root name). Throws EZelReadError.
  void Read(std::string_view text);
  void Read(const TDescObject& description);

 private:
  struct Fixup {  // a component reference waiting for the end of reading
    TPersistent* Target;
    const TPropInfo* Info;
    std::string Name;
    int Line;
  };
  void ReadObject(TComponent& target, const TDescObject& block);
  TComponent& ReadChild(TComponent& enclosing, const TDescObject& block);
  TComponent& CreateChild(const TDescObject& block);
  void ReadProperty(TPersistent& target, const TDescProperty& prop);
  void ApplyValue(TPersistent& target, const TPropInfo& info, const TDescProperty& prop);
  void ReadCollection(TPersistent& collection, const TDescValue& value, const std::string& path);
  void ResolveFixups();

  TComponent& root_;
  std::vector<TComponent*> loaded_;
  std::vector<Fixup> fixups_;
};

// Looks up, once, the properties of the blocks whose class is known before reading (the root, of
// rootClass, and "object" blocks of registered classes), those blocks' classes, and the methods of
// rootClass that event values name, for a parsed description that is read into many objects of
// rootClass. What is not found stays unresolved: reading looks it up again and reports it.
void ResolveProperties(TDescObject& description, const TClassInfo& rootClass);

void LoadFromDescription(TComponent& root, std::string_view text);
// The owner (may be nullptr) is recorded as the new root's intended owner; inserting it is the
// caller's choice.
std::unique_ptr<TComponent> CreateFromDescription(std::string_view text, TComponent* owner = nullptr);

}  // namespace zel
