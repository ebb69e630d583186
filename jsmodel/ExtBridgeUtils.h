// Turns server values into JavaScript source text: string literals that survive the marker and
// comment handling of the JS model, regular-expression literals, numbers in the client's notation,
// enumeration names and function texts with numbered parameters. Every string value that reaches
// the client passes through QuoteJS.
//
// Marker characters a caller may put into text given to QuoteJS:
//   U+0001  a backslash that is not doubled, so that "\x01n" reaches the client as the escape \n.
//           It is honoured only where it forms a complete JS escape (b f n r t v ' 0 xHH uHHHH u{H}),
//           in a regular expression before any character but a line break; anywhere else it is
//           dropped, so no text can end or escape the literal it is quoted in.
//   U+0002  right after the first "%": the "%n..." that follows is a client expression (see QuoteJS).
//   U+0003  at the start: the text is a regular expression.
//   U+0004  (generated-name delimiter) is removed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel {

// Escapes text for use inside a double-quoted JS string. Unless raw, backslashes are doubled and
// "<" and ">" become \x3C and \x3E (so "</script>" cannot end a script block). Always: U+0004 is
// removed, "/" and "*" that touch each other are escaped (so no comment opener or closer survives),
// double quotes are escaped, line breaks (CR LF, CR, LF, U+2028, U+2029) become escapes.
std::string EscapeJS(std::string_view text, bool raw = false);

// A JS literal for text: a string literal; a regular expression when text starts with U+0003; a
// string concatenation around a client expression "%n.member..." when U+0002 follows the first "%".
std::string QuoteJS(std::string_view text);

// Up to 15 significant digits with "." as decimal separator, whatever the locale.
std::string FloatToJS(double value);

// An enumeration value's identifier without its lower-case prefix, lower-cased, at most 100
// characters; "perc" becomes "%": lyHbox gives hbox, xtTBButton gives tbbutton.
std::string EnumToJS(std::string_view identifier);

// Splits a command with %0..%9 references into a parameter list ("P0,P1") and a body in which
// every %d reads Pd; with addReturn the body returns the value of its last statement.
std::pair<std::string, std::string> SplitJSFunction(std::string_view command, bool addReturn);

// "function(" + parameters + "){" + body + "}", the body returning its last statement's value.
// "function(<params>){<body>}".
std::string JSFunctionText(std::string_view params, std::string_view body);
std::string TextToJSFunction(std::string_view command);

// "%" + digit, then property names and argument-less calls: %0, %0.getValue(), %1.x.y.
bool IsClientExpression(std::string_view expression);
// Identifiers joined by ".", each optionally followed by "()": _S_ID, win.el.getValue().
bool IsMemberPath(std::string_view path);

// The UTF-8 bytes of one code point.
std::string Utf8Encode(char32_t c);

// Search helpers with 1-based positions, 0 meaning none.
// First position at or after start of any character of chars.
size_t PosOfAny(std::string_view chars, std::string_view text, size_t start = 1);
// Position of the last occurrence of sub.
size_t LastPos(std::string_view sub, std::string_view text);
// Index (0-based) of the first list entry that occurs in text, -1 when none.
int IndexOfContained(std::string_view text, const std::vector<std::string>& list);

}  // namespace zel
