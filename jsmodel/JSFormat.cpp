#include "jsmodel/JSFormat.h"

#include <algorithm>

#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

std::string CurrencyText(int64_t tenThousandths) {
  bool negative = tenThousandths < 0;
  uint64_t v = negative ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
  std::string r = negative ? "-" : "";
  r += std::to_string(v / 10000);
  std::string frac = std::to_string(10000 + v % 10000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? r : r + "." + frac;
}

std::string DateDigits(double t) { return FormatDateTime("yyyymmddhhnnss", t); }
// A date for the client runtime, which turns it back into a Date.
std::string DateValue(double t) { return "_pd_(\"" + DateDigits(t) + "\")"; }

// The scalar text shared by the formatters; strings and objects are handled by each caller.
std::string ScalarText(const TJSValue& v) {
  switch (v.GetKind()) {
    case TJSValue::Kind::Integer:
    case TJSValue::Kind::Int64: return std::to_string(v.AsInt());
    case TJSValue::Kind::Boolean: return v.AsBool() ? "true" : "false";
    case TJSValue::Kind::Char: return Utf8Encode(v.AsChar());
    case TJSValue::Kind::Float: return FloatToJS(v.AsFloat());
    case TJSValue::Kind::Currency: return CurrencyText(v.AsInt());
    case TJSValue::Kind::Date: return DateValue(v.AsFloat());
    case TJSValue::Kind::Null: return "null";
    case TJSValue::Kind::String: return v.AsString();
    case TJSValue::Kind::Object: return {};
  }
  return {};
}

// A mirror used as a value: its first recorded command taken back out of the answer (as a function
// text with asFunction, or as an expression while a function body is captured), else its name.
std::string ObjectValue(TExtObject* obj, bool asFunction) {
  if (obj->FJSCommand.empty()) return obj->FJSName;
  std::string command = obj->TakeFirstCommand();
  if (asFunction) {
    Session().Response.RemoveLastOccurrence(command);
    return obj->CommandAsFunction(command);
  }
  if (InJSFunction() && command.starts_with(obj->FJSName) && !command.empty()) {
    Session().Response.RemoveLastOccurrence(command);
    command.pop_back();
    return command;
  }
  return obj->FJSName;
}

void DisposeIfAuto(TExtObject* obj) {
  if (obj && obj->FAutoDispose) obj->Free(false);
}

// A value inside the quoted params string of an Ajax request is URL-encoded, so that "&", "=", "%"
// and "+" in it arrive as sent. Its "%" signs are written as the JavaScript escape \x25: the
// string still holds the percent escapes, but the script text has no "%<digit>", which function
// texts would take for their parameters %0..%9. "$" stays as it is (the server reads it as "$"), so
// that the placeholder of a client value ("-$7<hex>7") is still found when the answer is finished.
std::string EncodedParam(std::string_view text) {
  // Names and plain values (letters, digits, "-_.~") are left as they are by all three steps.
  const bool unreserved = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
  });
  if (unreserved) return std::string(text);
  return ReplaceAll(ReplaceAll(UrlEncode(text), "%24", "$"), "%", "\\x25");
}

// A client value concatenated into the params string: the client encodes it.
std::string EncodedExpression(std::string_view expression) {
  return "\"+encodeURIComponent(" + std::string(expression) + ")+\"";
}

}  // namespace

std::string FormatValues(const TJSValues& Values) {
  std::string r;
  for (size_t i = 0; i < Values.size(); ++i) {
    const TJSValue& v = Values[i];
    std::string text;
    if (v.GetKind() == TJSValue::Kind::Object) {
      size_t position = i;
      bool asFunction = false;
      if (i + 1 < Values.size()) asFunction = Values[++i].AsBool();
      TExtObject* obj = v.AsObject();
      if (!obj) {
        if (position == 0) r += "{},";
        continue;
      }
      text = ObjectValue(obj, asFunction);
      DisposeIfAuto(obj);
    } else if (v.GetKind() == TJSValue::Kind::String) {
      text = QuoteJS(v.AsString());
    } else {
      text = ScalarText(v);
    }
    r += text;
    r += ',';
  }
  if (!r.empty() && r.back() == ',') r.pop_back();
  return r;
}

std::string FormatParam(const TJSValue& Value) {
  switch (Value.GetKind()) {
    case TJSValue::Kind::String: return QuoteJS(Value.AsString());
    case TJSValue::Kind::Char: return QuoteJS(ScalarText(Value));
    case TJSValue::Kind::Object: {
      TExtObject* obj = Value.AsObject();
      std::string text = obj ? obj->FJSName : "null";
      DisposeIfAuto(obj);
      return text;
    }
    default: return ScalarText(Value);
  }
}

std::string FormatParams(const TJSValues& Values, bool URLStyle, int Count, bool Named) {
  if (Named && Values.size() % 2 != 0) throw EExtBridgeError("Param count must be even");
  const std::string separator = URLStyle ? "&" : ",";
  std::string r;
  for (size_t i = 0; i < Values.size(); ++i) {
    if (!Named && Count > 0 && i >= static_cast<size_t>(Count)) break;
    if (Named) {
      const TJSValue& name = Values[i++];
      if (!name.IsNameLike()) throw EExtBridgeError("Name parameter must be string");
      const std::string key = name.IsString() ? name.AsString() : ScalarText(name);
      const bool quoted = !URLStyle && key.find('-') != std::string::npos;
      if (quoted) r += '"';
      r += key;
      if (quoted) r += '"';
      r += URLStyle ? '=' : ':';
    }
    std::string text = FormatParam(Values[i]);
    if (URLStyle) {
      if (!text.empty() && text.front() == '"') text.erase(0, 1);
      if (!text.empty() && text.back() == '"') text.pop_back();
    }
    r += text;
    r += separator;
  }
  if (!r.empty() && r.size() >= separator.size() && r.compare(r.size() - separator.size(), separator.size(), separator) == 0)
    r.erase(r.size() - separator.size());
  return r;
}

// A client runtime function called on the event's arguments, nothing else: _gkp_(%0, %1).
bool IsArgumentCall(std::string_view s) {
  size_t i = 0;
  auto identChar = [](char c, bool first) {
    return c == '_' || c == '$' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
  };
  while (i < s.size() && identChar(s[i], i == 0)) ++i;
  if (i == 0 || i + 1 >= s.size() || s[i] != '(' || s.back() != ')') return false;
  std::string_view args = s.substr(i + 1, s.size() - i - 2);
  for (bool first = true; !args.empty(); first = false) {
    if (!first) {
      if (args[0] != ',') return false;
      args.remove_prefix(1);
      while (!args.empty() && args[0] == ' ') args.remove_prefix(1);
    }
    if (args.size() < 2 || args[0] != '%' || args[1] < '0' || args[1] > '9') return false;
    args.remove_prefix(2);
  }
  return true;
}

std::string ParamExpression(std::string_view S) {
  if (IsArgumentCall(S)) return EncodedExpression(S);
  size_t pct = S.find('%');
  if (pct == std::string_view::npos || pct + 1 == S.size()) return EncodedParam(S);
  if (S[pct + 1] >= '0' && S[pct + 1] <= '9') return IsClientExpression(S) ? EncodedExpression(S) : EncodedParam(S);
  std::string_view variable = S.substr(pct + 1);
  return IsMemberPath(variable) ? EncodedExpression(variable) : EncodedParam(S);
}

std::string FormatQuery(std::string_view MethodName, const TJSValues& Values) {
  std::string r;
  for (size_t i = 0; i < Values.size(); i += 2) {
    const TJSValue& name = Values[i];
    if (!name.IsNameLike()) {
      Session().JSCode("Ext.Msg.show({title:\"Error\",msg:\"Ajax method: " + std::string(MethodName) +
                       " has an invalid parameter name in place #" + std::to_string(i + 1) +
                       "\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");
      break;
    }
    std::string text;
    if (i + 1 < Values.size()) {
      const TJSValue& v = Values[i + 1];
      switch (v.GetKind()) {
        case TJSValue::Kind::String: text = ParamExpression(v.AsString()); break;
        case TJSValue::Kind::Date: text = EncodedParam(DateDigits(v.AsFloat())); break;
        case TJSValue::Kind::Object:
          if (TExtObject* obj = v.AsObject()) {
            text = EncodedExpression(obj->FHasStatement ? obj->FJSName : obj->TakeCommand());
            DisposeIfAuto(obj);
          }
          break;
        default: text = EncodedParam(ScalarText(v));
      }
    }
    if (!r.empty()) r += '&';
    r += EncodedParam(name.IsString() ? name.AsString() : ScalarText(name));
    r += '=';
    r += text;
  }
  return r;
}

std::string FormatJS(std::string_view Pattern, const TJSValues& Values) {
  std::string r;
  size_t next = 0;
  for (size_t i = 0; i < Pattern.size(); ++i) {
    char c = Pattern[i];
    if (c != '%' || i + 1 >= Pattern.size()) {
      r += c;
      continue;
    }
    char spec = Pattern[++i];
    if (spec == '%') {
      r += '%';
      continue;
    }
    if (next >= Values.size()) continue;
    const TJSValue& v = Values[next++];
    if (v.GetKind() == TJSValue::Kind::Object) {
      TExtObject* obj = v.AsObject();
      std::string command = obj ? obj->TakeCommand() : std::string();
      r += command.empty() && obj ? obj->FJSName : command;
    } else {
      r += ScalarText(v);
    }
  }
  return r;
}

}  // namespace zel
