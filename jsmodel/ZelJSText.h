// Text utilities of the JS helper unit: event URLs, request parameter decoding, script flattening,
// session ID extraction from URLs, cookie parsing and CSS colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "jsmodel/JSValue.h"

namespace zel {

class TExtObject;
namespace http {
class TIdHTTPRequestInfo;
}

// A JS expression: the quoted event URL of Component's EventName followed by +_S_ID, e.g.
// "/app/HandleEvent?IsEvent=1&Obj=O5&Evt=click&"+_S_ID
std::string EventURL(const TExtObject& Component, std::string_view EventName);

// Percent-encodes UTF-8 text for a URL path: letters, digits and -_.~/!$&'()*+,;=:@ stay; every
// other byte becomes %XX. decodeURIComponent gives the text back.
std::string URLPathEncode(std::string_view S);
// Request text as decoded: every "%" followed by two hex digits becomes that byte; any other "%"
// stays. The internal marker characters U+0001 to U+0005 are removed: they never come from outside.
std::string PercentDecode(std::string_view Bytes);
// A request parameter as text: percent-decoded (markers removed, as PercentDecode), read in CharSet
// ("utf-8" when empty; also "iso-8859-1"/"latin1"/"us-ascii"/"windows-1252"), returned as UTF-8
// without any U+200B. Malformed UTF-8 becomes U+FFFD.
std::string DecodeParam(std::string_view S, std::string_view CharSet = {});
// Pixel numbers the browser reports (positions, sizes, the screen's size) are read within what a
// screen can hold, so that no number a request makes up can overflow the layout arithmetic.
constexpr int kMaxClientPixels = 100000;
// A decimal position: -kMaxClientPixels ... kMaxClientPixels; 0 when the text is no number.
int ClientPosition(std::string_view S);
// A decimal size: 0 ... kMaxClientPixels; Fallback when the text is no number.
int ClientSize(std::string_view S, int Fallback = 0);
// U+0003 tag U+0003 value: tag "b" a Boolean, tag "d" a date-time from yyyymmdd[hhnnss] (0 when
// malformed); anything else the string itself.
TJSValue ParamToVariant(std::string_view S);
// UTF-8 text encoded in CharSet ("utf-8" when empty); characters a single-byte set lacks become "?".
std::string StringToBytes(std::string_view S, std::string_view CharSet = {});
// Every U+0004 removed.
std::string RemoveNameDelimiters(std::string_view S);

// Turns "//" line comments (outside quotes, not after ":" as in URLs) into block comments that
// end before the line break, so that the script may be joined into one line.
std::string LineCommentsToBlock(std::string_view S);
// One line of script; with StripHead the "function name(...)" head is removed, otherwise only the
// function's name.
std::string FlattenScript(std::string_view S, bool StripHead);
// Script lines (possibly wrapped in one <script> tag) as one line of script ending with ";".
std::string ScriptListToText(const std::vector<std::string>& Lines);

// The session ID of a request URL or parameter text: "_S_ID", else the "_S_ID=" inside "_fp_";
// a "__EXECURL__" target is looked into first.
std::string SessionIdFromURL(std::string_view S);
// Refills the request's cookies from its "cookie" headers.
void ParseCookies(http::TIdHTTPRequestInfo& Request);
bool IsTextContentType(std::string_view S);

// A colour ($00BBGGRR, or $FF000000 + system colour index) as CSS: "#RRGGBB"; -1 gives "none" and
// the no-colour value $1FFFFFFF "rgba(0,0,0,0)".
std::string ColorToCSS(int32_t Color);
// CR LF, CR and LF each become "<br>".
std::string LineBreaksToHTML(std::string_view S);
// The theme's name when its style sheet resources/css/ext-all-<Theme>.css exists (under
// ThemesFolder for names beginning "zel_", else under ExtRoot); empty for "default" or a missing
// file.
std::string ThemeCSSName(std::string_view Theme, const std::filesystem::path& ThemesFolder,
                         const std::filesystem::path& ExtRoot);

}  // namespace zel
