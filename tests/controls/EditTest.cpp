// Input fields and edits: the first render and later renders of TZelEdit, the value channel
// (posted values with their sequence header spread over a form's fields, server values sent with
// _sfv_), read-only and disabled fields, masks, character case, the key filter and the field
// events. Every answer must also be valid JavaScript (Node).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/zelGUIFormControl.h"
#include "components/zelGUIRenderRoot.h"
#include "controls/zelEdit.h"
#include "controls/zelPanel.h"
#include "tests/component_model/ComponentModelFixture.h"

namespace zel {
namespace {

class EditTest : public test::ComponentModelTest {
 protected:
  TZelEdit& AddEdit(const std::string& name, TControl* parent = nullptr) {
    return AddContainer<TZelEdit>(name, parent ? parent : form);
  }
  static std::string Obj(const TZelControl& c) { return ObjectName(c); }
  // The "_fp_" line of one field as the client posts it: encoded sequence header and text.
  static std::string Posted(const TZelFormControl& f, const std::string& value) {
    return f.ValueName(0) + "=" + value;
  }
  // Runs the form's posted-value step of an event carrying fp, and returns the answer.
  std::string Post(const std::string& fp) {
    NextEvent({"_fp_=" + fp});
    form->DistributePostedValues(fp);
    return Render();
  }
};

TEST_F(EditTest, FirstRenderConfiguresTheField) {
  auto& e = AddEdit("Edit1");
  e.SetBounds(8, 16, 150, 22);
  e.SetCharCase(ecUpperCase);
  e.SetText("abc");
  e.SetEmptyText("Name here");
  e.SetFieldLabel("Name");
  e.SetFieldLabelWidth(60);
  e.SetFieldLabelSeparator(" -");
  e.SetMaxLength(5);
  e.SetPasswordChar("*");
  e.SetCheckChangeDelay(200);
  e.SetReadOnly(true);
  e.SetFieldLabelAlign(laTop);
  e.SetClearButton(true);
  auto& plain = AddEdit("Edit2");
  plain.SetText("");             // named in code: the text had taken the name
  plain.SetFieldLabelWidth(100);  // the default: no "labelWidth"
  const std::string first = Render();
  const std::string o = Obj(e);
  EXPECT_NE(first.find(" " + o + "=new Ext.form.field.Text({id:\"" + o + "_id\",readOnly:true,inputType:\"password\","
                       "maxLength:5,enforceMaxLength:true,value:\"ABC\",name:\"" + o + "\",enableKeyEvents:true,"
                       "emptyText:\"Name here\",checkChangeBuffer:200,fieldLabel:\"Name\",labelAlign:\"top\","
                       "labelWidth:60,labelSeparator:\" -\""),
            std::string::npos) << first;
  EXPECT_NE(first.find("fieldLabel:\"Name\",labelAlign:\"top\",labelWidth:60"), std::string::npos) << first;
  EXPECT_NE(first.find("plugins:[Ext.create(\"Ext.ux.form.field.ClearButton\",{rtl:false,hideClearButtonWhenMouseOut:false,"
                       "clearOnEscape:false})]"), std::string::npos) << first;
  EXPECT_NE(first.find("fieldStyle:\"text-transform:uppercase\""), std::string::npos) << first;
  EXPECT_NE(first.find("width:150,height:22,x:8,y:16"), std::string::npos) << first;
  const std::string p = Obj(plain);
  EXPECT_NE(first.find(" " + p + "=new Ext.form.field.Text({id:\"" + p + "_id\",name:\"" + p +
                       "\",enableKeyEvents:true,width:121,height:22,x:0,y:0})"),
            std::string::npos) << first;
  EXPECT_EQ(first.find("labelWidth:100"), std::string::npos) << first;
}

TEST_F(EditTest, LaterRendersSendOnlyWhatChanged) {
  auto& e = AddEdit("Edit1");
  Render();
  NextEvent();
  const std::string o = Obj(e);
  e.SetText("x\"y");
  e.SetText("x\"y");  // the same text again: one _sfv_
  e.SetPasswordChar("*");
  e.SetMaxLength(8);
  e.SetCharCase(ecLowerCase);
  e.SetReadOnly(true);
  e.SetFieldLabel("Label");
  e.SetFieldLabelAlign(laRight);  // the client cannot change these after creation: nothing is sent
  e.SetFieldLabelWidth(50);
  e.SelectText();
  EXPECT_EQ(Render(), o + ".inputEl.dom.type=\"password\";" + o + ".setElProp(\"maxLength\",\"8\",2,null,true,\"inputEl\");" +
                          o + ".setFieldStyle(\"textTransform:lowercase\");" + o + ".setReadOnly(true);" + o +
                          ".setFieldLabel(\"Label\");" + o + ".selectText();_sfv_(" + o + ",-1,\"x\\\"y\");");
  NextEvent();
  e.SetPasswordChar(std::string(1, '\0'));  // NUL: a plain field again
  e.SetMaxLength(8);
  e.SetText("");
  EXPECT_EQ(Render(), o + ".inputEl.dom.type=\"text\";_sfv_(" + o + ",-1,\"\");");
}

TEST_F(EditTest, APostedValueTakesItsSequenceAndStateAndIsConfirmed) {
  auto& e = AddEdit("Edit1");
  Render();
  const std::string o = Obj(e);
  std::vector<std::string> changes;
  e.OnChangeValue = [&](TComponent*) { changes.push_back(e.RawText()); };
  // \x02 A \x02 st \x02 abc: sequence 10, state value "st", text "abc".
  EXPECT_EQ(Post(Posted(e, "%02A%02st%02abc") + "&_S_ID=1"), "_rsov_(" + o + ",10);");
  EXPECT_EQ(e.Text(), "abc");
  EXPECT_EQ(e.ValueSequence(), 10);
  EXPECT_EQ(e.StateValueText(), "st");
  // A later server change is tagged with that sequence; the posted text is not echoed back.
  NextEvent();
  e.SetText("server");
  EXPECT_EQ(Render(), "_sfv_(" + o + ",10,\"server\");");
  // A plain value (no header) keeps the sequence; marker characters never reach the text.
  EXPECT_EQ(Post(Posted(e, "a%01b%04c%05") + "&_S_ID=1"), "_rsov_(" + o + ",10);");
  EXPECT_EQ(e.Text(), "abc");
  EXPECT_EQ(changes, (std::vector<std::string>{"abc", "server", "abc"}));
}

TEST_F(EditTest, AMalformedHeaderIsAnErrorAndStillConfirmed) {
  auto& e = AddEdit("Edit1");
  auto& later = AddEdit("Edit2");
  later.SetText("");
  Render();
  const std::string o = Obj(e);
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"%02A", "Invalid Response Format: 2"},       // no second \x02
      {"%02xyz%02%02abc", "Invalid Response Format: 0"},  // not a hexadecimal number
      {"%02%02%02abc", "Invalid Response Format: 0"},     // no number at all
      {"%02B%02st", "Invalid Response Format: 1"},  // no third \x02
  };
  for (const Case& c : cases) {
    NextEvent();
    const std::string fp = Posted(e, c.value) + "&" + Posted(later, "%02%31%02%02later");
    try {
      form->DistributePostedValues(fp);
      ADD_FAILURE() << c.value << " raised nothing";
    } catch (const std::exception& ex) {
      EXPECT_STREQ(ex.what(), c.error) << c.value;
    }
    // _rsov_ is sent all the same; the values after the faulty one are not applied.
    EXPECT_NE(Render().find("_rsov_(" + o + ","), std::string::npos) << c.value;
    EXPECT_EQ(later.Text(), "") << c.value;
    EXPECT_FALSE(e.ApplyingPostedValue());
  }
}

TEST_F(EditTest, PostedValuesReachOnlyFieldsThatAcceptThem) {
  auto& panel = AddContainer<TZelPanel>("Panel1", form);
  auto& nested = AddEdit("Nested", &panel);
  auto& readOnly = AddEdit("ReadOnly");
  readOnly.SetText("kept");
  readOnly.SetReadOnly(true);
  auto& disabled = AddEdit("Disabled");
  disabled.SetText("kept too");
  disabled.SetEnabled(false);
  auto& untouched = AddEdit("Untouched");
  untouched.SetText("mine");
  Render();
  std::vector<std::string> order;
  nested.OnChangeValue = [&](TComponent*) { order.push_back("nested"); };
  readOnly.OnChangeValue = [&](TComponent*) { order.push_back("readOnly"); };
  Post(Posted(nested, "%02%31%02%02n%20%C3%A4") + "&" + Posted(readOnly, "typed") + "&" +
       Posted(disabled, "typed") + "&_S_ID=1");
  EXPECT_EQ(nested.Text(), "n \xC3\xA4");
  EXPECT_EQ(readOnly.Text(), "kept");
  EXPECT_EQ(disabled.Text(), "kept too");
  EXPECT_EQ(untouched.Text(), "mine");
  EXPECT_EQ(order, std::vector<std::string>{"nested"});
  // Only the session parameter: nothing is applied or confirmed.
  EXPECT_EQ(Post("_S_ID=1"), "");
}

TEST_F(EditTest, APostedTextLongerThanMaxLengthIsCutToThatManyCharacters) {
  struct Case {
    int maxLength;
    const char* posted;  // encoded as the client posts it
    const char* text;
  };
  const Case cases[] = {
      {3, "abcdef", "abc"},
      {3, "abc", "abc"},
      {3, "%C3%A4%C3%B6%E2%82%AC%F0%9F%98%80x", "\xC3\xA4\xC3\xB6\xE2\x82\xAC"},  // characters, not bytes
      {1, "%F0%9F%98%80%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {0, "no bound at all", "no bound at all"},
  };
  auto& e = AddEdit("Edit1");
  Render();
  for (const Case& c : cases) {
    e.SetMaxLength(c.maxLength);
    Post(Posted(e, c.posted) + "&_S_ID=1");
    EXPECT_EQ(e.Text(), c.text) << c.posted;
  }
  // Server code may still set a longer text.
  e.SetMaxLength(2);
  e.SetText("longer");
  EXPECT_EQ(e.Text(), "longer");
}

TEST_F(EditTest, TypedValuesAreAppliedAfterPlainOnes) {
  auto& first = AddEdit("First");
  auto& second = AddEdit("Second");
  Render();
  std::vector<std::string> order;
  first.OnChangeValue = [&](TComponent*) { order.push_back("first"); };
  second.OnChangeValue = [&](TComponent*) { order.push_back("second"); };
  // The first field's value carries a type (\x03 ... \x03): it waits for the plain ones.
  Post(Posted(first, "%02%31%02%02%03s%03") + "&" + Posted(second, "%02%31%02%02plain") + "&_S_ID=1");
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(first.RawText(), "s");  // the tag only orders: the stored text keeps no marker
}

// A type tag the client posts is an internal marker: it never stays in the stored text, so server
// code that sends the text back sends a string, never a regular expression.
TEST_F(EditTest, APostedTypeTagNeverReachesTheStoredText) {
  struct Case {
    const char* posted;
    const char* stored;
  };
  const Case cases[] = {
      {"%02%31%02%02%03r%03abc", "rabc"},         // a tag in front of the text
      {"%02%31%02%02%03r%03/a/", "r/a/"},         // ... and a text that reads as a pattern
      {"%02%31%02%02%03s%03", "s"},               // a typed value, applied after the plain ones
      {"%03r%03x", "rx"},                         // no sequence header
      {"%02%31%02%03st%03%02%03d%03", "d"},       // tags in the state value and the text
  };
  for (const Case& c : cases) {
    auto& e = AddEdit(std::string("E") + std::to_string(&c - cases));
    Render();
    Post(Posted(e, c.posted) + "&_S_ID=1");
    EXPECT_EQ(e.RawText(), c.stored) << c.posted;
    EXPECT_EQ(e.StateValueText().find('\x03'), std::string::npos) << c.posted;
    NextEvent();
    e.SetText(e.Text() + "!");
    const std::string seq = std::to_string(e.ValueSequence());
    EXPECT_EQ(Render(), "_sfv_(" + Obj(e) + "," + seq + ",\"" + c.stored + "!\");") << c.posted;
  }
}

TEST_F(EditTest, MaskedTextReadsBackAsTheMaskOptionsSay) {
  struct Case {
    const char* mask;
    const char* text;
    bool unmask, removeWhiteSpace, removeMaskChar;
    const char* expected;
  };
  const Case cases[] = {
      {"99-99", "12-3_", false, false, true, "12-3 "},
      {"99-99", "12-3_", false, true, true, "12-3"},
      {"99-99", "12-3_", false, false, false, "12-3_"},
      {"99-99", "12-3_", true, false, true, "123 "},
      {"(999) a", "(123) x-extra", true, false, true, "123x"},  // beyond the mask: dropped
      {"", "12-3_", true, true, true, "12-3_"},                 // no mask: the text as stored
  };
  for (const Case& c : cases) {
    auto& e = AddEdit("E" + std::to_string(&c - cases));
    e.InputMask().SetMask(c.mask);
    e.InputMask().SetUnmaskText(c.unmask);
    e.InputMask().SetRemoveWhiteSpace(c.removeWhiteSpace);
    e.InputMask().SetRemoveMaskChar(c.removeMaskChar);
    e.SetText(c.text);
    EXPECT_EQ(e.Text(), c.expected) << c.mask << " " << c.text;
    EXPECT_EQ(e.RawText(), c.text);
  }
}

TEST_F(EditTest, AMaskGoesToTheClientAndTheTextThroughTheFieldValue) {
  auto& e = AddEdit("Edit1");
  e.InputMask().SetMask("99-99");
  e.SetText("1234");
  auto& hash = AddEdit("Edit2");
  hash.InputMask().SetMask("aa");
  hash.InputMask().SetMaskChar("#");
  const std::string first = Render();
  EXPECT_NE(first.find("zelInpMaskObj:{mask:\"99-99\"}"), std::string::npos) << first;
  EXPECT_NE(first.find("zelInpMaskObj:{mask:\"aa\",placeholder:\"#\"}"), std::string::npos) << first;
  EXPECT_NE(first.find("_sfv_(" + Obj(e) + ",-1,\"1234\");"), std::string::npos) << first;
  EXPECT_EQ(first.find("value:"), std::string::npos) << first;
}

TEST_F(EditTest, CharacterCaseAppliesToServerAndPostedText) {
  auto& e = AddEdit("Edit1");
  e.SetCharCase(ecUpperCase);
  e.SetText("abc");
  EXPECT_EQ(e.Text(), "ABC");
  Render();
  Post(Posted(e, "%02%31%02%02typed") + "&_S_ID=1");
  EXPECT_EQ(e.Text(), "TYPED");
  e.SetCharCase(ecLowerCase);
  e.SetText("MiXed");
  EXPECT_EQ(e.Text(), "mixed");
}

TEST_F(EditTest, SetValueTakesTheStringFormOfAnyValue) {
  auto& e = AddEdit("Edit1");
  const std::pair<TJSValue, const char*> cases[] = {
      {TJSValue("text"), "text"}, {TJSValue(42), "42"}, {TJSValue(1.5), "1.5"},
      {TJSValue(true), "True"},   {TJSValue(nullptr), ""}, {TJSValue(""), ""},
  };
  for (const auto& [value, text] : cases) {
    e.SetText("before");
    e.SetValue(value);
    EXPECT_EQ(e.Text(), text);
    EXPECT_EQ(e.GetValue().AsString(), text);
  }
}

TEST_F(EditTest, FieldEventsAndTheKeyFilter) {
  auto& e = AddEdit("Edit1");
  e.SetCharEOL("\r");
  std::vector<std::string> log;
  e.OnKeyPress = [&](TComponent*, std::string& key) { log.push_back("press " + key); };
  e.OnKeyDown = [&](TComponent*, uint16_t& key, TShiftState shift) {
    log.push_back("down " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : "") +
                  (shift.Contains(ssShift) ? " shift" : ""));
  };
  e.OnChangeValue = [&](TComponent*) { log.push_back("value"); };
  const std::string first = Render();
  // Only Enter reaches the server as a key press; key down is not filtered.
  EXPECT_NE(first.find("(function(P0,P1){if(P1.getCharCode()!=0x000D)return;return Ext.Ajax.request("), std::string::npos)
      << first;
  EXPECT_NE(first.find("&Evt=keypress&this=\"+encodeURIComponent(P0.nm)+\"&char=\"+encodeURIComponent(_gkp_(P0, P1))"),
            std::string::npos) << first;
  EXPECT_NE(first.find("&Evt=keydown&this=\"+encodeURIComponent(P0.nm)+\"&key=\"+encodeURIComponent(_gkc_(P0, P1))+\"&ss="),
            std::string::npos) << first;
  EXPECT_EQ(first.find("Evt=keydown\"+\"if(P1"), std::string::npos) << first;

  auto fire = [&](const std::string& event, std::vector<std::string> params) {
    NextEvent(std::move(params));
    e.JSComponent()->FHandleEventIntercept(e.JSComponent(), event);
  };
  fire("keypress", {"char=\r"});
  fire("keydown", {"key=65", "ss=5"});
  fire("keydown", {"key=x", "ss=0"});
  EXPECT_EQ(log, (std::vector<std::string>{"press \r", "down 65 ctrl shift", "down 0"}));
  EXPECT_EQ(e.LastKeyCode(), 0);

  // OnChange follows the client's change event; assigning it later adds the listener, clearing
  // it removes the listener.
  NextEvent();
  int changes = 0;
  e.SetOnChange([&](TComponent*) { ++changes; });
  const std::string added = Render();
  EXPECT_NE(added.find("&Evt=change&This=\"+encodeURIComponent(P0.nm)+\"&newValue=\"+encodeURIComponent(P1)+\"&oldValue="),
            std::string::npos) << added;
  EXPECT_NE(added.find(Obj(e) + ".on(\"change\","), std::string::npos) << added;
  fire("change", {"newValue=x", "oldValue="});
  EXPECT_EQ(changes, 1);
  NextEvent();
  e.SetOnChange(nullptr);
  EXPECT_NE(Render().find(Obj(e) + ".un(\"change\","), std::string::npos);
}

}  // namespace
}  // namespace zel
