// Edits of a stored form driven through the test kit as a browser drives them: typed text is
// spread over the fields before the handler runs, values the handler sets reach the next answer,
// and the kit keeps posting what the page shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/zelButton.h"
#include "controls/zelEdit.h"
#include "controls/zelStandardControls.h"
#include "forms/zelGUITestKit.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "tests/jsmodel/NodeCheck.h"

void ZelRegisterDescriptions_forms_fields_test();

namespace zel {
namespace {

// Save reads what the user typed (Name, Secret) and answers in the read-only Echo.
class TEditKitForm : public TZelForm {
 public:
  explicit TEditKitForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TEditKitForm>("TEditKitForm", TZelForm::StaticClassInfo())
                                       .Method("SaveClick", &TEditKitForm::SaveClick)
                                       .Method("NameKeyPress", &TEditKitForm::NameKeyPress)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void SaveClick(TComponent*) {
    auto& name = *dynamic_cast<TZelEdit*>(FindComponent("Name"));
    auto& echo = *dynamic_cast<TZelEdit*>(FindComponent("Echo"));
    auto& secret = *dynamic_cast<TZelEdit*>(FindComponent("Secret"));
    Seen.push_back(name.Text() + "/" + secret.Text() + "/" + echo.Text());
    echo.SetText("Hello " + name.Text());
    if (!NextName.empty()) name.SetText(NextName);
  }
  // Enter in Name (the only key the page sends, CharEOL): the name is taken and the field emptied.
  void NameKeyPress(TComponent*, std::string& key) {
    auto& name = *dynamic_cast<TZelEdit*>(FindComponent("Name"));
    Seen.push_back("key " + std::to_string(key.empty() ? 0 : key[0]) + " " + name.Text());
    name.SetText("");
    name.SelectText();
  }
  std::vector<std::string> Seen;
  std::string NextName;
};

class FieldsKitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterStandardControls();
    RegisterClass<TEditKitForm>();
    ZelRegisterDescriptions_forms_fields_test();
  }
  static std::string Obj(TZelControl& c) { return RemoveNameDelimiters(c.JSComponent()->FJSName); }
};

TEST_F(FieldsKitTest, TypedTextReachesTheHandlerAndServerValuesTheNextAnswer) {
  TZelTestSession s("TEditKitForm");
  auto& form = dynamic_cast<TEditKitForm&>(*s.MainForm());
  auto& name = s.Find<TZelEdit>("EditKitForm.Name");
  auto& echo = s.Find<TZelEdit>("EditKitForm.Echo");
  auto& secret = s.Find<TZelEdit>("EditKitForm.Secret");
  const std::string& page = s.LastScript();
  EXPECT_NE(page.find("readOnly:true"), std::string::npos) << page;
  EXPECT_NE(page.find("inputType:\"password\""), std::string::npos) << page;
  EXPECT_NE(page.find("emptyText:\"password\""), std::string::npos) << page;
  EXPECT_NE(page.find("fieldLabel:\"Name\""), std::string::npos) << page;

  s.SetField("EditKitForm", "Name", "ada");
  s.SetField("EditKitForm", "Secret", "s3cret&more");
  s.SetField("EditKitForm", "Echo", "ignored");  // read-only: the server keeps its text
  std::string script = s.Fire("Save", "click");
  test::ExpectValidJS(script);
  EXPECT_EQ(form.Seen, std::vector<std::string>{"ADA/s3cret&more/"});
  EXPECT_NE(script.find("_rsov_(" + Obj(name) + ",1);"), std::string::npos) << script;
  EXPECT_NE(script.find("_sfv_(" + Obj(echo) + ",-1,\"Hello ADA\");"), std::string::npos) << script;
  EXPECT_EQ(script.find("_sfv_(" + Obj(name)), std::string::npos) << script;  // no echo of typed text

  // Nothing typed since: the page shows what it showed, and the server's texts stay.
  form.NextName = "grace";
  script = s.Fire("Save", "click");
  EXPECT_NE(script.find("_sfv_(" + Obj(name) + ",1,\"GRACE\");"), std::string::npos) << script;
  s.Fire("Save", "click");  // the page now shows the server's "GRACE", and posts it
  EXPECT_EQ(form.Seen, (std::vector<std::string>{"ADA/s3cret&more/", "ADA/s3cret&more/Hello ADA",
                                                  "GRACE/s3cret&more/Hello ADA"}));
  EXPECT_EQ(secret.Text(), "s3cret&more");
  EXPECT_EQ(echo.Text(), "Hello GRACE");
}

TEST_F(FieldsKitTest, AKeyPressHandlerFromTheDescriptionReadsAndClearsTheField) {
  TZelTestSession s("TEditKitForm");
  auto& form = dynamic_cast<TEditKitForm&>(*s.MainForm());
  auto& name = s.Find<TZelEdit>("EditKitForm.Name");
  EXPECT_NE(s.LastScript().find("(function(P0,P1){if(P1.getCharCode()!=0x000D)return;"), std::string::npos)
      << s.LastScript();
  s.SetField("EditKitForm", "Name", "linus");
  const std::string script = s.Fire(name, "keypress", {"char=\r"});
  test::ExpectValidJS(script);
  EXPECT_EQ(form.Seen, std::vector<std::string>{"key 13 LINUS"});
  EXPECT_NE(script.find(Obj(name) + ".selectText();_sfv_(" + Obj(name) + ",1,\"\");"), std::string::npos) << script;
  // The masked password field reads back without the mask's fill characters.
  s.SetField("EditKitForm", "Secret", "ab c_______");
  s.Fire("Save", "click");
  EXPECT_EQ(s.Find<TZelEdit>("EditKitForm.Secret").Text(), "abc");
}

}  // namespace
}  // namespace zel
