// TJSValue: one argument of the JS model's formatting calls (FormatValues, FormatParams, the
// FormatQuery of Ajax requests), so that call sites read naturally:
//   obj->JSCode(... FormatParams({"width", 10, "title", "x"}, ...))
// A string literal stays a string (never a Boolean), a char is a character, every integer type is an
// integer, a mirror pointer is an object. Dates and currency have named constructors because C++ has
// no distinct types for them.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zel {

class TExtObject;

class TJSValue {
 public:
  enum class Kind { Integer, Int64, Boolean, Char, Float, Currency, String, Date, Null, Object };

  TJSValue(std::nullptr_t) : FKind(Kind::Null) {}
  TJSValue(const char* s) : FKind(s ? Kind::String : Kind::Null), FText(s ? s : "") {}
  TJSValue(std::string s) : FKind(Kind::String), FText(std::move(s)) {}
  TJSValue(std::string_view s) : FKind(Kind::String), FText(s) {}
  TJSValue(TExtObject* obj) : FKind(Kind::Object), FObject(obj) {}

  // Every arithmetic type lands here, so no integer width or bool ever picks a pointer overload.
  template <class T>
    requires std::is_arithmetic_v<T>
  TJSValue(T v) {
    if constexpr (std::is_same_v<T, bool>) {
      FKind = Kind::Boolean;
      FInt = v ? 1 : 0;
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t> ||
                         std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>) {
      FKind = Kind::Char;
      FInt = static_cast<int64_t>(static_cast<std::make_unsigned_t<T>>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
      FKind = Kind::Float;
      FFloat = static_cast<double>(v);
    } else if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
      FKind = Kind::Integer;
      FInt = static_cast<int64_t>(v);
    } else {
      FKind = Kind::Int64;
      FInt = static_cast<int64_t>(v);
    }
  }

  // A local date-time (days since 1899-12-30).
  static TJSValue Date(double dateTime) {
    TJSValue v(nullptr);
    v.FKind = Kind::Date;
    v.FFloat = dateTime;
    return v;
  }
  // A currency amount in ten-thousandths (1.5 is 15000).
  static TJSValue Currency(int64_t tenThousandths) {
    TJSValue v(nullptr);
    v.FKind = Kind::Currency;
    v.FInt = tenThousandths;
    return v;
  }

  Kind GetKind() const { return FKind; }
  bool IsString() const { return FKind == Kind::String; }
  bool IsNameLike() const { return FKind == Kind::String || FKind == Kind::Char; }
  int64_t AsInt() const { return FInt; }
  bool AsBool() const { return FKind == Kind::Boolean && FInt != 0; }
  double AsFloat() const { return FFloat; }
  const std::string& AsString() const { return FText; }
  TExtObject* AsObject() const { return FObject; }
  char32_t AsChar() const { return static_cast<char32_t>(FInt); }

 private:
  Kind FKind = Kind::Null;
  int64_t FInt = 0;
  double FFloat = 0;
  std::string FText;
  TExtObject* FObject = nullptr;
};

using TJSValues = std::vector<TJSValue>;

}  // namespace zel
