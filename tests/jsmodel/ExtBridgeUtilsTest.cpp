#include "jsmodel/ExtBridgeUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

#include "jsmodel/ExtThread.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// What the browser receives for a literal: comments and the markers U+0003/U+0004 removed.
std::string Cleaned(const std::string& s) {
  std::string r = RemoveComments(s);
  std::erase_if(r, [](char c) { return c == '\x03' || c == '\x04'; });
  return r;
}

TEST(EscapeJS, Table) {
  struct Case {
    std::string in;
    bool raw;
    std::string out;
  } cases[] = {
      {"a\\b", false, "a\\\\b"},
      {"a\\b", true, "a\\b"},
      {"</script>", false, "\\x3C/script\\x3E"},
      {"say \"hi\"", false, "say \\\"hi\\\""},
      {"a/*b*/c", false, "a\\/\\*b\\*\\/c"},
      {"/*/", false, "\\/\\*\\/"},
      {"O\x04" "5\x04", false, "O5"},
      // Name delimiters around text that needs escaping (a "/" joined to a "*"), and with a U+0001.
      {"O\x04" "5\x04_id\"</", false, "O5_id\\\"\\x3C/"},
      {"/\x04*", false, "\\/\\*"},
      {"O\x04" "5\x04\x01n", false, "O5\\n"},
      {"l1\r\nl2\rl3\nl4", false, "l1\\nl2\\nl3\\nl4"},
      {"\xE2\x80\xA8|\xE2\x80\xA9", false, "\\u2028|\\u2029"},
      {"\x01n", false, "\\n"},
      {"\x01x41", false, "\\x41"},
      {"\x01\"", false, "\\\""},     // dropped: the quote is escaped anyway
      {"end\x01", false, "end"},      // dropped: would escape the closing quote
      {"\x01q", false, "q"},
      // A dropped U+0001 leaves its neighbours touching: no comment marker forms across it.
      {"*\x01/", false, "\\*\\/"},
      {"/\x01\x01*", false, "\\/\\*"},
      // \u{...} only up to the last code point.
      {"\x01u{10FFFF}", false, "\\u{10FFFF}"},
      {"\x01u{110000}", false, "u{110000}"},
      // "\0" never comes to stand before a digit once a U+0001 between them is dropped.
      {"\x01" "0" "\x01" "8", false, "08"},
      // Plain text between the characters that change goes over unchanged, in either form.
      {"a*b", false, "a*b"},
      {"x*/y", true, "x\\*\\/y"},
      {"<b>1/2</b>", true, "<b>1/2</b>"},
      {"\xE2\x82\xAC \"\xE2\x82\xAC\"", false, "\xE2\x82\xAC \\\"\xE2\x82\xAC\\\""},  // E2 not starting U+2028/9
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeJS(c.in, c.raw), c.out) << c.in;
}

TEST(QuoteJS, FormsFromTheRules) {
  EXPECT_EQ(QuoteJS("abc"), "\"abc\"");
  EXPECT_EQ(QuoteJS("\x03" "ab"), "/ab/");
  EXPECT_EQ(QuoteJS("\x03/ab/gi"), "/ab/gi");
  EXPECT_EQ(QuoteJS("a%\x02" "0.x b"), "\"a\"+%0.x+\" b\"");
  EXPECT_EQ(QuoteJS("%\x02" "1.getValue()"), "\"\"+%1.getValue()+\"\"");
  EXPECT_EQ(QuoteJS("50%\x02" "0;x"), "\"50%0;x\"");  // a ";" keeps it text
  // Expressions richer than a member path stay text.
  EXPECT_EQ(QuoteJS("%\x02" "0)||alert(1)||("), "\"%0)||alert(1)||(\"");
  // A malformed regular expression falls back to a string.
  EXPECT_EQ(QuoteJS("\x03" "a/;alert(1)//"), "\"a/;alert(1)//\"");
  // So does one with repeated or unknown flags.
  EXPECT_EQ(QuoteJS("\x03/ab/gg"), "\"/ab/gg\"");
  EXPECT_EQ(QuoteJS("\x03/ab/uv"), "\"/ab/uv\"");
  for (std::string s : {"\x03" "ab", "\x03/ab/gi", "\x03" "a\x01\\", "\x03" "*x", "\x03", "\x03[/]"})
    zel::test::ExpectValidJS("var r=" + Cleaned(QuoteJS(s)) + ";");
}

TEST(QuoteJS, HostileTextsStayOneStringLiteral) {
  const std::string hostile[] = {
      "line\nbreak \"quote\" </script> */ /* //", "\\", "\\\"", "\x01", "a\x01", "\x01\"+alert(1)+\"",
      "\x01\\\"", "\x01x4", "\x01u12", "\x01" "0" "1", "\xE2\x80\xA8\xE2\x80\xA9", "*/alert(1)/*",
      "%\x02" "0.a\"b", "-->", "<!--", "${x}`", "x*\x01/alert(1)/\x01*",
  };
  for (const auto& s : hostile) {
    std::string expected = s;
    std::erase_if(expected, [](char c) { return c == '\x04' || c == '\x03'; });
    std::string literal = Cleaned(QuoteJS(s));
    zel::test::ExpectValidJS("var s=" + literal + ";");
    EXPECT_EQ(literal.find('\n'), std::string::npos) << s;
    EXPECT_EQ(literal.find("</"), std::string::npos) << s;
  }
}

// Random strings of any Unicode, quotes, backslashes, line breaks and comment marks: the literal
// evaluates to the string itself, less the markers that cleaning removes.
TEST(QuoteJS, RandomRoundTripThroughNode) {
  std::mt19937 rng(20240601);
  const std::vector<std::string> pieces = {"\"", "'", "\\", "\r\n", "\r", "\n", "</script>", "/*", "*/", "/",
                                           "*", "<", ">", "%", "%0", "\t", "\x03", "\x04", "\x05", "\xE2\x80\xA8",
                                           "`", "${", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x00"};
  auto codepoint = [&](std::string& out) {
    uint32_t cp = rng() % 3 == 0 ? 0x20 + rng() % 0x60 : rng() % 0x110000;
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 'x';
    if (cp >= 1 && cp <= 2) cp = 'y';  // U+0001/U+0002 have their own tests
    out += Utf8Encode(cp);
  };
  for (int n = 0; n < 1500; ++n) {
    std::string s;
    int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) {
      if (rng() % 2)
        s += pieces[rng() % pieces.size()];
      else
        codepoint(s);
    }
    if (!s.empty() && s[0] == '\x03') s.insert(0, "x");  // a leading U+0003 asks for a regular expression
    std::string expected = s;
    std::erase_if(expected, [](char c) { return c == '\x03' || c == '\x04'; });
    // Line breaks come back as LF.
    std::string normalised;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] == '\r') {
        normalised += '\n';
        if (i + 1 < expected.size() && expected[i + 1] == '\n') ++i;
      } else {
        normalised += expected[i];
      }
    }
    zel::test::ExpectStringValue(Cleaned(QuoteJS(s)), normalised);
  }
}

TEST(FloatToJS, IgnoresTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(FloatToJS(1.5), "1.5");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(FloatToJS(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToJS(-2), "-2");
  EXPECT_EQ(FloatToJS(1e20), "1e+20");
  EXPECT_EQ(FloatToJS(0.0 / 0.0), "NaN");
}

TEST(EnumToJS, PrefixRemovedAndLowerCased) {
  EXPECT_EQ(EnumToJS("lyHbox"), "hbox");
  EXPECT_EQ(EnumToJS("xtTBButton"), "tbbutton");
  EXPECT_EQ(EnumToJS("xxPerc"), "%");
  EXPECT_EQ(EnumToJS("rgCenter"), "center");
  EXPECT_EQ(EnumToJS("ab" + std::string(150, 'Z')).size(), 100u);
}

TEST(SplitJSFunction, ParametersAndReturn) {
  auto [params, body] = SplitJSFunction("%0.setValue(%1);", true);
  EXPECT_EQ(params, "P0,P1");
  EXPECT_EQ(body, "return P0.setValue(P1);");
  auto [p2, b2] = SplitJSFunction("a();%2.b();", true);
  EXPECT_EQ(p2, "P0,P1,P2");
  EXPECT_EQ(b2, "a();return P2.b();");
  EXPECT_EQ(SplitJSFunction("x();", false).second, "x();");
  EXPECT_EQ(TextToJSFunction("O1.hide();"), "function(){return O1.hide();}");
}

// "return " goes after the last ";" that does not end the body, else in front.
TEST(SplitJSFunction, ReturnPlacement) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "return "},       {";", "return ;"},           {"x", "return x"},
      {";;", ";return ;"},   {"a;b", "a;return b"},       {"a;b;", "a;return b;"},
      {"a;b;c;d;", "a;b;c;return d;"},
  };
  for (const auto& [command, body] : cases) EXPECT_EQ(SplitJSFunction(command, true).second, body) << command;
  EXPECT_EQ(TextToJSFunction("a;%1.b();"), "function(P0,P1){a;return P1.b();}");
}

TEST(SearchHelpers, OneBasedPositions) {
  EXPECT_EQ(PosOfAny(",;", "ab;c,d"), 3u);
  EXPECT_EQ(PosOfAny(",;", "ab;c,d", 4), 5u);
  EXPECT_EQ(PosOfAny(",", "abc"), 0u);
  EXPECT_EQ(LastPos("ab", "abcab"), 4u);
  EXPECT_EQ(LastPos("x", "abc"), 0u);
  EXPECT_EQ(IndexOfContained("hello world", {"xyz", "wor", "hell"}), 1);
  EXPECT_EQ(IndexOfContained("hello", {"xyz"}), -1);
}

}  // namespace
}  // namespace zel
