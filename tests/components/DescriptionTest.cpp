// The text form: values of every shape, and errors that name their line.
#include <gtest/gtest.h>

#include "platform/components/Description.h"
#include "platform/core/Threads.h"

namespace zel {
namespace {

TDescValue ValueOf(const std::string& valueText) {
  const TDescObject root = ParseDescription("object A: TA\n  P = " + valueText + "\nend\n");
  EXPECT_EQ(root.Properties.size(), 1u);
  return root.Properties.at(0).Value;
}

TEST(DescriptionParser, ScalarValues) {
  struct Case {
    std::string text;
    TDescValue::TKind kind;
    int64_t integer;
    std::string str;
  };
  // Number signs and bases combine, so -$10 is -16. A # code is a UTF-16 unit that ends up as
  // UTF-8: #233 becomes the bytes C3 A9, and #55357#56832 (D83D DE00) joins into the single code
  // point 1F600, four bytes long. A backslash is an ordinary character, and + carries a string on
  // to the next line.
  const Case cases[] = {
      {"42", TDescValue::kInteger, 42, ""},
      {"-7", TDescValue::kInteger, -7, ""},
      {"$FF", TDescValue::kInteger, 255, ""},
      {"-$10", TDescValue::kInteger, -16, ""},
      {"True", TDescValue::kIdent, 0, "True"},
      {"clWhite", TDescValue::kIdent, 0, "clWhite"},
      {"Form2.Button1", TDescValue::kIdent, 0, "Form2.Button1"},
      {"'it''s'", TDescValue::kString, 0, "it's"},
      {"''", TDescValue::kString, 0, ""},
      {"'a'#13#10'b'", TDescValue::kString, 0, "a\r\nb"},
      {"#$41'B'", TDescValue::kString, 0, "AB"},
      {"'caf'#233", TDescValue::kString, 0, "caf\xC3\xA9"},
      {"#55357#56832", TDescValue::kString, 0, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"'Grüße'", TDescValue::kString, 0, "Grüße"},
      {"'one ' +\n    'two'", TDescValue::kString, 0, "one two"},
      {"'files\\'", TDescValue::kString, 0, "files\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TDescValue v = ValueOf(c.text);
    EXPECT_EQ(v.Kind, c.kind);
    // Just the column that belongs to the kind is compared, so the 0 beside strings and
    // identifiers is filler and is not checked.
    if (c.kind == TDescValue::kInteger) EXPECT_EQ(v.Int, c.integer);
    else EXPECT_EQ(v.Text, c.str);
  }
  // Floats stand apart because the table has no column for them. The exponent form must give a
  // float too: -2.5E2 is -250.
  EXPECT_DOUBLE_EQ(ValueOf("1.25").Float, 1.25);
  EXPECT_DOUBLE_EQ(ValueOf("-2.5E2").Float, -250.0);
}

TEST(DescriptionParser, StructuredValues) {
  const TDescValue set = ValueOf("[fsBold, fsItalic]");
  ASSERT_EQ(set.Kind, TDescValue::kSet);
  EXPECT_EQ(set.Names, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(ValueOf("[]").Names.empty());

  // Whitespace alone separates list entries while + joins strings, so these four quoted pieces
  // make three values, the second being "bc".
  const TDescValue list = ValueOf("(\n    'a'\n    'b' + 'c'\n    '')");
  ASSERT_EQ(list.Kind, TDescValue::kList);
  ASSERT_EQ(list.Values.size(), 3u);
  EXPECT_EQ(list.Values[1].Text, "bc");

  const TDescValue binary = ValueOf("{\n    0A0b FF\n    00}");
  ASSERT_EQ(binary.Kind, TDescValue::kBinary);
  // The length is passed because the last byte is zero; building the string from the bare literal
  // would stop there and compare three bytes instead of four. Hex digits may be of either case,
  // with blanks and line breaks between the pairs.
  EXPECT_EQ(binary.Text, std::string("\x0A\x0B\xFF\x00", 4));

  EXPECT_TRUE(ValueOf("<>").Items.empty());
  const TDescValue items = ValueOf("<\n    item\n      X = 1\n      Y.Z = 'q'\n    end\n    item\n    end>");
  ASSERT_EQ(items.Kind, TDescValue::kCollection);
  ASSERT_EQ(items.Items.size(), 2u);
  EXPECT_EQ(items.Items[0].Properties[1].Name, "Y.Z");
  EXPECT_EQ(items.Items[0].Properties[1].Line, 5);
  EXPECT_TRUE(items.Items[1].Properties.empty());
}

TEST(DescriptionParser, BlocksAndBom) {
  // The byte order mark must be skipped, or the first word would not be recognised as a block
  // keyword.
  const TDescObject root = ParseDescription(
      "\xEF\xBB\xBFinherited Form1: TForm1\n"
      "  Font.Style = [fsBold]\n"
      "  object Panel1: TPanel\n"
      "    inline Frame1: TFrame1\n"
      "    end\n"
      "  end\n"
      "  object TTimer\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(root.Kind, TDescObject::kInherited);
  EXPECT_EQ(root.Name, "Form1");
  EXPECT_EQ(root.ClassName, "TForm1");
  EXPECT_EQ(root.Properties.at(0).Name, "Font.Style");
  ASSERT_EQ(root.Children.size(), 2u);
  EXPECT_EQ(root.Children[0].Line, 3);
  EXPECT_EQ(root.Children[0].Children.at(0).Kind, TDescObject::kInline);
  // A header with a single word and no colon gives the class, and the name stays empty.
  EXPECT_EQ(root.Children[1].Name, "");
  EXPECT_EQ(root.Children[1].ClassName, "TTimer");
}

TEST(DescriptionParser, ErrorsNameTheLineAndText) {
  struct Case {
    std::string text;
    int line;
    std::string part;
  };
  const Case cases[] = {
      {"", 1, "empty"},
      {"object A: TA\n  P 1\nend", 2, "'1'"},
      {"object A: TA\n  P = 1\n", 3, "'end' of TA"},
      {"object A: TA\n  P = 'open\nend", 2, "unterminated string"},
      {"object A: TA\n  P = {0A0}\nend", 2, "odd number"},
      {"object A: TA\n  P = {0G}\nend", 2, "'G'"},
      {"object A: TA\n\n  P = [a b]\nend", 3, "'b'"},
      {"object A: TA\n  P = 'a' +\n  1\nend", 3, "'1'"},
      {"object A: TA\n  P = 99999999999999999999\nend", 2, "99999999999999999999"},
      {"object A: TA\n  P = <\n    X = 1\n  >\nend", 3, "'item'"},
      {"object A: TA\nend\nobject B: TB\nend", 3, "after the end"},
      {"object A: TA\n  P = 12abc\nend", 2, "12a"},
      {"object A: TA\n  P = 'bad \xFF'\nend", 2, "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseDescription(c.text);
      // Without this a text that parses without an error would pass the test unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EZelReadError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(std::string(e.what()).find("Line " + std::to_string(c.line) + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
    }
  }
}


// Nesting is read by recursion: far too deep text is a read error naming the line of the first
// level past the limit, never a stack overflow; nesting up to the limit still reads, even on a
// thread with a session worker's 512 KiB stack.
TEST(DescriptionParser, NestingIsBounded) {
  auto repeat = [](const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
  };
  const int deep = 100000;
  struct Case {
    std::string name;
    std::string text;
    int line;  // where level 101 opens (the root block is level 1)
  };
  const Case cases[] = {
      {"objects", repeat("object A: TA\n", deep) + repeat("end\n", deep), 101},
      {"lists", "object A: TA\n  P =\n" + repeat("(\n", deep), 102},
      {"collections", "object A: TA\n  P =\n" + repeat("<item Q =\n", deep), 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseDescription(c.text);
      ADD_FAILURE() << "no error";
    } catch (const EZelReadError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(std::string(e.what()).find("nested deeper than 100 levels"), std::string::npos) << e.what();
    }
  }

  // 99 nested blocks, the innermost holding a collection: 100 levels.
  const std::string atLimit = repeat("object A: TA\n", 99) + "P = <item Q = 1 end>\n" + repeat("end\n", 99);
  bool read = false;
  // The tree lives inside the lambda, so freeing the nested blocks also has to fit in the small
  // stack. An exception leaves the flag false and so fails the check below, which may look at the
  // flag only after Join.
  Thread(512 * 1024, [&] {
    try {
      TDescObject root = ParseDescription(atLimit);
      read = root.Children.size() == 1;
    } catch (const std::exception&) {
    }
  }).Join();
  EXPECT_TRUE(read);
}

}  // namespace
}  // namespace zel
