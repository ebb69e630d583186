#include "jsmodel/ExtBridgeUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/core/StrUtils.h"

namespace zel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

bool HexRun(std::string_view s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  return std::all_of(s.begin() + from, s.begin() + from + count, IsHex);
}

// U+2028 and U+2029 in UTF-8: E2 80 A8 / E2 80 A9.
bool IsLineSeparatorAt(std::string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == '\xE2' && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9');
}

// May a U+0001 standing before s[j] become a backslash? In a string literal only where it forms a
// complete escape; in a regular expression before anything but a line break (the finished literal
// is checked as a whole afterwards).
bool BackslashAllowedBefore(std::string_view s, size_t j, bool regex) {
  if (j >= s.size()) return false;
  char c = s[j];
  if (c == '\r' || c == '\n' || IsLineSeparatorAt(s, j)) return false;
  if (regex) return true;
  switch (c) {
    case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case '\'':
      return true;
    case '0':
      return j + 1 >= s.size() || !IsDigit(s[j + 1]);
    case 'x':
      return HexRun(s, j + 1, 2);
    case 'u':
      if (HexRun(s, j + 1, 4)) return true;
      if (j + 1 < s.size() && s[j + 1] == '{') {
        size_t close = s.find('}', j + 2);
        // At most six digits naming a code point (up to 10FFFF); more is a syntax error.
        return close != std::string_view::npos && close > j + 2 && close - (j + 2) <= 6 &&
               HexRun(s, j + 2, close - (j + 2)) &&
               std::stoul(std::string(s.substr(j + 2, close - (j + 2))), nullptr, 16) <= 0x10FFFF;
      }
      return false;
    default:
      return false;
  }
}

// The text without the U+0001 that form no escape, so that the characters either side of a dropped
// one are seen as touching ("*\x01/" must not become a comment closer, "\x010\x018" not the octal
// escape \08); every U+0001 left becomes a backslash. Decided from the end, so each U+0001 is judged
// by what really follows it.
std::string KeptBackslashMarkers(std::string_view marked, bool regex) {
  constexpr size_t kLongestEscape = 10;  // u{10FFFF} and one more character
  std::string reversed;
  reversed.reserve(marked.size());
  for (size_t i = marked.size(); i-- > 0;) {
    if (marked[i] == '\x01') {
      std::string ahead(1, '\x01');
      for (size_t k = 0; k < kLongestEscape && k < reversed.size(); ++k) ahead += reversed[reversed.size() - 1 - k];
      if (!BackslashAllowedBefore(ahead, 1, regex)) continue;
    }
    reversed += marked[i];
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

// Characters EscapeText may change, by kind: kEscAlways in every form, kEscNotRaw only in the
// non-raw form. "*" counts because it forms a comment delimiter with a "/" beside it; "\xE2" starts
// the line separators U+2028 and U+2029.
enum : unsigned char { kEscAlways = 1, kEscNotRaw = 2 };
constexpr auto kEscapeKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (unsigned char c : {'\x01', '\x04', '/', '*', '"', '\r', '\n', '\xE2'}) kinds[c] = kEscAlways;
  for (unsigned char c : {'\\', '<', '>'}) kinds[c] = kEscNotRaw;
  return kinds;
}();

// Where the next character EscapeText may change stands in s, from `from` on (s.size() if none).
size_t NextToEscape(std::string_view s, size_t from, bool raw) {
  const unsigned char mask = raw ? kEscAlways : kEscAlways | kEscNotRaw;
  while (from < s.size() && !(kEscapeKinds[static_cast<unsigned char>(s[from])] & mask)) ++from;
  return from;
}

// Whether EscapeText leaves the text as it is: no marker, quote, line break, possible line
// separator, "/" (comment delimiters need a "/"), nor what only the non-raw form escapes. Most
// texts of an answer (names, captions, class names) are such, and copying them is far cheaper.
// A "*" alone is left as it is.
bool EscapesNothing(std::string_view text, bool raw) {
  for (size_t at = NextToEscape(text, 0, raw); at < text.size(); at = NextToEscape(text, at + 1, raw))
    if (text[at] != '*') return false;
  return true;
}

std::string EscapeText(std::string_view text, bool raw, bool regex) {
  if (EscapesNothing(text, raw)) return std::string(text);
  // Markers are rare: without any, the text is escaped as it stands.
  std::string kept;
  std::string_view s = text;
  if (std::any_of(text.begin(), text.end(), [](char c) { return c == '\x01' || c == '\x04'; })) {
    std::string marked(text);
    marked.erase(std::remove(marked.begin(), marked.end(), '\x04'), marked.end());
    // Name delimiters alone (a generated name in an id) leave nothing for the U+0001 rule to judge.
    kept = marked.find('\x01') == std::string::npos ? std::move(marked) : KeptBackslashMarkers(marked, regex);
    if (EscapesNothing(kept, raw)) return kept;
    s = kept;
  }
  std::string r;
  r.reserve(s.size() + s.size() / 8 + 2);
  for (size_t i = 0; i < s.size(); ++i) {
    // Plain characters go over as a run.
    const size_t next = NextToEscape(s, i, raw);
    r.append(s.substr(i, next - i));
    i = next;
    if (i >= s.size()) break;
    char c = s[i];
    bool slashStarPair = (c == '/' && ((i + 1 < s.size() && s[i + 1] == '*') || (i > 0 && s[i - 1] == '*'))) ||
                         (c == '*' && ((i + 1 < s.size() && s[i + 1] == '/') || (i > 0 && s[i - 1] == '/')));
    if (slashStarPair) {
      r += '\\';
      r += c;
    } else if (c == '\\' && !raw) {
      r += "\\\\";
    } else if (c == '<' && !raw) {
      r += "\\x3C";
    } else if (c == '>' && !raw) {
      r += "\\x3E";
    } else if (c == '"') {
      r += "\\\"";
    } else if (c == '\x01') {
      r += '\\';
    } else if (c == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      r += "\\n";
    } else if (c == '\n') {
      r += "\\n";
    } else if (IsLineSeparatorAt(s, i)) {
      r += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      r += c;
    }
  }
  return r;
}

// A complete regular-expression literal "/body/flags" that ends exactly at the end of r.
bool IsRegexLiteral(std::string_view r) {
  if (r.size() < 2 || r[0] != '/' || r[1] == '/' || r[1] == '*') return false;
  bool inClass = false;
  size_t i = 1;
  for (; i < r.size(); ++i) {
    char c = r[i];
    if (c == '\\') {
      if (++i >= r.size()) return false;
    } else if (c == '\r' || c == '\n') {
      return false;
    } else if (inClass) {
      inClass = c != ']';
    } else if (c == '[') {
      inClass = true;
    } else if (c == '/') {
      break;
    }
  }
  if (i >= r.size()) return false;
  // Known flags, each at most once, "u" and "v" not together: anything else is a syntax error.
  const std::string_view flags = r.substr(i + 1);
  for (size_t k = 0; k < flags.size(); ++k)
    if (std::string_view("dgimsuvy").find(flags[k]) == std::string_view::npos ||
        flags.find(flags[k], k + 1) != std::string_view::npos)
      return false;
  return flags.find('u') == std::string_view::npos || flags.find('v') == std::string_view::npos;
}

std::string Quoted(std::string_view escaped) {
  std::string r;
  r.reserve(escaped.size() + 2);
  r += '"';
  r += escaped;
  r += '"';
  return r;
}

std::string QuoteRegex(std::string_view text) {
  std::string body = EscapeText(text, false, true);
  std::string literal = !body.empty() && body[0] == '/' ? body : "/" + body + "/";
  if (IsRegexLiteral(literal)) return literal;
  return Quoted(EscapeText(text, false, false));  // not a well-formed expression: plain text
}

}  // namespace

bool IsMemberPath(std::string_view path) {
  size_t i = 0;
  while (true) {
    if (i >= path.size() || !IsIdentStart(path[i])) return false;
    while (i < path.size() && IsIdentChar(path[i])) ++i;
    if (path.substr(i, 2) == "()") i += 2;
    if (i == path.size()) return true;
    if (path[i++] != '.') return false;
  }
}

bool IsClientExpression(std::string_view e) {
  if (e.size() < 2 || e[0] != '%' || !IsDigit(e[1])) return false;
  return e.size() == 2 || (e[2] == '.' && IsMemberPath(e.substr(3)));
}

std::string EscapeJS(std::string_view text, bool raw) { return EscapeText(text, raw, false); }

std::string QuoteJS(std::string_view text) {
  if (!text.empty() && text[0] == '\x03') return QuoteRegex(text.substr(1));
  std::string s = EscapeJS(text);
  size_t pct = s.find('%');
  if (pct == std::string::npos || pct + 1 >= s.size() || s[pct + 1] != '\x02') return Quoted(s);
  s.erase(pct + 1, 1);
  if (s.find(';') == std::string::npos && pct + 1 < s.size() && IsDigit(s[pct + 1])) {
    size_t end = s.find_first_of(" \"'[]{}><=!*-+/,", pct + 1);
    if (end == std::string::npos) end = s.size();
    std::string_view expr = std::string_view(s).substr(pct, end - pct);
    if (IsClientExpression(expr))
      return Quoted(std::string_view(s).substr(0, pct)) + "+" + std::string(expr) + "+" +
             Quoted(std::string_view(s).substr(end));
  }
  return Quoted(s);
}

std::string FloatToJS(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, res.ptr);
}

std::string EnumToJS(std::string_view identifier) {
  size_t i = 0;
  while (i < identifier.size() && identifier[i] >= 'a' && identifier[i] <= 'z') ++i;
  std::string r = LowerCase(identifier.substr(i, 100));
  return r == "perc" ? "%" : r;
}

std::pair<std::string, std::string> SplitJSFunction(std::string_view command, bool addReturn) {
  // Every "%" before a digit becomes "P" in place: parameter %3 is P3.
  std::string body;
  body.reserve(command.size() + 8);
  body = command;
  int highest = -1;
  for (size_t i = body.find('%'); i != std::string::npos; i = body.find('%', i + 1)) {
    if (i + 1 < body.size() && IsDigit(body[i + 1])) {
      body[i] = 'P';
      highest = std::max(highest, body[i + 1] - '0');
    }
  }
  std::string params;
  for (int d = 0; d <= highest; ++d) params += (d ? ",P" : "P") + std::to_string(d);
  if (addReturn) {
    // After the last ";" but a final one (memrchr: listener bodies are long and have few ";").
    const void* semi = body.empty() ? nullptr : memrchr(body.data(), ';', body.size() - 1);
    body.insert(semi ? static_cast<const char*>(semi) - body.data() + 1 : 0, "return ");
  }
  return {params, body};
}

std::string JSFunctionText(std::string_view params, std::string_view body) {
  std::string function;
  function.reserve(params.size() + body.size() + 12);
  function.append("function(").append(params).append("){").append(body).append(1, '}');
  return function;
}

std::string TextToJSFunction(std::string_view command) {
  auto [params, body] = SplitJSFunction(command, true);
  return JSFunctionText(params, body);
}

std::string Utf8Encode(char32_t c) {
  std::string r;
  if (c < 0x80) {
    r += static_cast<char>(c);
  } else if (c < 0x800) {
    r += static_cast<char>(0xC0 | (c >> 6));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    r += static_cast<char>(0xE0 | (c >> 12));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (c >> 18));
    r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
  return r;
}

size_t PosOfAny(std::string_view chars, std::string_view text, size_t start) {
  if (start < 1) start = 1;
  size_t p = text.find_first_of(chars, start - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

size_t LastPos(std::string_view sub, std::string_view text) {
  size_t p = text.rfind(sub);
  return p == std::string_view::npos || sub.empty() ? 0 : p + 1;
}

int IndexOfContained(std::string_view text, const std::vector<std::string>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (text.find(list[i]) != std::string_view::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace zel
