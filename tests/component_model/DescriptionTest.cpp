// A form read from a stored description: its controls are web instances created by class name,
// their events bound to the methods the form class publishes, rendered like hand-built ones.
#include <gtest/gtest.h>

#include <string>

#include "components/zelGUIRenderRoot.h"
#include "platform/components/ClassBuilder.h"
#include "platform/components/Reader.h"
#include "tests/component_model/ComponentModelFixture.h"

namespace zel {
namespace {

// Loads a form from text, renders it, then plays browser events back into it. The form's class
// info publishes two handlers by name, and that is where a description's event lines find them.
// Both handlers append to one log, so a single string shows which ran, in what order and with
// which arguments. The fixture has to register the control classes before a load. A second test
// names a handler the form does not publish and expects the load to fail.
class TOrderForm : public TZelRenderRoot {
 public:
  explicit TOrderForm(TComponent* owner) : TZelRenderRoot(owner) {}
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TOrderForm>("TOrderForm", TZelRenderRoot::StaticClassInfo())
                                       .Method("SaveClick", &TOrderForm::SaveClick)
                                       .Method("ListMouseDown", &TOrderForm::ListMouseDown)
                                       .Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  void SaveClick(TComponent* Sender) { Log += "save:" + Sender->Name() + ";"; }
  void ListMouseDown(TComponent*, TMouseButton Button, TShiftState, int X, int Y) {
    Log += "down:" + std::to_string(Button) + ":" + std::to_string(X) + ":" + std::to_string(Y) + ";";
  }
  std::string Log;
};

constexpr const char* kDescription = R"(object OrderForm: TOrderForm
  Width = 400
  Height = 300
  object Panel: TZelCustomContainerPanel
    Align = alClient
    object List: TZelControl
      Align = alClient
      BorderStyle = ubsSingle
      OnMouseDown = ListMouseDown
    end
    object Save: TZelControl
      Height = 24
      Align = alBottom
      Hint = 'Saves the order'
      ShowHint = True
      OnClick = SaveClick
      LayoutConfig.Margin = '2 4'
    end
  end
end
)";

class DescriptionTest : public ::testing::Test {
 protected:
  DescriptionTest() : scope(&session) {
    session.FParams = {"SCRIPT_NAME=/app"};
    // The reader creates controls from class names, so the classes used in the descriptions must
    // be registered before loading. TOrderForm is not registered here: the tests create the form
    // themselves and only fill it.
    RegisterClass<TZelControl>();
    RegisterClass<TZelCustomContainerPanel>();
  }
  // Declared before the scope, so the session is built before the scope receives its address and
  // is destroyed after it.
  TExtThread session;
  TSessionScope scope;
};

TEST_F(DescriptionTest, ControlsReadFromADescriptionRenderAndCallThePublishedMethods) {
  TComponent owner;
  auto& form = NewComponent<TOrderForm>(owner);
  LoadFromDescription(form, kDescription);
  auto* panel = dynamic_cast<TZelCustomContainerPanel*>(form.FindComponent("Panel"));
  auto* list = dynamic_cast<TZelControl*>(form.FindComponent("List"));
  auto* save = dynamic_cast<TZelControl*>(form.FindComponent("Save"));
  ASSERT_TRUE(panel && list && save);
  EXPECT_TRUE(save->IsWeb());
  EXPECT_EQ(save->Parent(), panel);
  EXPECT_EQ(save->LayoutConfig().Margin(), "2 4");

  RenderForm(form);
  const std::string text = session.CleanResponse();
  test::ExpectValidJS(text);
  // Save docks at the bottom of the 400x300 form with its own height of 24: its top is 300 - 24 =
  // 276 and its width is the full 400.
  EXPECT_EQ((TZelBounds{save->Left(), save->Top(), save->Width(), save->Height()}), (TZelBounds{0, 276, 400, 24}));
  EXPECT_NE(text.find("_cdo_(\"Save\","), std::string::npos) << text;
  EXPECT_NE(text.find("margin:\"2 4\""), std::string::npos) << text;
  EXPECT_NE(text.find("Evt=mousedown&This="), std::string::npos) << text;
  EXPECT_NE(text.find("setElProp(\"title\",\"Saves the order\",2);"), std::string::npos) << text;

  session.Response.Clear();
  session.FIsAjax = true;
  // The mouse handler's arguments come from these parameters: B=0, X=5 and Y=6 appear in the log
  // as "down:0:5:6;".
  session.FParams = {"SCRIPT_NAME=/app", "X=5", "Y=6", "B=0"};
  save->JSComponent()->FHandleEventIntercept(save->JSComponent(), "click");
  list->JSComponent()->FHandleEventIntercept(list->JSComponent(), "mousedown");
  EXPECT_EQ(form.Log, "save:Save;down:0:5:6;");
}

TEST_F(DescriptionTest, AnEventNamingAnUnpublishedMethodIsAnErrorWithItsLine) {
  TComponent owner;
  auto& form = NewComponent<TOrderForm>(owner);
  // OnClick stands on the third line of this text, which is why the message is searched for a 3.
  const std::string text = "object F: TOrderForm\n  object B: TZelControl\n    OnClick = Missing\n  end\nend\n";
  try {
    LoadFromDescription(form, text);
    FAIL() << "an unbound event was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("3"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zel
