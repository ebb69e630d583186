// JS quoting: whatever text (request text included) QuoteJS is given, the result is one well-formed
// JS literal (or two around a client expression) that no comment marker, line break or "</script>"
// can break, and for text without marker characters the string literal reads back as the text.
// The other text utilities of the JS model run on the same input.
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/StrUtils.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zel;

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineSeparatorAt(std::string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == '\xE2' && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9');
}

// Reads a double-quoted JS string literal at s[i], as a strict-mode parser would; appends its value
// (code points as UTF-8) and answers the index after it, or npos when it is not well-formed.
size_t ReadStringLiteral(std::string_view s, size_t i, std::string& value) {
  if (i >= s.size() || s[i] != '"') return std::string_view::npos;
  for (++i; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') return i + 1;
    if (c == '\r' || c == '\n' || IsLineSeparatorAt(s, i)) return std::string_view::npos;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++i >= s.size()) return std::string_view::npos;
    const char e = s[i];
    uint32_t code = 0;
    switch (e) {
      case 'b': value += '\b'; break;
      case 'f': value += '\f'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case 'v': value += '\v'; break;
      case '0':
        if (i + 1 < s.size() && IsDigit(s[i + 1])) return std::string_view::npos;  // octal
        value += '\0';
        break;
      case 'x':
        if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return std::string_view::npos;
        value += Utf8Encode(static_cast<char32_t>(std::stoul(std::string(s.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
        break;
      case 'u':
        if (i + 1 < s.size() && s[i + 1] == '{') {
          const size_t close = s.find('}', i + 2);
          if (close == std::string_view::npos || close == i + 2) return std::string_view::npos;
          for (size_t k = i + 2; k < close; ++k) {
            if (!IsHex(s[k])) return std::string_view::npos;
            code = code * 16 + (s[k] >= 'a' ? s[k] - 'a' + 10 : s[k] >= 'A' ? s[k] - 'A' + 10 : s[k] - '0');
            if (code > 0x10FFFF) return std::string_view::npos;
          }
          i = close;
        } else {
          if (i + 4 >= s.size()) return std::string_view::npos;
          for (size_t k = i + 1; k <= i + 4; ++k)
            if (!IsHex(s[k])) return std::string_view::npos;
          code = std::stoul(std::string(s.substr(i + 1, 4)), nullptr, 16);
          i += 4;
        }
        value += Utf8Encode(code);
        break;
      case '\r': case '\n':
        return std::string_view::npos;  // a line continuation: never written
      default:
        if (IsDigit(e)) return std::string_view::npos;  // octal or \8 \9
        value += e;  // an escaped character stands for itself
    }
  }
  return std::string_view::npos;
}

// A regular-expression literal over the whole of s: its body without line breaks, an unescaped
// "/" only inside a class, flags each at most once ("u" and "v" not together).
bool IsRegexLiteral(std::string_view s) {
  if (s.size() < 2 || s[0] != '/' || s[1] == '/' || s[1] == '*') return false;
  bool inClass = false;
  size_t i = 1;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r' || c == '\n' || IsLineSeparatorAt(s, i)) return false;
    if (c == '\\') {
      if (++i >= s.size() || s[i] == '\r' || s[i] == '\n' || IsLineSeparatorAt(s, i)) return false;
    } else if (inClass) {
      inClass = c != ']';
    } else if (c == '[') {
      inClass = true;
    } else if (c == '/') {
      break;
    }
  }
  if (i >= s.size()) return false;
  const std::string_view flags = s.substr(i + 1);
  for (size_t k = 0; k < flags.size(); ++k) {
    if (std::string_view("dgimsuvy").find(flags[k]) == std::string_view::npos) return false;
    if (flags.find(flags[k], k + 1) != std::string_view::npos) return false;
  }
  return !(flags.find('u') != std::string_view::npos && flags.find('v') != std::string_view::npos);
}

bool HasMarker(std::string_view s) {
  for (char c : s)
    if (c >= '\x01' && c <= '\x04') return true;
  return false;
}

// The text a string literal of text without markers must read back as: line breaks as LF.
std::string ExpectedValue(std::string_view text) {
  return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n");
}

void CheckQuoted(std::string_view text) {
  const std::string quoted = QuoteJS(text);
  const std::string shown = std::string(text) + " -> " + quoted;
  ZEL_FUZZ_CHECK(quoted.find('<') == std::string::npos && quoted.find('>') == std::string::npos, shown);
  if (!quoted.empty() && quoted[0] == '/') {
    ZEL_FUZZ_CHECK(!text.empty() && text[0] == '\x03', shown);
    ZEL_FUZZ_CHECK(IsRegexLiteral(quoted), shown);
    return;
  }
  // No comment opener or closer in a string literal: the script may be joined and stripped.
  ZEL_FUZZ_CHECK(quoted.find("/*") == std::string::npos && quoted.find("*/") == std::string::npos, shown);
  std::string value;
  size_t end = ReadStringLiteral(quoted, 0, value);
  ZEL_FUZZ_CHECK(end != std::string_view::npos, shown);
  if (end < quoted.size()) {  // "..."+%n.member+"..."
    ZEL_FUZZ_CHECK(quoted[end] == '+', shown);
    const size_t plus = quoted.find('+', end + 1);
    ZEL_FUZZ_CHECK(plus != std::string::npos, shown);
    ZEL_FUZZ_CHECK(IsClientExpression(std::string_view(quoted).substr(end + 1, plus - end - 1)), shown);
    end = ReadStringLiteral(quoted, plus + 1, value);
    ZEL_FUZZ_CHECK(end == quoted.size(), shown);
    return;
  }
  if (!HasMarker(text)) ZEL_FUZZ_CHECK(value == ExpectedValue(text), shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  CheckQuoted(text);
  // Escaped text goes between double quotes the caller writes (raw text brings its own escapes).
  std::string value;
  const std::string escaped = "\"" + EscapeJS(text) + "\"";
  ZEL_FUZZ_CHECK(ReadStringLiteral(escaped, 0, value) == escaped.size(), escaped);
  (void)EscapeJS(text, true);
  (void)FloatToJS(text.size() * 0.1);
  (void)EnumToJS(text);
  (void)TextToJSFunction(text);
  (void)IsMemberPath(text);
  (void)LineCommentsToBlock(text);
  (void)FlattenScript(text, true);
  (void)FlattenScript(text, false);
  (void)LineBreaksToHTML(text);
  (void)RemoveNameDelimiters(text);
  const std::string html = HtmlEscape(text);
  ZEL_FUZZ_CHECK(html.find_first_of("<>\"'") == std::string::npos, html);
  return 0;
}
