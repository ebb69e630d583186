// The CSS rule reader: what counts as a rule and a declaration, and which rule answers a lookup.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "themes/seCSSParser.h"

namespace zel {
namespace {

struct ExactCase {
  const char* what;
  const char* css;
  const char* selector;
  const char* property;
  const char* expected;
};

class CSSExactValue : public testing::TestWithParam<ExactCase> {};

// Compares with the text exactly as the parser returns it; an empty expected value stands for "not
// found", whether the rule or the declaration is missing.
TEST_P(CSSExactValue, ReadsTheRuleAsWritten) {
  const ExactCase& c = GetParam();
  TseCSSParser parser;
  parser.SetText(c.css);
  parser.Parse();
  EXPECT_EQ(parser.GetExactValue(c.selector, c.property), c.expected) << c.css;
}

// The cases pin two opposite rules for duplicates: among rules with the same selector the last one
// decides, but inside a rule the first declaration does. So ".t { a: 1; a: 2; }" gives "1", while
// two .t rules with 1 and 2 give "2". Rules are not merged: what the last one lacks reads as
// empty. A declaration counts only when closed by ";", so in "{ a: 1; b: 2 }" b is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSSExactValue,
    testing::Values(
        ExactCase{"plain", ".t { a: 1px; b: 2px; }", ".t", "b", "2px"},
        ExactCase{"any case", ".T {A-B: 3;}", ".t", "a-b", "3"},
        ExactCase{"commented declaration", ".t { /* a: 1; */ b: 2; }", ".t", "a", ""},
        ExactCase{"comment inside a declaration", ".t { a: /* x; */ 4; }", ".t", "a", "4"},
        ExactCase{"commented rule", "/* .t { a: 1; } */ .u { a: 2; }", ".t", "a", ""},
        ExactCase{"unterminated comment stays", ".t { a: 1; } /* .u { a: 2; }", ".u", "a", ""},
        ExactCase{"rule before an unterminated comment", ".t { a: 1; } /* .u { a: 2; }", ".t", "a", "1"},
        ExactCase{"last rule decides", ".t { a: 1; }\n.t { a: 2; }", ".t", "a", "2"},
        ExactCase{"last rule lacks it", ".t { a: 1; b: 1; }\n.t { a: 2; }", ".t", "b", ""},
        ExactCase{"first declaration in a rule", ".t { a: 1; a: 2; }", ".t", "a", "1"},
        ExactCase{"no final semicolon", ".t { a: 1; b: 2 }", ".t", "b", ""},
        ExactCase{"only declaration without semicolon", ".t { a: 1 }", ".t", "a", ""},
        ExactCase{"rule over lines", ".t\r\n{\r\n  a: 5px;\r\n  b: 6px;\r\n}\r\n", ".t", "b", "6px"},
        ExactCase{"value with a colon", ".t { u: url(http://h/x.png); }", ".t", "u", "url(http://h/x.png)"},
        ExactCase{"declaration without colon skipped", ".t { junk; a: 7; }", ".t", "a", "7"},
        ExactCase{"empty selector dropped", "{ a: 1; } .t { a: 2; }", "", "a", ""},
        ExactCase{"exact ignores selector lists", ".s, .t { a: 1; }", ".t", "a", ""},
        ExactCase{"missing rule", ".s { a: 1; }", ".t", "a", ""}));

TEST(CSSParser, KeepsRulesInOrderWithTheirDeclarations) {
  TseCSSParser parser;
  // The middle line ends with "}" but has no "{", so it must vanish without swallowing the rule
  // after it.
  parser.SetText("a{x:1;}\n no brace here }\n b { y : 2 ; z: 3; }");
  parser.Parse();
  ASSERT_EQ(parser.Elements().Count(), 2u);  // the line without "{" is no rule
  EXPECT_EQ(parser.Elements()[0].Name, "a");
  const TseCSSElement& b = parser.Elements()[1];
  EXPECT_EQ(b.Name, "b");
  // Text keeps the rule's inner spacing, without the blanks around the rule, while the names and
  // values below are trimmed: " y : 2 " becomes "y" and "2".
  EXPECT_EQ(b.Text, "b { y : 2 ; z: 3; }");
  ASSERT_EQ(b.Attributes.Count(), 2u);
  EXPECT_EQ(b.Attributes[0].Name, "y");
  EXPECT_EQ(b.Attributes[0].Value, "2");

  parser.SetText("c{w:4;}");  // parsing again replaces the rules
  parser.Parse();
  ASSERT_EQ(parser.Elements().Count(), 1u);
  EXPECT_EQ(parser.Elements()[0].Name, "c");
}

// GetValue differs from GetExactValue in two ways: it matches one selector inside a
// comma-separated list, and the first matching rule decides instead of the last. Here ".a" matches
// the ".A" in the first list and gives red, while the exact lookup passes over that list and gives
// blue.
TEST(CSSParser, GetValueFindsTheFirstRuleNamingTheSelector) {
  TseCSSParser parser;
  parser.SetText("h1, .A , .b { color: red; }\n.a { color: blue; size: 2; }\n.c { color: green; }");
  parser.Parse();
  EXPECT_EQ(parser.GetValue(".a", "color"), "red");  // in the list of the first rule
  EXPECT_EQ(parser.GetValue(".a", "size"), "");      // the first rule decides, even without it
  EXPECT_EQ(parser.GetValue(".B", "COLOR"), "red");
  EXPECT_EQ(parser.GetValue(".c", "color"), "green");
  EXPECT_EQ(parser.GetValue(".d", "color"), "");
  EXPECT_EQ(parser.GetExactValue(".a", "color"), "blue");
}

// With auto-load on, setting the file name is enough; the test never calls Parse itself.
TEST(CSSParser, AutoLoadReadsAndParsesTheNamedFile) {
  test::TempFolder folder;
  const std::string file = folder.Write("t.css", ".t { a: 9px; }");
  TseCSSParser parser;
  parser.SetFileName(file);  // auto-load off: nothing read
  EXPECT_EQ(parser.Elements().Count(), 0u);
  parser.SetAutoLoad(true);
  parser.SetFileName(file);
  EXPECT_EQ(parser.GetExactValue(".t", "a"), "9px");
  // A missing file must also clear the rules of the sheet loaded before, or lookups would answer
  // from the old theme.
  parser.SetFileName(folder.Path() + "missing.css");
  EXPECT_EQ(parser.Elements().Count(), 0u);
}

}  // namespace
}  // namespace zel
