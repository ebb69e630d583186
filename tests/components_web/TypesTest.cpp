// Event parameters, client events, key settings and cell attributes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "components/zelGUITypes.h"
#include "jsmodel/ExtObject.h"
#include "jsmodel/ExtThread.h"
#include "platform/components/ClassBuilder.h"
#include "platform/components/Reader.h"
#include "platform/components/Writer.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// A raw value may start with a type tag, a letter between two \x03 characters: b for boolean, d
// for number, s for string. Untagged text stays a string in AsVariant(), even "42", but the
// numeric conversions still try to read it. What cannot be converted gives 0 or false instead of
// an exception.
TEST(ZelParam, TypedValuesAndConversionsThatNeverRaise) {
  using V = TZelParam::TVariant;
  struct Case {
    // The literals are split after "\x03" because a hex escape takes in every hex digit that
    // follows: "\x03b" would be the single character 0x3B.
    std::string raw;
    std::string text;
    V typed;
    // The text must be a whole number for the integer results, so "12.5", "1e3" and "12abc" give
    // 0, while blanks around " 7 " are accepted. Twenty nines do not fit 64 bits and also give 0.
    int64_t int64;
    int integer;
    // The 32-bit results keep the low 32 bits: 4294967297 is 2^32 + 1 and becomes 1, and -3
    // becomes 4294967293.
    uint32_t cardinal;
    // Reads fractions and exponents that the integers refuse, but "nan" and "inf" still give 0.
    double number;
    bool boolean;
  } cases[] = {
      {"\x03" "b\x03TRUE", "true", V(true), 0, 0, 0, 0, true},
      {"\x03" "b\x03yes", "false", V(false), 0, 0, 0, 0, false},
      {"\x03" "b\x03", "false", V(false), 0, 0, 0, 0, false},
      {"\x03" "d\x03" "12.5", "12.5", V(12.5), 0, 0, 0, 12.5, false},
      {"\x03" "d\x03-3", "-3", V(-3.0), -3, -3, 4294967293u, -3, false},
      {"\x03" "d\x03" "abc", "0", V(0.0), 0, 0, 0, 0, false},
      {"\x03s\x03hello", "hello", V(std::string("hello")), 0, 0, 0, 0, false},
      {"\x03" "b", "\x03" "b", V(std::string("\x03" "b")), 0, 0, 0, 0, false},  // too short for a prefix
      {"12abc", "12abc", V(std::string("12abc")), 0, 0, 0, 0, false},
      {"42", "42", V(std::string("42")), 42, 42, 42, 42, false},
      {" 7 ", " 7 ", V(std::string(" 7 ")), 7, 7, 7, 7, false},
      {"-1", "-1", V(std::string("-1")), -1, -1, 4294967295u, -1, false},
      {"4294967297", "4294967297", V(std::string("4294967297")), 4294967297, 1, 1, 4294967297.0, false},
      {"99999999999999999999", "99999999999999999999", V(std::string("99999999999999999999")), 0, 0, 0, 1e20, false},
      {"1e3", "1e3", V(std::string("1e3")), 0, 0, 0, 1000, false},
      {"nan", "nan", V(std::string("nan")), 0, 0, 0, 0, false},
      {"inf", "inf", V(std::string("inf")), 0, 0, 0, 0, false},
      {"True", "True", V(std::string("True")), 0, 0, 0, 0, true},
      {"", "", V(std::string()), 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    TZelParam p;
    p.Load(c.raw);
    EXPECT_EQ(p.AsRawValue(), c.raw);
    EXPECT_EQ(p.AsString(), c.text) << c.raw;
    EXPECT_EQ(p.Value(), c.text) << c.raw;
    // Comparing variants also compares the type held, so a number returned as a string would fail
    // here.
    EXPECT_EQ(p.AsVariant(), c.typed) << c.raw;
    EXPECT_EQ(p.AsInt64(), c.int64) << c.raw;
    EXPECT_EQ(p.AsInteger(), c.integer) << c.raw;
    EXPECT_EQ(p.AsCardinal(), c.cardinal) << c.raw;
    EXPECT_DOUBLE_EQ(p.AsDouble(), c.number) << c.raw;
    EXPECT_EQ(p.AsBoolean(), c.boolean) << c.raw;
  }
}

TEST(ZelStrings, ValuesByExactNameAndOneSharedParameter) {
  // The name ends at the first "=", which is why "a=x=y" gives "x=y". Names are case-sensitive,
  // and of two lines with the same name the first one counts.
  TZelStrings list = TZelStrings::FromLines({"ab=1", "a=x=y", "flag", "a=second", "b=\x03" "b\x03true"});
  list.Add("c=");
  EXPECT_EQ(list.Count(), 6u);
  EXPECT_EQ(list[1], "a=x=y");
  EXPECT_EQ(list.Values("a"), "x=y");  // the first line of that name; "=" in the value stays
  EXPECT_EQ(list.Values("A"), "");
  EXPECT_EQ(list.Values("flag"), "");  // a line without "=" has no value
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.Values("c"), "");

  TZelParam& first = list.GetParam("ab");
  EXPECT_EQ(first.AsInteger(), 1);
  TZelParam& second = list.GetParam("b");
  // GetParam() refills one parameter object and returns a reference to it, so a result must be
  // used or copied before the next call.
  EXPECT_EQ(&first, &second);
  EXPECT_TRUE(first.AsBoolean());  // the first result is overwritten
  EXPECT_EQ(list.GetParam("missing").AsRawValue(), "");
}

TEST(ZelStrings, ObjectParameterIsAMirrorOfTheCurrentSession) {
  TZelStrings list = TZelStrings::FromLines({"this=O7", "other=O8", "empty="});
  EXPECT_EQ(list.GetParam("this").AsObject(), nullptr);  // no session on this thread
  TExtThread session;
  // Makes the session current for this thread. It is declared after the session so that it is
  // destroyed first and never outlives what it points to.
  TSessionScope scope(&session);
  auto* mirror = new TExtObject();
  mirror->FJSName = "O7";
  session.AddToGarbage("O7", mirror);  // the session frees it
  EXPECT_EQ(list.GetParam("this").AsObject(), mirror);
  // O8 was never added to the session, so the lookup gives null, as an empty name does on the next
  // line.
  EXPECT_EQ(list.GetParam("other").AsObject(), nullptr);
  EXPECT_EQ(list.GetParam("empty").AsObject(), nullptr);
}

TEST(ZelClientEvents, AssignCopiesBothListsAndChangesNotify) {
  TZelClientEvents source, target;
  source.SetExtEvents({"click=function(){a();}"});
  source.SetZelEvents({"afterCreate=function(){b();}"});
  // Enabled is deliberately different in the source: the check below shows that Assign() copies
  // the two lists but leaves this flag alone.
  source.SetEnabled(false);
  int changes = 0;
  target.OnChange = [&] { ++changes; };
  target.Assign(source);
  EXPECT_EQ(target.ExtEvents(), source.ExtEvents());
  EXPECT_EQ(target.ZelEvents(), source.ZelEvents());
  EXPECT_TRUE(target.Enabled());
  // Two lists were replaced, but the owner hears of it once.
  EXPECT_EQ(changes, 1);
  target.Assign(source);
  target.SetExtEvents(source.ExtEvents());
  // Assigning equal contents, as a whole or through one setter, does not notify again.
  EXPECT_EQ(changes, 1);
  TZelPicture picture;
  EXPECT_THROW(target.Assign(picture), EZelAssignError);
}

// Only settings that say something are written: a false flag and a key of 0 are left out, while
// the shift state "s" is always there. It is a bit mask with Shift 1, Alt 2 and Ctrl 4, so Shift
// and Ctrl give 5. A disabled setting is "{}" whatever its keys hold.
TEST(ZelKeys, NavigateKeysJson) {
  struct Case {
    const char* what;
    void (*set)(TZelNavigateKeys&);
    std::string json;
  } cases[] = {
      {"defaults", [](TZelNavigateKeys&) {}, "{e:true,t:true,c:true,gn:{s:0},gp:{s:0},gs:{s:0},gc:{s:0}}"},
      {"disabled", [](TZelNavigateKeys& k) { k.SetEnabled(false); }, "{}"},
      {"flags",
       [](TZelNavigateKeys& k) {
         k.SetSelectText(true);
         k.SetHandleTabs(false);
         k.SetCycle(false);
       },
       "{e:true,st:true,gn:{s:0},gp:{s:0},gs:{s:0},gc:{s:0}}"},
      {"keys",
       [](TZelNavigateKeys& k) {
         k.Next().SetKey(40);
         k.Prior().SetKey(38);
         k.Prior().SetShiftState({ussShift, ussCtrl});
         k.KeySubmit().SetKey(13);
         k.KeySubmit().SetHandleBrowser(true);
         k.KeyCancel().SetShiftState({ussAlt});
       },
       "{e:true,t:true,c:true,gn:{k:40,s:0},gp:{k:38,s:5},gs:{k:13,h:true,s:0},gc:{s:2}}"},
  };
  for (const Case& c : cases) {
    TZelNavigateKeys keys;
    c.set(keys);
    EXPECT_EQ(keys.ToJson(), c.json) << c.what;
    test::ExpectValidJS("return " + keys.ToJson() + ";");
  }
  TZelFormNavigateKeys form;
  // The form variant starts disabled, unlike TZelNavigateKeys, so its default text is empty.
  EXPECT_EQ(form.ToJson(), "{}");
  // A key change inside reaches the setting's owner; a copy between the two classes is one change.
  TZelNavigateKeys keys;
  int changes = 0;
  keys.OnChange = [&] { ++changes; };
  keys.KeyCancel().SetKey(27);
  EXPECT_EQ(changes, 1);
  // Brings over the disabled state and the zero keys of the form variant, which is why key 27 is
  // gone afterwards.
  keys.Assign(form);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(keys.Enabled());
  EXPECT_EQ(keys.KeyCancel().Key(), 0);
}

// Each flag is written only when it departs from its default: "e" and "ea" when true, "ha" when
// false. The key array is always written.
TEST(ZelKeys, MonitoredKeysJson) {
  TZelMonitoredKeys keys;
  EXPECT_EQ(keys.ToJson(), "{a:[]}");  // KeyHandleAll on by default says nothing
  keys.SetKeyHandleAll(false);
  EXPECT_EQ(keys.ToJson(), "{ha:false,a:[]}");
  keys.SetEnabled(true);
  keys.SetKeyEnableAll(true);
  TZelMonitoredKeyItem& range = keys.Keys().Add();
  range.SetKeyStart(112);
  range.SetKeyEnd(123);
  TZelMonitoredKeyItem& chars = keys.Keys().Add();
  chars.SetCharStart("a");
  chars.SetCharEnd("\"z");  // one character is kept
  chars.SetHandleBrowser(false);
  // An item with nothing set still takes its place in the array, as "{}".
  keys.Keys().Add();
  EXPECT_EQ(keys.ToJson(), "{e:true,ea:true,ha:false,a:[{ks:112,ke:123},{cs:\"a\",ce:\"\\\"\",h:false},{}]}");
  test::ExpectValidJS("return " + keys.ToJson() + ";");
  TZelMonitoredKeyItem accented;
  // The first character is two bytes long in UTF-8. Cutting after one byte would leave half a
  // character, so the limit counts characters.
  accented.SetCharStart("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(accented.CharStart(), "\xC3\xA9");
}

// The texts use single-quoted strings, so the apostrophe in "it's" is escaped. Touching the font
// writes both its colour and its CSS text, unless the colour is -1, which drops the "fc" entry.
// The style entry joins the padding and the free style and loses the final semicolon.
TEST(ZelCellAttribs, AttributeObjectTexts) {
  struct Case {
    const char* what;
    void (*set)(TZelCellAttribs&);
    std::string text;
  } cases[] = {
      {"nothing", [](TZelCellAttribs&) {}, "{}"},
      {"background", [](TZelCellAttribs& a) { a.SetColor(clRed); }, "{b:'#FF0000'}"},
      {"default background", [](TZelCellAttribs& a) { a.SetColor(clNone); }, "{}"},
      {"font",
       [](TZelCellAttribs& a) {
         a.Font().SetStyle({fsBold});
         a.Font().SetColor(clBlue);
       },
       "{fc:'#0000FF',ft:'bold 11px Tahoma'}"},
      {"font without colour", [](TZelCellAttribs& a) { a.Font().SetColor(-1); }, "{ft:'11px Tahoma'}"},
      {"font and style",
       [](TZelCellAttribs& a) {
         a.Font().SetHeight(12);
         a.Style().SetPadding("2px");
         a.Style().SetStyle("color:red;");
       },
       "{fc:'#000000',ft:'10px Tahoma',fs:'padding:2px;color:red'}"},
      {"padding only", [](TZelCellAttribs& a) { a.Style().SetPadding("1px"); }, "{fs:'padding:1px'}"},
      {"class and quote",
       [](TZelCellAttribs& a) {
         a.Style().SetCls("it's");
         a.SetColor(clBtnFace);
       },
       "{b:'#F0F0F0',fcls:'it\\'s'}"},
  };
  for (const Case& c : cases) {
    // The argument selects web mode; the desktop object further down shows the other behaviour.
    TZelCellAttribs attribs(true);
    c.set(attribs);
    EXPECT_EQ(attribs.GetAsString(), c.text) << c.what;
    // Modified() tells that a setter was used, not that there is text: setting clNone counts
    // although the result stays "{}".
    EXPECT_EQ(attribs.Modified(), std::string(c.what) != "nothing") << c.what;
    test::ExpectValidJS("return " + attribs.GetAsString() + ";");
    attribs.Clear();
    EXPECT_EQ(attribs.GetAsString(), "{}") << c.what;
    EXPECT_FALSE(attribs.Modified()) << c.what;
  }
  TZelCellAttribs desktop(false);
  desktop.Font().SetStyle({fsBold});
  EXPECT_FALSE(desktop.Modified());  // font changes count in web mode only
  desktop.SetColor(clRed);
  EXPECT_TRUE(desktop.Modified());
  // Outside web mode the text is empty, not even "{}", although the object is modified.
  EXPECT_EQ(desktop.GetAsString(), "");
}

// A component publishing the value types, read from and written back to a description.
class THolder : public TComponent {
 public:
  using TComponent::TComponent;
  static const TClassInfo& StaticClassInfo() {
    // The getters return references and no setters are given, so the reader fills the existing
    // member objects in place.
    static const TClassInfo info = TClassBuilder<THolder>("THolder", TComponent::StaticClassInfo())
                                       .Object("ClientEvents", &THolder::ClientEvents)
                                       .Object("NavigateKeys", &THolder::NavigateKeys)
                                       .Object("MonitoredKeys", &THolder::MonitoredKeys)
                                       .Object("Picture", &THolder::Picture)
                                       .Object("Font", &THolder::Font)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TZelClientEvents& ClientEvents() { return events_; }
  TZelFormNavigateKeys& NavigateKeys() { return navigate_; }
  TZelMonitoredKeys& MonitoredKeys() { return monitored_; }
  TZelPicture& Picture() { return picture_; }
  TZelFont& Font() { return font_; }

 private:
  TZelClientEvents events_;
  TZelFormNavigateKeys navigate_;
  TZelMonitoredKeys monitored_;
  TZelPicture picture_;
  TZelFont font_;
};

TEST(ZelValueTypes, DescriptionsSetThemByName) {
  // Dotted names reach into sub-objects, to two levels for NavigateKeys.Next.Key, and the angle
  // brackets hold collection items. NavigateKeys.Enabled has to be set, because the form variant
  // starts disabled and would otherwise give "{}".
  const std::string text =
      "object H: THolder\n"
      "  ClientEvents.ExtEvents = (\n"
      "    'click=function(){go();}')\n"
      "  NavigateKeys.Enabled = True\n"
      "  NavigateKeys.Next.Key = 40\n"
      "  NavigateKeys.Next.ShiftState = [ussCtrl]\n"
      "  MonitoredKeys.Keys = <\n"
      "    item\n"
      "      KeyStart = 112\n"
      "      CharStart = 'x'\n"
      "    end>\n"
      "  Picture.Url = 'img/a.png'\n"
      "  Font.Style = [fsBold]\n"
      "  Font.Height = 12\n"
      "end\n";
  THolder holder;
  LoadFromDescription(holder, text);
  EXPECT_EQ(holder.ClientEvents().ExtEvents(), std::vector<std::string>{"click=function(){go();}"});
  // ussCtrl alone is bit 2, so "s" is 4 for the next key; the three untouched keys keep 0.
  EXPECT_EQ(holder.NavigateKeys().ToJson(), "{e:true,t:true,c:true,gn:{k:40,s:4},gp:{s:0},gs:{s:0},gc:{s:0}}");
  // There is no "e" entry because the description never enables the monitored keys; the items are
  // written all the same.
  EXPECT_EQ(holder.MonitoredKeys().ToJson(), "{a:[{ks:112,cs:\"x\"}]}");
  EXPECT_EQ(holder.Picture().Url(), "img/a.png");
  // Height 12 is a cell height, hence 10 pixels.
  EXPECT_EQ(holder.Font().CSSText(false, false, true, false), "font:bold 10px Tahoma");

  THolder copy;
  LoadFromDescription(copy, WriteDescription(holder));
  // Comparing the written texts covers every property the writer emits, without naming each one
  // here.
  EXPECT_EQ(WriteDescription(copy), WriteDescription(holder));
  EXPECT_EQ(copy.NavigateKeys().ToJson(), holder.NavigateKeys().ToJson());
}

}  // namespace
}  // namespace zel
