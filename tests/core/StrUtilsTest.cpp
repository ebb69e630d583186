/*
 * Pins down string helpers by example: trimming and caseless matching, number parsing, URL, HTML,
 * script and Base64 encoding, and UTF-8 handling. Most cases sit at the edges, such as malformed,
 * empty or cut-off input.
 */
#include "platform/core/StrUtils.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(StrUtils, TrimAndCase) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_TRUE(SameText("Content-Type", "content-type"));
  EXPECT_TRUE(StartsText("/EXT-", "/ext-6.2.0.981/ext-all.js"));
  EXPECT_TRUE(EndsText(".JS", "a.js"));
  EXPECT_TRUE(ContainsText("gzip, DEFLATE", "deflate"));
  EXPECT_FALSE(ContainsText("identity", "gzip"));
}

TEST(StrUtils, Numbers) {
  EXPECT_EQ(StrToIntDef("9000", 0), 9000);
  EXPECT_EQ(StrToIntDef("abc", 7), 7);
  EXPECT_EQ(StrToIntDef("", 7), 7);
  EXPECT_EQ(StrToIntDef("12x", 7), 7);
  // Too large for 32 bits, so the default comes back rather than a wrapped number.
  EXPECT_EQ(StrToIntDef("99999999999", 7), 7);
  EXPECT_EQ(IntToHex(0x1A2B, 8), "00001A2B");
  EXPECT_EQ(IntToHex(0, 1), "0");
}

TEST(StrUtils, UrlDecodeKeepsMalformedEscapes) {
  EXPECT_EQ(UrlDecode("a%20b+c", false), "a b+c");
  // The flag decides whether a plus sign becomes a space.
  EXPECT_EQ(UrlDecode("a%20b+c", true), "a b c");
  EXPECT_EQ(UrlDecode("%zz%4", false), "%zz%4");
  EXPECT_EQ(UrlDecode("%2e%2E", false), "..");
  EXPECT_EQ(UrlEncode("a b/é"), "a%20b%2F%C3%A9");
}

TEST(StrUtils, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain é €"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // cut short
}

TEST(StrUtils, SplitKeepsEmptyPieces) {
  auto parts = SplitString("a&&b&", '&');
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[1], "");
  // Joining restores the original only because the empty pieces, including the last, were kept.
  EXPECT_EQ(JoinStrings(parts, "&"), "a&&b&");
  EXPECT_EQ(ReplaceAll("a.b.c", ".", "_"), "a_b_c");
}

TEST(StrUtils, Base64OfEveryPaddingLengthAndHighBytes) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
  // Bytes above 0x7F must not be sign-extended; the length keeps the final NUL in the input.
  EXPECT_EQ(Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(StrUtils, HtmlEscapeCoversContentAndAttributes) {
  EXPECT_EQ(HtmlEscape("a\"b'<c>&d"), "a&quot;b&#39;&lt;c&gt;&amp;d");
}

TEST(StrUtils, JSStringEscapeKeepsTextInsideItsStringAndScript) {
  EXPECT_EQ(JSStringEscape("/app/m"), "/app/m");
  // With the angle brackets escaped, an HTML parser finds no closing script tag inside the string.
  EXPECT_EQ(JSStringEscape("\"';</script>\\\n\x7f\xC3\xA9"), "\\x22\\x27;\\x3c/script\\x3e\\x5c\\x0a\\x7f\xC3\xA9");
}

TEST(StrUtils, ShortenTextCutsWholeCharactersOnly) {
  EXPECT_EQ(ShortenText("abc", 3), "abc");
  EXPECT_EQ(ShortenText("abcd", 3), "abc...");
  // The limit counts characters, not bytes: two of these take 4 bytes. The dots come on top of it.
  EXPECT_EQ(ShortenText("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9...");
  EXPECT_EQ(ShortenText("", 0), "");
  EXPECT_EQ(ShortenText("a", 0), "...");
}

TEST(StrUtils, Utf8CharactersKeepsEachCodePointWhole) {
  using V = std::vector<std::string>;
  // Characters of one, two, three and four bytes in a row.
  EXPECT_EQ(Utf8Characters("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            (V{"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}));
  EXPECT_EQ(Utf8Characters("\x80x"), (V{"\x80", "x"}));  // a stray continuation byte
  EXPECT_EQ(Utf8Characters(""), V{});
}

}  // namespace
}  // namespace zel
