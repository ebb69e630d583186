/*
 * String helpers for trimming, comparing, splitting, number parsing, escaping and UTF-8. Inputs
 * are views and are left unchanged; results are new strings, except Utf8Prefix, which answers a
 * view into its input. Case handling covers ASCII letters alone and leaves other bytes as they
 * are, so it cannot break a UTF-8 sequence, but accented letters compare equal only when their
 * bytes do. Failures show in the result, as a fallback value or as text copied through, not as
 * exceptions of their own.
 */
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <charconv>

namespace zel {

namespace {
// Counts every control character as blank as well as the space. The cast matters where char is
// signed: UTF-8 bytes from 0x80 up would be negative and get trimmed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  while (n > i && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(i, n - i));
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), Lower);
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), Upper);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

bool ContainsText(std::string_view s, std::string_view part) {
  // An empty part is found in any text; std::search alone would report it missing from an empty s,
  // where begin equals end.
  if (part.empty()) return true;
  auto it = std::search(s.begin(), s.end(), part.begin(), part.end(),
                        [](char a, char b) { return Lower(a) == Lower(b); });
  return it != s.end();
}

std::vector<std::string> SplitString(std::string_view s, char delimiter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(delimiter, start);
    // The rest after the last delimiter is always a part, even when empty: "a,,b" gives three
    // parts, "a," two, and an empty text one empty part.
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string JoinStrings(const std::vector<std::string>& parts, std::string_view delimiter) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r += delimiter;
    r += parts[i];
  }
  return r;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty search text would match at every position without advancing, and the loop would not
  // end.
  if (from.empty()) return std::string(s);
  std::string r;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(from, start);
    if (pos == std::string_view::npos) break;
    r.append(s.substr(start, pos - start)).append(to);
    // Continues behind the match in the source, so inserted text is not searched again: replacing
    // "a" with "aa" ends.
    start = pos + from.size();
  }
  r.append(s.substr(start));
  return r;
}

std::string IntToHex(uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string r;
  // Runs at least once, so 0 gives "0". The digit count is a minimum: 0xAB with 4 digits gives
  // "00AB", and longer values are not cut.
  do {
    r.insert(r.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value);
  while (static_cast<int>(r.size()) < digits) r.insert(r.begin(), '0');
  return r;
}

int64_t StrToInt64Def(std::string_view s, int64_t fallback) {
  std::string t = Trim(s);
  // from_chars accepts a minus sign but no plus sign.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole trimmed text must be the number: "12x", an empty text and a value beyond 64 bits all
  // give the fallback.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return fallback;
  return v;
}

int StrToIntDef(std::string_view s, int fallback) {
  int64_t v = StrToInt64Def(s, int64_t(fallback));
  // Values beyond 32 bits give the fallback instead of being cut to their low bits.
  if (v < INT32_MIN || v > INT32_MAX) return fallback;
  return static_cast<int>(v);
}

std::string UrlDecode(std::string_view s, bool plusAsSpace) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Needs two characters after the percent sign; if they are missing or not hex digits, the sign
    // is copied as it stands, so "100%" survives.
    if (c == '%' && i + 2 < s.size()) {
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        r += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    r += (c == '+' && plusAsSpace) ? ' ' : c;
  }
  return r;
}

std::string UrlEncode(std::string_view s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string r;
  // Unsigned, so that the shift below yields 0..15 for bytes from 0x80 up. Each byte is encoded
  // separately: "é" becomes "%C3%A9".
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kDigits[c >> 4];
      r += kDigits[c & 15];
    }
  }
  return r;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    int len;
    uint32_t cp;
    // The lead byte gives the sequence length and the top bits of the code point; each
    // continuation byte adds six more.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // Checked before the continuation bytes are read, so a sequence cut off at the end is refused
    // without reading past it.
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms, where a longer sequence carries a value that fits a shorter one: C0
    // 80 would decode to 0.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    // Surrogate values and anything above 10FFFF are not characters in UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  r.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, written as four 6-bit digits. The uint8_t casts stop sign
    // extension from spilling into the neighbouring bytes.
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    r += kAlphabet[v >> 18];
    r += kAlphabet[(v >> 12) & 63];
    r += kAlphabet[(v >> 6) & 63];
    r += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes left over are filled with zero bits and padded to four characters: "M"
    // gives "TQ==".
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    r += kAlphabet[v >> 18];
    r += kAlphabet[(v >> 12) & 63];
    r += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}

std::string HtmlEscape(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    // One pass over the source, so the "&" of an entity just written is not escaped again.
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string RemoveMarkers(std::string_view s) {
  std::string r(s);
  // Bytes 1 to 5 do not occur inside a multi-byte UTF-8 character, so removing them leaves other
  // text whole.
  std::erase_if(r, [](char c) { return c >= '\x01' && c <= '\x05'; });
  return r;
}

std::string JSStringEscape(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (unsigned char c : s) {
    // Escaping "<" and ">" keeps a value containing "</script>" from ending an inline script.
    // Bytes from 0x80 up pass through, so UTF-8 text stays readable.
    if (c == '"' || c == '\\' || c == '\'' || c == '<' || c == '>' || c < 0x20 || c == 0x7f) {
      static const char kDigits[] = "0123456789abcdef";
      r += "\\x";
      r += kDigits[c >> 4];
      r += kDigits[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

std::vector<std::string> Utf8Characters(std::string_view s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    // Takes one byte and any continuation bytes after it. The text is not validated, but i
    // advances each time and no byte is lost.
    size_t end = i + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    out.emplace_back(s.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string_view Utf8Prefix(std::string_view s, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    // Cuts at the first byte of the character after the last one allowed, so none is split: "aéb"
    // with 2 stops at "b" and keeps three bytes. The view is valid only while the source text
    // lives.
    if (chars++ == maxChars) return s.substr(0, i);
  }
  return s;
}

std::string ShortenText(std::string_view s, size_t maxChars) {
  const std::string_view kept = Utf8Prefix(s, maxChars);
  // The dots come on top of maxChars: "abcdef" with 3 gives "abc...".
  return kept.size() < s.size() ? std::string(kept) + "..." : std::string(s);
}

std::string StripAccelerators(const std::string& caption) {
  std::string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

}  // namespace zel
