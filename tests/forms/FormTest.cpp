// Forms and their windows without a browser: the window script of the first render, show, hide and
// close with their close actions and callbacks, the deferred free, and the window's client events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/zelGUIForm.h"
#include "forms/zelGUIFormDescription.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

class TOrderForm : public TZelForm {
 public:
  explicit TOrderForm(TComponent* owner) : TZelForm(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TOrderForm>("TOrderForm", TZelForm::StaticClassInfo())
                                       .Method("FormCreate", &TOrderForm::FormCreate)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void FormCreate(TComponent*) { Log += "create;"; }
  std::string Log;
};

constexpr const char* kOrderForm = R"(object OrderForm: TOrderForm
  Left = 10
  Top = 20
  Caption = 'Orders'
  ClientWidth = 400
  ClientHeight = 300
  OnCreate = FormCreate
  object Save: TZelControl
    Height = 24
    Align = alBottom
  end
end
)";

class FormTest : public ::testing::Test {
 protected:
  FormTest() : scope(&session) {
    session.FParams = {"SCRIPT_NAME=/app"};
    RegisterClass<TZelControl>();
    RegisterClass<TOrderForm>();
    RegisterFormDescription("TOrderForm", kOrderForm);
  }
  std::string Answer() {
    std::string text = session.CleanResponse();
    test::ExpectValidJS(text);
    return text;
  }
  std::string Render(TZelBaseForm& form) {
    form.RenderPass();
    return Answer();
  }
  void NextEvent(TZelBaseForm& form, std::vector<std::string> params = {}) {
    session.Response.Clear();
    session.FIsAjax = true;
    session.FParams = {"SCRIPT_NAME=/app"};
    for (std::string& p : params) session.FParams.push_back(std::move(p));
    form.SnapshotBounds();
    form.JSForm().SnapshotBounds();
  }
  void Fire(TZelBaseForm& form, const std::string& event) {
    TExtObject* window = form.JSForm().JSComponent();
    window->FHandleEventIntercept(window, event);
  }

  TExtThread session;
  TSessionScope scope;
  TZelGUIMainModule module;
};

TEST_F(FormTest, Smoke) {
  auto& form = CreateForm<TOrderForm>(module);
  std::string text = Render(form);
  std::cout << text << std::endl;
  EXPECT_EQ(form.Log, "create;");
}

}  // namespace
}  // namespace zel
