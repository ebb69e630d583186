#include "jsmodel/JSFormat.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "jsmodel/ExtBridge.h"
#include "jsmodel/ZelJSText.h"
#include "platform/core/StrUtils.h"
#include "tests/jsmodel/NodeCheck.h"
#include "platform/core/DateTime.h"

namespace zel {
namespace {

TEST(JSValue, CallSitesPickTheNaturalKind) {
  using K = TJSValue::Kind;
  struct Case {
    TJSValue value;
    K kind;
  } cases[] = {
      {"text", K::String}, {std::string("s"), K::String}, {std::string_view("v"), K::String}, {'c', K::Char},
      {true, K::Boolean},  {10, K::Integer},              {10u, K::Int64},                  {int64_t{1}, K::Int64},
      {size_t{3}, K::Int64}, {short{2}, K::Integer},     {1.5, K::Float},                  {1.5f, K::Float},
      {nullptr, K::Null},  {static_cast<TExtObject*>(nullptr), K::Object},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.GetKind(), c.kind);
  TExtFunction fn;
  EXPECT_EQ(TJSValue(&fn).GetKind(), K::Object);  // a derived mirror is an object, not a Boolean
}

class FormatTest : public ::testing::Test {
 protected:
  TExtThread session;
  TSessionScope scope{&session};
};

TEST_F(FormatTest, FormatParamsTable) {
  struct Case {
    TJSValues values;
    bool url;
    int count;
    bool named;
    std::string out;
  } cases[] = {
      {{"width", 10, "title", "x"}, false, 0, true, "width:10,title:\"x\""},
      {{"font-size", 12, 'k', true}, false, 0, true, "\"font-size\":12,k:true"},
      {{"font-size", 12, "q", "a b"}, true, 0, true, "font-size=12&q=a b"},
      {{1, 2.5, "x", 'y', false}, false, 0, false, "1,2.5,\"x\",\"y\",false"},
      {{1, 2, 3}, false, 2, false, "1,2"},
      {{nullptr, static_cast<TExtObject*>(nullptr), TJSValue::Currency(15000), int64_t{1} << 40}, false, 0, false,
       "null,null,1.5,1099511627776"},
      {{TJSValue::Date(EncodeDateTime({2024, 1, 2, 3, 4, 5, 0}))}, false, 0, false, "_pd_(\"20240102030405\")"},
      {{}, false, 0, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatParams(c.values, c.url, c.count, c.named), c.out) << c.out;
}

// One value on its own reads as the first value of a list.
TEST_F(FormatTest, FormatParamIsTheListsFirstValue) {
  const TJSValue values[] = {10, int64_t{1} << 40, 2.5, true, 'y', "a\"b", "", nullptr,
                             static_cast<TExtObject*>(nullptr), TJSValue::Currency(-15000),
                             TJSValue::Date(EncodeDateTime({2024, 1, 2, 3, 4, 5, 0}))};
  for (const TJSValue& v : values) {
    const std::string alone = FormatParam(v);
    EXPECT_EQ(alone, FormatParams({v, 7}, false, 1)) << alone;
  }
}

TEST_F(FormatTest, FormatParamsErrors) {
  try {
    FormatParams({"a", 1, "b"}, false, 0, true);
    FAIL();
  } catch (const EExtBridgeError& e) {
    EXPECT_STREQ(e.what(), "Param count must be even");
  }
  try {
    FormatParams({1, 1}, false, 0, true);
    FAIL();
  } catch (const EExtBridgeError& e) {
    EXPECT_STREQ(e.what(), "Name parameter must be string");
  }
}

TEST_F(FormatTest, FormatValuesTable) {
  EXPECT_EQ(FormatValues({1, true, 'c', 0.25, "s", nullptr, TJSValue::Currency(-5)}), "1,true,c,0.25,\"s\",null,-0.0005");
  // A missing object is "{}" in first place and skipped elsewhere (with its flag).
  EXPECT_EQ(FormatValues({static_cast<TExtObject*>(nullptr), false, 1}), "{},1");
  EXPECT_EQ(FormatValues({1, static_cast<TExtObject*>(nullptr), false}), "1");
}

TEST_F(FormatTest, AutoDisposeValueIsFreedWhenConsumed) {
  TExtObject owner;
  TExtObject* value = owner.JSObject("a:1");
  value->FAutoDispose = true;
  EXPECT_EQ(FormatParams({"cfg", value}, false, 0, true), "cfg:{a:1}");
  // A second consumption would be a use after free: AddressSanitizer watches the first one.
  TExtObject* kept = owner.JSObject("b:2");
  EXPECT_EQ(FormatValues({kept, false}), "{b:2}");
  EXPECT_EQ(FormatValues({kept, false}), "{b:2}");
}

TEST_F(FormatTest, QueryValuesCannotLeaveTheParamsString) {
  // Plain values are URL-encoded with their "%" written \x25; client expressions are encoded by the
  // client.
  EXPECT_EQ(ParamExpression("plain"), "plain");
  EXPECT_EQ(ParamExpression("100%"), "100\\x2525");
  EXPECT_EQ(ParamExpression("%0.getValue()"), "\"+encodeURIComponent(%0.getValue())+\"");
  EXPECT_EQ(ParamExpression("%_S_ID"), "\"+encodeURIComponent(_S_ID)+\"");
  EXPECT_EQ(ParamExpression("_gkp_(%0, %1)"), "\"+encodeURIComponent(_gkp_(%0, %1))+\"");
  EXPECT_EQ(ParamExpression("_gkp_(%0,alert(1))"), "_gkp_\\x2528\\x25250\\x252Calert\\x25281\\x2529\\x2529");
  EXPECT_EQ(ParamExpression("f(%0);g(%1)"), "f\\x2528\\x25250\\x2529\\x253Bg\\x2528\\x25251\\x2529");
  EXPECT_EQ(ParamExpression("50%1;alert(1)"), "50\\x25251\\x253Balert\\x25281\\x2529");
  EXPECT_EQ(ParamExpression("a\"+alert(1)+\""), "a\\x2522\\x252Balert\\x25281\\x2529\\x252B\\x2522");
  EXPECT_EQ(FormatQuery("M", {"a", "x", "b", 2, "c", '"'}), "a=x&b=2&c=\\x2522");
  // A client value's placeholder stays findable.
  EXPECT_EQ(FormatQuery("M", {"p", "-$71B7"}), "p=-$71B7");
}

// What the browser sends for a params string is the value of its JavaScript literal; the server
// splits it at "&" and "=" and percent-decodes each part. Every value must come back unchanged.
TEST_F(FormatTest, QueryValuesArriveAsSentWhateverTheyHold) {
  const std::string values[] = {
      "a&b=c",  "100%",  "1+1 = 2", "%41%",   "%0x",     "50%1",    "x\"y'z\\", "</script>",
      "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", "line\r\nbreak", "tab\there", "",
  };
  for (const std::string& value : values) {
    const std::string query = FormatQuery("M", {"k&=", value, "n", 7});
    // No "%<digit>" in the script text: a function text would take it for a parameter.
    for (size_t i = query.find('%'); i != std::string::npos; i = query.find('%', i + 1))
      EXPECT_FALSE(i + 1 < query.size() && std::isdigit(static_cast<unsigned char>(query[i + 1]))) << query;
    const std::string sent = "k%26%3D=" + UrlEncode(value) + "&n=7";
    test::ExpectStringValue("\"" + query + "\"", sent);
    // The server's reading of the sent text.
    const std::vector<std::string> pairs = SplitString(sent, '&');
    ASSERT_EQ(pairs.size(), 2u) << sent;
    const size_t eq = pairs[0].find('=');
    EXPECT_EQ(DecodeParam(pairs[0].substr(0, eq), "utf-8"), "k&=");
    EXPECT_EQ(DecodeParam(pairs[0].substr(eq + 1), "utf-8"), value);
  }
}

TEST_F(FormatTest, FormatJSPlaceholders) {
  EXPECT_EQ(FormatJS("%s.setValue(%d) 100%%", {"w", 3}), "w.setValue(3) 100%");
}

}  // namespace
}  // namespace zel
