/*
 * Applies a parsed description to live components. Read sets the root's name and properties, then
 * walks the child blocks depth first, finding or creating a component for each. ReadProperty finds
 * the table entry a property name leads to, and ApplyValue converts the value and calls the
 * setter. References to components collect in fixups_ during the walk and are resolved after it,
 * and only then do the components in loaded_ get EndLoading. ResolveProperties may run beforehand
 * to store lookups in the parsed tree, which the reader uses only when they were made for exactly
 * the class at hand.
 */
#include "platform/components/Reader.h"

#include <exception>

#include "platform/components/Collection.h"
#include "platform/components/Colors.h"
#include "platform/components/Properties.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// Runs a step that may fail with a component or setter error and reports it against a line. The
// message's subject is built only when the step fails: every property of every form instance
// passes through here.
template <class What, class F>
void AtLine(int line, What&& what, F&& step) {
  try {
    step();
  } catch (const EZelReadError&) {
    // This error already names its own line, so it passes unchanged instead of getting a second
    // subject and an outer line.
    throw;
  } catch (const std::exception& e) {
    throw EZelReadError(line, std::string(what()) + ": " + e.what());
  }
}

std::string MemberList(const std::vector<std::string>& names) { return JoinStrings(names, ", "); }

int MemberIndex(const std::vector<std::string>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

void TZelReader::Read(std::string_view text) { Read(ParseDescription(text)); }

void TZelReader::Read(const TDescObject& description) {
  // A Read that threw leaves entries behind in both lists, so they are emptied at the start and
  // not only after success.
  loaded_.clear();
  fixups_.clear();
  root_.BeginLoading();
  loaded_.push_back(&root_);
  if (!description.Name.empty())
    AtLine(description.Line, [&] { return "invalid name " + description.Name; }, [&] { root_.SetName(description.Name); });
  ReadObject(root_, description);
  ResolveFixups();
  // Runs after the fixups, so references are already set when a component leaves the loading
  // state. Components were added before their children were read, which puts the root first and
  // each enclosing component ahead of the new ones inside it.
  for (TComponent* c : loaded_) c->EndLoading();
}

void TZelReader::ReadObject(TComponent& target, const TDescObject& block) {
  // Properties come before children, so a child is attached to a component whose own plain values
  // are already set; its component references are still waiting at that point.
  for (const TDescProperty& p : block.Properties) ReadProperty(target, p);
  for (const TDescObject& child : block.Children) ReadChild(target, child);
}

TComponent& TZelReader::ReadChild(TComponent& enclosing, const TDescObject& block) {
  // An "object" block always makes a new component; the others apply to the root's component of
  // that name ("inline" makes one when there is none).
  TComponent* component = block.Kind == TDescObject::kObject ? nullptr : root_.FindComponent(block.Name);
  if (block.Kind == TDescObject::kInherited && !component)
    throw EZelReadError(block.Line, "inherited component " + block.Name + " not found in " + root_.ClassName());
  if (!component) component = &CreateChild(block);
  // Loading starts before the parent is set and before any property arrives, so those setters
  // already run in the loading state.
  component->BeginLoading();
  loaded_.push_back(component);
  AtLine(block.Line, [&] { return "invalid parent of " + block.Name; }, [&] { component->SetParentComponent(&enclosing); });
  ReadObject(*component, block);
  return *component;
}

TComponent& TZelReader::CreateChild(const TDescObject& block) {
  const TRegisteredClass* cls = block.Class ? block.Class : FindClass(block.ClassName);
  if (!cls) throw EZelReadError(block.Line, "class " + block.ClassName + " not found");
  // The root is passed as the intended owner, but the unique_ptr holds the component until it is
  // adopted or inserted. If SetName rejects the name, the new component is destroyed here and the
  // root never receives it.
  std::unique_ptr<TComponent> created = cls->Create(&root_);
  TComponent* component = nullptr;
  AtLine(block.Line, [&] { return "invalid name " + block.Name; }, [&] {
    created->SetName(block.Name);
    // A component made for the root has just had its name checked against the root's.
    component = created->Owner() == &root_ ? &root_.AdoptComponent(std::move(created))
                                            : &root_.InsertComponent(std::move(created));
  });
  return *component;
}

// The dotted path is walked part by part in place: nearly every property has a single part, most
// of them looked up already in the parsed tree for exactly the target's class.
void TZelReader::ReadProperty(TPersistent& target, const TDescProperty& prop) {
  // The stored entry counts only if it was looked up for this very class table. An object of a
  // derived class fails the comparison and takes the lookup below, which searches the ancestors as
  // well.
  if (prop.Resolved && prop.ResolvedFor == &target.ClassInfo()) return ApplyValue(target, *prop.Resolved, prop);
  const std::string_view path = prop.Name;
  TPersistent* object = &target;
  // For "Font.Style" the first round finds the dot at 4, looks up "Font" on the target, steps into
  // the nested object and sets from to 5. The second round finds no further dot, so "Style" is the
  // last part and gets the value.
  for (size_t from = 0;;) {
    const size_t dot = path.find('.', from);
    const std::string_view part = path.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    const TClassInfo& cls = object->ClassInfo();
    const TPropInfo* info = cls.FindProperty(part);
    if (!info)
      throw EZelReadError(prop.Line, "unknown property " + prop.Name + " (" + object->ClassName() + " has no " +
                                         std::string(part) + ")");
    const bool last = dot == std::string_view::npos;
    // A list of lines may also be written the long way, as Name.Strings = (...).
    const bool stringsSuffix = !last && info->Kind == TPropKind::Strings && SameText(path.substr(dot + 1), "Strings");
    if (last || stringsSuffix) {
      ApplyValue(*object, *info, prop);
      return;
    }
    if (info->Kind != TPropKind::Object)
      throw EZelReadError(prop.Line, "unknown property " + prop.Name + " (" + std::string(part) + " has no properties)");
    object = &info->Nested(*object);
    from = dot + 1;
  }
}

void TZelReader::ApplyValue(TPersistent& target, const TPropInfo& info, const TDescProperty& prop) {
  const TDescValue& v = prop.Value;
  const std::string& path = prop.Name;
  auto invalid = [&](const std::string& expected) {
    return EZelReadError(v.Line, "invalid value of " + path + " (" + expected + " expected): " + v.Source());
  };
  auto set = [&](TPropValue value) { AtLine(v.Line, [&] { return "invalid value of " + path; }, [&] { info.Set(target, std::move(value)); }); };
  // Both bounds are allowed: with Min 0 and Max 255, 255 is set and 256 is reported as out of
  // range. The check comes before the setter, so a value outside the range never reaches the
  // object.
  auto integer = [&](int64_t n) {
    if (n < info.Min || n > info.Max) throw EZelReadError(v.Line, "value of " + path + " out of range: " + v.Source());
    set(n);
  };

  switch (info.Kind) {
    case TPropKind::Bool:
      if (v.Kind != TDescValue::kIdent || !(SameText(v.Text, "True") || SameText(v.Text, "False"))) throw invalid("True or False");
      set(SameText(v.Text, "True"));
      return;
    case TPropKind::Integer:
    case TPropKind::Int64:
      if (v.Kind != TDescValue::kInteger) throw invalid("an integer");
      integer(v.Int);
      return;
    case TPropKind::Color:
      // A colour given as a number goes through the range check of the entry's Min and Max; one
      // given as an identifier is set directly.
      if (v.Kind == TDescValue::kInteger) return integer(v.Int);
      if (v.Kind == TDescValue::kIdent) {
        if (auto color = IdentToColor(v.Text)) return set(static_cast<int64_t>(*color));
      }
      throw invalid("a colour");
    case TPropKind::Double:
      // Whole numbers must be accepted here, because the writer's shortest form of 3.0 is "3",
      // without a decimal point.
      if (v.Kind == TDescValue::kInteger) return set(static_cast<double>(v.Int));
      if (v.Kind != TDescValue::kFloat) throw invalid("a number");
      set(v.Float);
      return;
    case TPropKind::String:
      if (v.Kind != TDescValue::kString) throw invalid("a string");
      set(v.Text);
      return;
    case TPropKind::Enum: {
      // A value that is not an identifier also becomes -1, so a wrong kind and an unknown name end
      // in the same message listing the choices.
      const int index = v.Kind == TDescValue::kIdent ? MemberIndex(info.MemberNames, v.Text) : -1;
      if (index < 0) throw invalid("one of " + MemberList(info.MemberNames));
      set(static_cast<int64_t>(index));
      return;
    }
    case TPropKind::Set: {
      if (v.Kind != TDescValue::kSet) throw invalid("a set of " + MemberList(info.MemberNames));
      uint64_t bits = 0;
      for (const std::string& name : v.Names) {
        const int index = MemberIndex(info.MemberNames, name);
        if (index < 0) throw EZelReadError(v.Line, "invalid member of " + path + ": " + name);
        // Each member sets the bit of its ordinal: with the names a, b, c, the value [a, c] gives
        // 1 | 4 = 5. A repeated member changes nothing, and [] gives 0.
        bits |= uint64_t(1) << index;
      }
      set(static_cast<int64_t>(bits));
      return;
    }
    case TPropKind::Strings: {
      if (v.Kind != TDescValue::kList) throw invalid("a list of strings");
      std::vector<std::string> lines;
      for (const TDescValue& entry : v.Values) {
        if (entry.Kind != TDescValue::kString)
          throw EZelReadError(entry.Line, "invalid line of " + path + " (a string expected): " + entry.Source());
        lines.push_back(entry.Text);
      }
      set(std::move(lines));
      return;
    }
    case TPropKind::Binary:
      if (v.Kind != TDescValue::kBinary) throw invalid("binary data");
      set(v.Text);
      return;
    case TPropKind::Collection:
      if (v.Kind != TDescValue::kCollection) throw invalid("a collection");
      ReadCollection(info.Nested(target), v, path);
      return;
    case TPropKind::Component:
      if (v.Kind != TDescValue::kIdent) throw invalid("a component name");
      if (SameText(v.Text, "nil")) return set(static_cast<TComponent*>(nullptr));
      // The named component may stand further down in the text, so the reference waits for
      // ResolveFixups. The entry keeps a plain pointer to the target, which therefore has to stay
      // alive until then.
      fixups_.push_back({&target, &info, v.Text, v.Line});
      return;
    case TPropKind::Event: {
      if (v.Kind != TDescValue::kIdent) throw invalid("a method name");
      const TClassInfo& rootClass = root_.ClassInfo();
      // The method stored in the parsed tree is used only if it came from this root's class table;
      // otherwise it is searched by name, and a name that is not found is reported.
      const TMethodInfo* method = prop.Method && prop.MethodFor == &rootClass ? prop.Method : rootClass.FindMethod(v.Text);
      if (!method) throw EZelReadError(v.Line, "method " + v.Text + " of " + path + " not found in " + root_.ClassName());
      // The handler is bound to the root even when the event belongs to a nested object or a
      // collection item. BindEvent returns false when the handler's type does not fit the event.
      std::any handler = method->Make(root_);
      if (!info.BindEvent(target, handler))
        throw EZelReadError(v.Line, "method " + v.Text + " does not have the parameters of " + path);
      // Recorded only once the binding has worked. The writer depends on this name, since it
      // writes no event that lacks one.
      target.SetEventMethodName(info, *method);
      return;
    }
    case TPropKind::Object:
      throw EZelReadError(v.Line, path + " is an object: set its properties as " + path + ".<name>");
  }
}

void TZelReader::ReadCollection(TPersistent& collection, const TDescValue& value, const std::string& path) {
  // The cast relies on the table: an entry of kind Collection must return a TCollection from
  // Nested.
  auto& items = static_cast<TCollection&>(collection);
  // The description replaces the whole content, so items the constructor or an earlier value put
  // there do not remain, and <> leaves the collection empty.
  items.Clear();
  for (const TDescItem& item : value.Items) {
    TCollectionItem& added = items.Add();
    for (const TDescProperty& p : item.Properties) ReadProperty(added, p);
  }
}

namespace {

// "Name", "Module.Name" or "Module-Name": the first part is the root, one of its components or a
// component found through the global hook; the rest are component names inside it.
TComponent* ResolveReference(TComponent& root, const std::string& reference) {
  // For "Data-Grid.Column" the cut is at 4, the head is "Data" and the rest is split at dots into
  // "Grid" and "Column". A dash separates only at this first cut; a later one stays part of a
  // name. Without any separator the head is the whole reference.
  const size_t cut = reference.find_first_of(".-");
  const std::string head = reference.substr(0, cut);
  // The order decides which component wins when names clash: the root itself, then its own
  // components, and the global lookup only when neither matches.
  TComponent* found = SameText(head, root.Name()) ? &root : root.FindComponent(head);
  if (!found) found = FindGlobalComponent(head);
  if (!found || cut == std::string::npos) return found;
  for (const std::string& part : SplitString(reference.substr(cut + 1), '.')) {
    found = found->FindComponent(part);
    if (!found) return nullptr;
  }
  return found;
}

}  // namespace

void TZelReader::ResolveFixups() {
  for (const Fixup& f : fixups_) {
    TComponent* found = ResolveReference(root_, f.Name);
    if (!found) throw EZelReadError(f.Line, "unresolved reference " + f.Name + " in " + f.Info->Name);
    // Checked before the setter is called, so a component of the wrong type is reported with its
    // class name and never reaches Set.
    if (!f.Info->AcceptsComponent(found))
      throw EZelReadError(f.Line, f.Name + " (" + found->ClassName() + ") does not fit " + f.Info->Name);
    AtLine(f.Line, [&] { return "invalid value of " + f.Info->Name; }, [&] { f.Info->Set(*f.Target, found); });
  }
  fixups_.clear();
}

namespace {

// Event values name methods of the root's class, whichever block they are in.
void ResolveBlock(std::vector<TDescProperty>& properties, const TClassInfo* cls, const TClassInfo& rootClass) {
  for (TDescProperty& p : properties) {
    // A dotted name is left alone, because the class of the nested object is known only when there
    // is an object to ask. ReadProperty walks such names itself.
    if (cls && p.Name.find('.') == std::string::npos) {
      p.Resolved = cls->FindProperty(p.Name);
      p.ResolvedFor = p.Resolved ? cls : nullptr;
    }
    // An unresolved property might turn out to be an event, so its identifier is looked up as a
    // method too. A match on a property of another kind does no harm: ApplyValue looks at Method
    // only for events.
    if (p.Value.Kind == TDescValue::kIdent && (!p.Resolved || p.Resolved->Kind == TPropKind::Event)) {
      p.Method = rootClass.FindMethod(p.Value.Text);
      p.MethodFor = p.Method ? &rootClass : nullptr;
    }
  }
}

void ResolveChildren(std::vector<TDescObject>& children, const TClassInfo& rootClass) {
  for (TDescObject& child : children) {
    // An inherited or inline block applies to a component that exists already, of a class
    // known only then.
    const TRegisteredClass* cls = child.Kind == TDescObject::kObject ? FindClass(child.ClassName) : nullptr;
    // Stays null for an unregistered class and for inherited and inline blocks. CreateChild then
    // looks the name up again and reports it with its line if it is still unknown.
    child.Class = cls;
    ResolveBlock(child.Properties, cls ? cls->Info : nullptr, rootClass);
    ResolveChildren(child.Children, rootClass);
  }
}

}  // namespace

void ResolveProperties(TDescObject& description, const TClassInfo& rootClass) {
  // The root's block is resolved against the class passed in, not against the class name written
  // in the description.
  ResolveBlock(description.Properties, &rootClass, rootClass);
  ResolveChildren(description.Children, rootClass);
}

void LoadFromDescription(TComponent& root, std::string_view text) { TZelReader(root).Read(text); }

std::unique_ptr<TComponent> CreateFromDescription(std::string_view text, TComponent* owner) {
  const TDescObject description = ParseDescription(text);
  const TRegisteredClass* cls = FindClass(description.ClassName);
  if (!cls) throw EZelReadError(description.Line, "class " + description.ClassName + " not found");
  std::unique_ptr<TComponent> root = cls->Create(owner);
  // If reading throws, the unique_ptr destroys the half-loaded root, so the caller gets either a
  // completely read object or the exception.
  TZelReader(*root).Read(description);
  return root;
}

}  // namespace zel
