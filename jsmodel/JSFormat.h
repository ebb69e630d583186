// Formatting of argument values into JavaScript text: FormatValues for property setters,
// FormatParams for calls and config entries, FormatQuery for Ajax parameter strings. A mirror given
// as a value may be consumed: its recorded command taken back out of the answer, or the mirror
// freed when it is auto-dispose.
#pragma once

#include <string>
#include <string_view>

#include "jsmodel/JSValue.h"

namespace zel {

// Values joined with ",". A mirror consumes the value after it as its as-function flag: with the
// flag its first recorded command is taken out of the answer and becomes a function text.
std::string FormatValues(const TJSValues& Values);

// Values joined with "," (or "&" in URL style); with Named, name/value pairs written name:value
// (name=value in URL style). Count > 0 without Named stops after Count values.
// Throws EExtBridgeError "Param count must be even" / "Name parameter must be string".
std::string FormatParams(const TJSValues& Values, bool URLStyle = false, int Count = 0, bool Named = false);
// One value as FormatParams writes it (not URL style): FormatParams(Values, false, 1) of a list
// that starts with Value, without building the list's text.
std::string FormatParam(const TJSValue& Value);

// name=value pairs joined with "&" for the quoted params string of an Ajax request: names and plain
// values URL-encoded (each arrives as sent, whatever "&", "=", "%", "+" or non-ASCII text it
// holds), client expressions and mirrors encoded on the client with encodeURIComponent. A bad name
// emits an error box statement and ends the text.
std::string FormatQuery(std::string_view MethodName, const TJSValues& Values);

// A string parameter inside the quoted params string: plain text is URL-encoded (its "%" written
// \x25); "%n.member...", "%clientVariable" or a runtime function called on the event's arguments
// ("_gkp_(%0, %1)") becomes a concatenated client expression, encoded by the client.
std::string ParamExpression(std::string_view S);

// Delphi-style Format for placeholders: %s (any value's text), %d (integer), %% (a percent sign).
// A mirror stands for its taken command.
std::string FormatJS(std::string_view Pattern, const TJSValues& Values);

}  // namespace zel
