/*
 * Turns a component tree into description text. Write starts at the root and appends to out_ line
 * by line: a heading for each object, its published properties in table order, then the children
 * GetChildren names for this root. WriteProperties decides by the kind in each table entry: nested
 * objects recurse with a longer dotted prefix, collections become item blocks, and plain values
 * equal to their default are left out.
 */
#include "platform/components/Writer.h"

#include <charconv>

#include "platform/components/Collection.h"
#include "platform/components/Colors.h"
#include "platform/core/StrUtils.h"

namespace zel {

// Control characters stand outside the quotes as # and their decimal code, so a, line feed, b
// becomes 'a'#10'b'. A quote inside the text is doubled: it's becomes 'it''s'.
std::string QuoteDescString(const std::string& text) {
  // The loop would produce nothing at all for an empty string, leaving the property without a
  // value.
  if (text.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (char c : text) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(byte);
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    out += c == '\'' ? std::string("''") : std::string(1, c);
  }
  if (quoted) out += '\'';
  return out;
}

namespace {

std::string FormatDouble(double d) {
  char buf[64];
  // Without a format argument, to_chars gives the shortest text that reads back as the same
  // double, whatever the locale: 0.1 stays "0.1". The buffer is ample for that form.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string FormatValue(const TPropInfo& p, const TPropValue& v) {
  switch (p.Kind) {
    case TPropKind::Bool: return std::get<bool>(v) ? "True" : "False";
    case TPropKind::Double: return FormatDouble(std::get<double>(v));
    case TPropKind::String: return QuoteDescString(std::get<std::string>(v));
    case TPropKind::Color: {
      const auto color = static_cast<TColor>(std::get<int64_t>(v));
      if (auto ident = ColorToIdent(color)) return *ident;
      return std::to_string(color);
    }
    case TPropKind::Enum: {
      const int64_t ordinal = std::get<int64_t>(v);
      return ordinal >= 0 && ordinal < int64_t(p.MemberNames.size()) ? p.MemberNames[ordinal] : std::to_string(ordinal);
    }
    case TPropKind::Set: {
      const auto bits = static_cast<uint64_t>(std::get<int64_t>(v));
      std::vector<std::string> members;
      // The reverse of the reader's bit building: 5 with the names a, b, c gives [a, c], in
      // ordinal order whatever order the description used.
      for (size_t i = 0; i < p.MemberNames.size(); ++i)
        if ((bits >> i) & 1u) members.push_back(p.MemberNames[i]);
      return "[" + JoinStrings(members, ", ") + "]";
    }
    case TPropKind::Binary: {
      std::string hex;
      for (char c : std::get<std::string>(v)) hex += IntToHex(static_cast<unsigned char>(c), 2);
      return "{" + hex + "}";
    }
    // Meant for Integer and Int64. WriteProperties handles the kinds that hold no integer and have
    // no case here; std::get would throw for them.
    default: return std::to_string(std::get<int64_t>(v));
  }
}

class Writer {
 public:
  explicit Writer(const TComponent& root) : root_(root) {}

  std::string Write() {
    WriteObject(root_, 0);
    // Moves the text out, so a Writer serves for a single Write.
    return std::move(out_);
  }

 private:
  void Line(int indent, const std::string& text) { out_ += std::string(size_t(indent) * 2, ' ') + text + "\n"; }

  void WriteObject(const TComponent& c, int indent) {
    Line(indent, "object " + (c.Name().empty() ? c.ClassName() : c.Name() + ": " + c.ClassName()));
    WriteProperties(c, "", indent + 1);
    std::vector<const TComponent*> children;
    c.GetChildren(children, root_);
    for (const TComponent* child : children) WriteObject(*child, indent + 1);
    Line(indent, "end");
  }

  void WriteProperties(const TPersistent& object, const std::string& prefix, int indent) {
    auto& mutableObject = const_cast<TPersistent&>(object);  // Nested() hands out non-const; nothing changes
    for (const TPropInfo* p : object.ClassInfo().Properties()) {
      // Asked before the kind is looked at, so a false answer on an object or collection drops
      // everything inside it as well.
      if (p->IsStored && !p->IsStored(object)) continue;
      const std::string name = prefix + p->Name;
      switch (p->Kind) {
        case TPropKind::Object:
          WriteProperties(p->Nested(mutableObject), name + ".", indent);
          break;
        case TPropKind::Collection:
          WriteCollection(static_cast<const TCollection&>(p->Nested(mutableObject)), name, indent);
          break;
        case TPropKind::Event: {
          const std::string method = object.EventMethodName(p->Name);
          // Both conditions are needed: a handler assigned in code has no name to write, and a
          // recorded name may outlast a handler that was cleared later.
          if (p->EventAssigned(object) && !method.empty()) Line(indent, name + " = " + method);
          break;
        }
        case TPropKind::Component: {
          const TComponent* target = std::get<TComponent*>(p->Get(object));
          // A null reference produces no line at all, not even nil.
          if (target) Line(indent, name + " = " + ReferenceName(*target));
          break;
        }
        case TPropKind::Strings: {
          const TPropValue value = p->Get(object);
          if (p->Default && *p->Default == value) break;
          const auto& lines = std::get<std::vector<std::string>>(value);
          Line(indent, name + ".Strings = (");
          for (size_t i = 0; i < lines.size(); ++i)
            Line(indent + 1, QuoteDescString(lines[i]) + (i + 1 == lines.size() ? ")" : ""));
          break;
        }
        default: {
          const TPropValue value = p->Get(object);
          // Two variants are equal only if they hold the same type, so a default must be stored in
          // the type Get returns; an int64_t default would never match a bool.
          if (p->Default && *p->Default == value) break;
          Line(indent, name + " = " + FormatValue(*p, value));
        }
      }
    }
  }

  void WriteCollection(const TCollection& items, const std::string& name, int indent) {
    if (items.Count() == 0) return Line(indent, name + " = <>");
    Line(indent, name + " = <");
    for (size_t i = 0; i < items.Count(); ++i) {
      Line(indent + 1, "item");
      WriteProperties(items.Item(i), "", indent + 2);
      // The closing bracket shares the line with the last item's end; the earlier items get a
      // plain end.
      Line(indent + 1, i + 1 == items.Count() ? "end>" : "end");
    }
  }

  std::string ReferenceName(const TComponent& target) const {
    // Components of the root, and those without an owner, go by their plain name. Others get their
    // owner's name in front, as in Data.Table, which the reader takes apart at the dot.
    if (&target == &root_ || target.Owner() == &root_ || !target.Owner()) return target.Name();
    return target.Owner()->Name() + "." + target.Name();
  }

  const TComponent& root_;
  std::string out_;
};

}  // namespace

std::string WriteDescription(const TComponent& root) { return Writer(root).Write(); }

}  // namespace zel
