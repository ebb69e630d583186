// The segmented answer text behaves exactly like one flat string.
#include "session/ResponseText.h"

#include <gtest/gtest.h>

#include <random>

namespace zel {
namespace {

// Anchors are written whole, once each, and never cut apart: the JS model's own discipline.
TEST(ResponseText, RandomEditsMatchAFlatString) {
  std::mt19937 rng(7);
  const std::string pieces[] = {"a;", ";", "\x03", "xy", "O\x04" "2\x04", "b", "\x03z;", "/*", "*/"};
  const std::string needles[] = {";", "a;", "\x03", "xy", "z;a", ";\x03", "Q", "/**/"};
  for (int round = 0; round < 200; ++round) {
    TResponseText text;
    std::string flat;
    std::vector<std::string> names;
    // Is offset strictly inside an anchor of the flat text?
    auto insideAnchor = [&](size_t offset) {
      for (const auto& name : names) {
        size_t at = flat.find("/*" + name + "*/");
        if (at != std::string::npos && offset > at && offset < at + name.size() + 4) return true;
      }
      return false;
    };
    for (int step = 0; step < 40; ++step) {
      std::string piece = pieces[rng() % std::size(pieces)];
      if (rng() % 3 == 0) {
        names.push_back("O\x04" + std::to_string(names.size()) + "\x04");
        piece = (rng() % 2 ? "\x03/*var*/ X=new Y({/*" : "k:[/*") + names.back() + "*/});";
      }
      size_t at = flat.empty() ? 0 : rng() % (flat.size() + 1);
      switch (rng() % 4) {
        case 0:
        case 1:
          text.Append(piece);
          flat += piece;
          break;
        case 2:
          if (insideAnchor(at)) break;
          text.Insert(text.Advance(text.Begin(), at), piece);
          flat.insert(at, piece);
          break;
        case 3: {
          size_t len = std::min<size_t>(rng() % 12, flat.size() - at);
          if (insideAnchor(at) || insideAnchor(at + len)) break;
          auto p = text.Advance(text.Begin(), at);
          EXPECT_EQ(text.Cut(p, text.Advance(p, len)), flat.substr(at, len));
          flat.erase(at, len);
          break;
        }
      }
      ASSERT_EQ(text.Text(), flat);
      ASSERT_EQ(text.Length(), flat.size());
      for (const auto& n : needles) {
        auto first = text.Find(n);
        ASSERT_EQ(first ? text.Offset(*first) : std::string::npos, flat.find(n)) << n;
        auto last = text.FindLast(n);
        ASSERT_EQ(last ? text.Offset(*last) : std::string::npos, flat.rfind(n)) << n;
      }
      for (const auto& name : names) {
        auto anchor = text.FindAnchor(name);
        ASSERT_EQ(anchor ? text.Offset(*anchor) : std::string::npos, flat.find("/*" + name + "*/"));
      }
    }
  }
}

TEST(ResponseText, DeclarationsOpenSegmentsAndAnchorsMoveWithText) {
  TResponseText text;
  text.Append("\x03/*var*/ O\x04" "0\x04=new A({/*O\x04" "0\x04*/});");
  text.Append("\x03/*var*/ O\x04" "1\x04=new B({/*O\x04" "1\x04*/});");
  auto anchor = text.FindAnchor("O\x04" "1\x04");
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->seg, 1u);
  // Moving the second declaration in front of the first takes its anchor along.
  std::string moved = text.Cut(text.Advance(text.Begin(), text.Offset({1, 1})), text.End());
  text.Insert({0, 1}, moved);
  EXPECT_EQ(text.FindAnchor("O\x04" "1\x04")->seg, 0u);
  EXPECT_TRUE(text.RemoveLastOccurrence("new A"));
  EXPECT_FALSE(text.Contains("new A"));
  EXPECT_EQ(text.CharBefore(text.Begin()), '\0');
}

// A finished answer is moved in and out whole; its anchors are found as if it had been appended.
TEST(ResponseText, MovedTextKeepsItsAnchors) {
  const std::string a = "O\x04" "a\x04", b = "O\x04" "1F\x04";
  TResponseText text;
  const std::string whole = "/*" + a + "*/x=1;/*O\x04\x04*/y(/*" + b + "*/);";
  text.Assign(std::string(whole));
  EXPECT_EQ(text.Length(), whole.size());
  EXPECT_EQ(text.Text(), whole);
  ASSERT_TRUE(text.FindAnchor(a));
  EXPECT_EQ(text.Offset(*text.FindAnchor(a)), 0u);
  ASSERT_TRUE(text.FindAnchor(b));
  EXPECT_EQ(text.Offset(*text.FindAnchor(b)), text.Text().find("/*" + b));
  // Without digits the name is not a generated one: its anchor is not indexed but searched for.
  ASSERT_TRUE(text.FindAnchor("O\x04\x04"));
  EXPECT_EQ(text.Offset(*text.FindAnchor("O\x04\x04")), whole.find("/*O\x04\x04*/"));

  const std::string flat = text.Text();
  EXPECT_EQ(text.Take(), flat);
  EXPECT_TRUE(text.Empty());
  EXPECT_FALSE(text.FindAnchor(a));

  // Several segments are joined.
  text.Append("\x03/*var*/ " + a + "=new A({/*" + a + "*/});");
  text.Append("\x03/*var*/ " + b + "=new B({/*" + b + "*/});");
  const std::string joined = text.Text();
  EXPECT_EQ(text.Take(), joined);
  EXPECT_EQ(text.Length(), 0u);
  text.Assign(std::string());
  EXPECT_TRUE(text.Empty());
}

TEST(ResponseText, InsertWithLeadIndexesTheText) {
  const std::string a = "O\x04" "2\x04", list = "O\x04" "3\x04";
  TResponseText text;
  text.Append("\x03/*var*/ " + a + "=new A({w:1/*" + a + "*/});");
  auto at = text.FindAnchor(a);
  ASSERT_TRUE(at);
  text.Insert(*at, ",", "items:[/*" + list + "*/]");
  text.Insert(*text.FindAnchor(a), "", "h:2");
  EXPECT_EQ(text.Text(), "\x03/*var*/ " + a + "=new A({w:1,items:[/*" + list + "*/]h:2/*" + a + "*/});");
  EXPECT_EQ(text.Length(), text.Text().size());
  ASSERT_TRUE(text.FindAnchor(list));
  EXPECT_EQ(text.Offset(*text.FindAnchor(list)), text.Text().find("/*" + list));
}

// Names too long for the anchor's stack buffer are looked for all the same.
TEST(ResponseText, LongNamesAreFound) {
  const std::string name(100, 'n');
  TResponseText text;
  text.Append("x=[/*" + name + "*/];");
  ASSERT_TRUE(text.FindAnchor(name));
  EXPECT_EQ(text.Offset(*text.FindAnchor(name)), 3u);
  EXPECT_FALSE(text.FindAnchor(name + "m"));
}

}  // namespace
}  // namespace zel
