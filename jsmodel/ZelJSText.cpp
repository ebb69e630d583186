/*
 * Carries text between the browser's form and the server's: event URLs and CSS or HTML going out,
 * parameters, session IDs and cookies coming in. Nothing is remembered between calls, and bad
 * input mostly yields a fallback value instead of an error. DecodeParam turns percent codes into
 * bytes before it reads characters, and StringToBytes goes the opposite way with the same code
 * point reader and charset test. FlattenScript and ScriptListToText both convert line comments
 * before they touch line breaks, since a "//" would otherwise swallow everything joined after it.
 */
#include "jsmodel/ZelJSText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/components/Colors.h"
#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"
#include "platform/http/HttpTypes.h"

namespace zel {

namespace {

// Any name not listed here, the empty one included, makes the callers treat the text as UTF-8.
bool IsSingleByteCharSet(std::string_view charSet) {
  return SameText(charSet, "iso-8859-1") || SameText(charSet, "latin1") || SameText(charSet, "us-ascii") ||
         SameText(charSet, "windows-1252");
}

// Reads the code point at i (advancing i); malformed input gives U+FFFD for one byte.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // The lead byte tells the sequence length; a continuation byte (0x80 to 0xBF) cannot start a
  // character and gives 0.
  size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || i + length > s.size() || !IsValidUtf8(s.substr(i, length))) {
    // Skipping just one byte guarantees progress in the callers' loops and lets a valid character
    // right after the bad byte still be read.
    ++i;
    return 0xFFFD;
  }
  // The shift leaves only the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For C3 A9, 0xC3 gives 3, then (3 << 6) | 0x29 is 0xE9.
  uint32_t c = length == 1 ? b : b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += length;
  return c;
}

// The "yyyymmdd[hhnnss]" digits as a date-time; 0 when malformed.
TDateTime DigitsToDateTime(std::string_view digits) {
  if ((digits.size() != 8 && digits.size() != 14) || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  auto field = [&](size_t at, size_t n) { return StrToIntDef(digits.substr(at, n), 0); };
  DateTimeParts parts;
  parts.year = field(0, 4);
  parts.month = field(4, 2);
  parts.day = field(6, 2);
  if (digits.size() == 14) {
    parts.hour = field(8, 2);
    parts.minute = field(10, 2);
    parts.second = field(12, 2);
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = parts.year % 4 == 0 && (parts.year % 100 != 0 || parts.year % 400 == 0);
  // The month range is tested before it indexes kDays. February is listed with 29 days and cut to
  // 28 outside leap years, so "20000229" passes while "19000229" gives 0.
  bool valid = parts.year >= 1 && parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
               parts.day <= kDays[parts.month - 1] && (parts.month != 2 || leap || parts.day <= 28) &&
               parts.hour < 24 && parts.minute < 60 && parts.second < 60;
  return valid ? EncodeDateTime(parts) : 0;
}

// The value of name in "&"-separated name=value text, or nothing.
std::optional<std::string> PairValue(std::string_view text, std::string_view name) {
  for (const std::string& pair : SplitString(text, '&')) {
    // Splitting at the first "=" lets the value contain more of them. Pieces without "=" are
    // skipped, and the first match wins.
    size_t eq = pair.find('=');
    if (eq != std::string::npos && std::string_view(pair).substr(0, eq) == name) return pair.substr(eq + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string EventURL(const TExtObject& Component, std::string_view EventName) {
  return "\"" + Component.MethodURI("HandleEvent") + "?IsEvent=1&Obj=" + Component.FJSName + "&Evt=" +
         std::string(EventName) + "&\"+_S_ID";
}

std::string URLPathEncode(std::string_view S) {
  // "%" is not kept, so text that is already encoded is encoded again: "%20" becomes "%2520".
  static constexpr std::string_view kKept = "-_.~/!$&'()*+,;=:@";
  std::string r;
  for (unsigned char c : S) {
    // The 0x80 limit keeps bytes of multi-byte characters out whatever the locale says, so C3 A9
    // becomes "%C3%A9".
    if (std::isalnum(c) && c < 0x80)
      r += static_cast<char>(c);
    else if (kKept.find(static_cast<char>(c)) != std::string_view::npos)
      r += static_cast<char>(c);
    else
      r += "%" + IntToHex(c, 2);
  }
  return r;
}


// Markers are removed after decoding, so one written as "%03" disappears too.
std::string PercentDecode(std::string_view Bytes) { return RemoveMarkers(UrlDecode(Bytes, false)); }

std::string DecodeParam(std::string_view S, std::string_view CharSet) {
  std::string bytes = PercentDecode(S);
  std::string text;
  if (IsSingleByteCharSet(CharSet)) {
    // In a single-byte set the byte value is taken as the code point: E9 becomes U+00E9.
    for (unsigned char c : bytes) text += Utf8Encode(c);
  } else {
    for (size_t i = 0; i < bytes.size();) text += Utf8Encode(NextCodePoint(bytes, i));
  }
  return ReplaceAll(text, "\xE2\x80\x8B", "");
}

int ClientPosition(std::string_view S) {
  // Clamping happens in 64 bits, before the narrowing to int: "3000000000" gives 100000 instead of
  // wrapping.
  return static_cast<int>(std::clamp<int64_t>(StrToInt64Def(S, 0), -kMaxClientPixels, kMaxClientPixels));
}

int ClientSize(std::string_view S, int Fallback) {
  // This sentinel tells "no number" apart from a real 0 or a negative: "-5" gives 0, not Fallback.
  // Fallback itself is returned unclamped.
  constexpr int64_t kNoNumber = std::numeric_limits<int64_t>::min();
  const int64_t value = StrToInt64Def(S, kNoNumber);
  return value == kNoNumber ? Fallback : static_cast<int>(std::clamp<int64_t>(value, 0, kMaxClientPixels));
}

TJSValue ParamToVariant(std::string_view S) {
  // At least one character must follow the second U+0003; a bare tag or an unknown one falls
  // through and stays a string, markers included.
  if (S.size() > 3 && S[0] == '\x03' && S[2] == '\x03') {
    std::string_view value = S.substr(3);
    if (S[1] == 'b') return TJSValue(SameText(value, "true"));
    if (S[1] == 'd') return TJSValue::Date(DigitsToDateTime(value));
  }
  return TJSValue(std::string(S));
}

std::string StringToBytes(std::string_view S, std::string_view CharSet) {
  if (!IsSingleByteCharSet(CharSet)) return std::string(S);
  const uint32_t highest = SameText(CharSet, "us-ascii") ? 0x7F : 0xFF;
  std::string r;
  for (size_t i = 0; i < S.size();) {
    uint32_t c = NextCodePoint(S, i);
    // A malformed byte arrives as U+FFFD, above either limit, so it also becomes "?". A character
    // outside the set gives one "?", however many bytes it had.
    r += c <= highest ? static_cast<char>(c) : '?';
  }
  return r;
}

std::string RemoveNameDelimiters(std::string_view S) {
  std::string r(S);
  std::erase(r, '\x04');
  return r;
}

std::string LineCommentsToBlock(std::string_view S) {
  std::string r;
  r.reserve(S.size() + 16);
  char quote = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (quote) {
      r += c;
      // The escaped character is copied along with its backslash, so \" does not end the string.
      if (c == '\\' && i + 1 < S.size())
        r += S[++i];
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      r += c;
      continue;
    }
    bool lineComment = c == '/' && i + 1 < S.size() && S[i + 1] == '/' && (i == 0 || S[i - 1] != ':');
    if (!lineComment) {
      r += c;
      continue;
    }
    size_t end = S.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = S.size();
    // A "*/" inside the comment would end the block early and expose the rest as code.
    r += "/*" + ReplaceAll(S.substr(i + 2, end - i - 2), "*/", "* /") + "*/";
    i = end - 1;
  }
  return r;
}

std::string FlattenScript(std::string_view S, bool StripHead) {
  std::string r = LineCommentsToBlock(S);
  // Pairs go first so that CR LF becomes one space, not two.
  r = ReplaceAll(r, "\r\n", " ");
  for (char& c : r)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  size_t head = r.find("function");
  if (head == std::string::npos) return r;
  // "function f(a){x}" becomes "{x}" here and "function(a){x}" in the other branch. Text before
  // the head stays.
  if (StripHead) {
    size_t close = r.find(')', head);
    if (close != std::string::npos) r.erase(head, close + 1 - head);
  } else {
    size_t nameStart = head + 8;
    size_t open = r.find('(', nameStart);
    if (open != std::string::npos) r.erase(nameStart, open - nameStart);
  }
  return r;
}

std::string ScriptListToText(const std::vector<std::string>& Lines) {
  std::string r = LineCommentsToBlock(JoinStrings(Lines, "\r\n"));
  std::string trimmed = TrimRight(r);
  // The trimmed copy serves only this test. Empty input yields ";".
  if (trimmed.empty() || trimmed.back() != ';') r += ';';
  for (std::string_view tag : {"<script", "</script"}) {
    std::string lower = LowerCase(r);
    // Each replacement has the length of what it replaces, so offsets found in the lower-case copy
    // stay valid in r. The removal below matches lower case only.
    for (size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, at + tag.size()))
      r.replace(at, tag.size(), tag);
  }
  // Breaks are dropped, not turned into spaces as in FlattenScript: "a;" and "b" give "a;b;".
  std::erase_if(r, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
  for (std::string_view tag : {"<script", "</script"}) {
    size_t open = r.find(tag);
    size_t close = open == std::string::npos ? open : r.find('>', open);
    if (close != std::string::npos) r.erase(open, close + 1 - open);
  }
  return r;
}

std::string SessionIdFromURL(std::string_view S) {
  std::string text(S);
  size_t exec = text.find("__EXECURL__");
  if (exec != std::string::npos) {
    size_t from = exec + 11;
    // The decoded target replaces the whole text, so an ID elsewhere in the URL is no longer
    // considered. Without a following "&" the length is huge and substr stops at the end.
    text = UrlDecode(text.substr(from, text.find('&', from) - from), false);
  }
  // A "_S_ID" that is present but empty still ends the search.
  if (auto id = PairValue(text, "_S_ID")) return *id;
  if (auto fields = PairValue(text, "_fp_")) {
    // The nested pairs are encoded inside one value, so their separators appear only after this
    // decoding.
    std::string decoded = UrlDecode(*fields, true);
    size_t at = decoded.find("_S_ID=");
    if (at != std::string::npos) {
      at += 6;
      return decoded.substr(at, decoded.find('&', at) - at);
    }
  }
  return {};
}

void ParseCookies(http::TIdHTTPRequestInfo& Request) {
  // Clearing first keeps a repeated call from duplicating cookies; pieces that do not parse are
  // skipped.
  Request.Cookies.clear();
  for (const std::string& header : Request.Headers("cookie"))
    for (const std::string& piece : SplitString(header, ';'))
      if (auto cookie = http::ParseClientCookie(piece)) Request.Cookies.push_back(*cookie);
}

bool IsTextContentType(std::string_view S) { return S.size() >= 4 && StartsText("text", S); }

std::string ColorToCSS(int32_t Color) {
  // Both special values must be caught before the conversion, which would print them as ordinary
  // hex colours.
  if (Color == -1) return "none";
  if (Color == clNone) return "rgba(0,0,0,0)";
  return "#" + IntToHex(ColorToRGB(Color), 6);
}

std::string LineBreaksToHTML(std::string_view S) {
  // CR LF is replaced before its single characters, or each pair would give two breaks.
  std::string r = ReplaceAll(S, "\r\n", "<br>");
  r = ReplaceAll(r, "\r", "<br>");
  return ReplaceAll(r, "\n", "<br>");
}

std::string ThemeCSSName(std::string_view Theme, const std::filesystem::path& ThemesFolder,
                         const std::filesystem::path& ExtRoot) {
  if (Theme.empty() || SameText(Theme, "default")) return {};
  // The name becomes part of a file name: a path in it could look outside the theme folders.
  if (Theme.find_first_of("/\\") != std::string_view::npos || Theme.find("..") != std::string_view::npos) return {};
  const std::filesystem::path& root = StartsText("zel_", Theme) ? ThemesFolder : ExtRoot;
  std::filesystem::path file = root / "resources" / "css" / ("ext-all-" + std::string(Theme) + ".css");
  std::error_code ec;
  // The error_code overload does not throw, so an unreadable path counts as a missing style sheet.
  return std::filesystem::is_regular_file(file, ec) ? std::string(Theme) : std::string();
}

}  // namespace zel
