// The text form of a stored description, parsed into a tree before anything is applied to an
// object. The shape:
//
//   object ZelServerModule: TZelServerModule      (or "inherited ..." / "inline ...")
//     Title = 'New Application'                   property lines: Name = value, Name.Sub = value
//     BGColorLogin = clWhite
//     Options = [soAutoPlatformSwitch]
//     ServerMessages.ExceptionTemplate.Strings = (
//       '<html>'
//       '</html>')
//     Bindings = <>                               collections: <item ... end item ... end>
//     Favicon = {0A0B0C}                          binary data in hexadecimal
//     object Child: TSomeClass                    child blocks come after the properties
//     end
//   end
//
// Values: integers (-12, $FF), floats (1.5, 2E3), strings ('it''s', #13#10 character codes, parts
// joined with + across lines; the text is UTF-8), identifiers (True, enum members, colours, method
// names, component references A.B), sets [a, b], lists ('a' 'b'), collections and binary data.
// A UTF-8 byte-order mark at the start is skipped. Blocks, lists and collections nest at most 100
// levels deep together (the root block is the first); deeper text is a read error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// A description that cannot be read: the message names the line and the offending text.
class EZelReadError : public std::runtime_error {
 public:
  EZelReadError(int line, const std::string& message);
  int Line() const { return line_; }

 private:
  int line_;
};

struct TDescItem;

struct TDescValue {
  enum TKind { kInteger, kFloat, kString, kIdent, kSet, kList, kCollection, kBinary };
  TKind Kind = kInteger;
  int Line = 0;
  int64_t Int = 0;     // kInteger
  double Float = 0;    // kFloat
  std::string Text;                 // kString (UTF-8), kIdent, kBinary (bytes)
  std::vector<std::string> Names;   // kSet members
  std::vector<TDescValue> Values;   // kList entries
  std::vector<TDescItem> Items;     // kCollection items
  std::string Source() const;       // the value as it could be written, for messages
};

class TClassInfo;
struct TPropInfo;
struct TMethodInfo;
struct TRegisteredClass;

struct TDescProperty {
  std::string Name;  // possibly dotted: SSL.SSLOptions.Method
  TDescValue Value;
  int Line = 0;
  // A single-part name looked up once for the class it will be applied to (ResolveProperties):
  // the reader uses Resolved for an object of exactly the class ResolvedFor, else looks it up.
  const TClassInfo* ResolvedFor = nullptr;
  const TPropInfo* Resolved = nullptr;
  // An event's method looked up once in the root class MethodFor, as Resolved.
  const TClassInfo* MethodFor = nullptr;
  const TMethodInfo* Method = nullptr;
};

struct TDescItem {
  std::vector<TDescProperty> Properties;
  int Line = 0;
};

struct TDescObject {
  enum TKind { kObject, kInherited, kInline };
  TKind Kind = kObject;
  std::string Name;  // may be empty ("object TClass")
  std::string ClassName;
  int Line = 0;
  // The registered class of an "object" block, looked up once (ResolveProperties); null: look it up.
  const TRegisteredClass* Class = nullptr;
  std::vector<TDescProperty> Properties;
  std::vector<TDescObject> Children;
};

// Parses a whole description (exactly one root block). Throws EZelReadError.
TDescObject ParseDescription(std::string_view text);

}  // namespace zel
