// Small string helpers used across the server. ASCII case rules only: names, headers, paths and
// settings are compared this way; user text is never case-folded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);

bool SameText(std::string_view a, std::string_view b);        // case-insensitive equality
bool StartsText(std::string_view prefix, std::string_view s); // case-insensitive prefix test
bool EndsText(std::string_view suffix, std::string_view s);   // case-insensitive suffix test
bool ContainsText(std::string_view s, std::string_view part);  // case-insensitive substring test

// Splits at every occurrence of the delimiter; empty pieces are kept.
std::vector<std::string> SplitString(std::string_view s, char delimiter);
std::string JoinStrings(const std::vector<std::string>& parts, std::string_view delimiter);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// A caption without accelerator marks: "&&" is a literal "&", any other "&" is dropped.
std::string StripAccelerators(const std::string& caption);

// Upper-case hexadecimal, left-padded with zeros to at least `digits` characters.
std::string IntToHex(uint64_t value, int digits);
// Decimal integer of the whole (trimmed) text, or the fallback when it is not one.
int64_t StrToInt64Def(std::string_view s, int64_t fallback);
int StrToIntDef(std::string_view s, int fallback);

// Percent-decoding of URL text: %XX becomes a byte, a malformed escape stays as written.
// With plusAsSpace "+" becomes a blank (form encoding); otherwise it stays.
std::string UrlDecode(std::string_view s, bool plusAsSpace);
std::string UrlEncode(std::string_view s);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view s);

// Standard Base64 (RFC 4648, with "=" padding, no line breaks) of any bytes.
std::string Base64Encode(std::string_view bytes);
// Text safe inside HTML content and quoted attributes: & < > " ' become entities.
std::string HtmlEscape(std::string_view s);
// Text safe inside a quoted JavaScript string within a script block: quotes, backslashes, "<", ">"
// and control characters become \xNN escapes, so the text can end neither the string nor the block.
std::string JSStringEscape(std::string_view s);
// Every internal marker character (U+0001 to U+0005, which the JS model's text uses) removed.
std::string RemoveMarkers(std::string_view s);
// UTF-8 text split into its characters (each the bytes of one code point; a stray continuation
// byte counts as a character of its own).
std::vector<std::string> Utf8Characters(std::string_view s);
// The first maxChars characters (code points) of UTF-8 text, never a character cut in two.
std::string_view Utf8Prefix(std::string_view s, size_t maxChars);
// At most maxChars characters of UTF-8 text (never a character cut in two); longer text is cut
// and ends with "...". For request text echoed in messages.
std::string ShortenText(std::string_view s, size_t maxChars);

// Appends the low `bytes` bytes of value, least significant first: the integers of binary headers
// (icons, bitmaps, gzip trailers).
inline void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace zel
