#include "jsmodel/Ext.h"

#include <gtest/gtest.h>

#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtThread.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

class ExtWrappersTest : public ::testing::Test {
 protected:
  ExtWrappersTest() : scope(&session) {}

  std::string Answer() {
    std::string text = session.CleanResponse();
    test::ExpectValidJS(text);
    return text;
  }
  void NextRequest() { session.Response.Clear(); }

  template <class T>
  T* Declare(std::string_view extClass) {
    auto* obj = new T();  // the session's registry keeps it
    obj->JSCreate(extClass);
    return obj;
  }

  TExtThread session;
  TSessionScope scope;
};

TEST_F(ExtWrappersTest, DeclarationsTakeNamesForTheirLists) {
  Declare<TExtComponent>("Ext.Button");
  EXPECT_EQ(session.Sequence, 4u);  // the object and three lists
  auto* container = Declare<TExtContainer>("Ext.panel.Panel");
  EXPECT_EQ(session.Sequence, 12u);  // eight more
  EXPECT_EQ(container->FItems->Attribute, "items");
  EXPECT_EQ(container->FLayoutObject->FJSName, container->FJSName + ".layout");
  EXPECT_TRUE(container->FAllowDomMove);
  EXPECT_TRUE(container->FAutoDestroy);
  EXPECT_EQ(container->FLabelSeparator, ":");
  auto* plain = new TExtContainer();
  plain->Create();
  EXPECT_EQ(plain->EffectiveClassName(), "Ext.container.Container");
  EXPECT_EQ(Answer(),
            " O0=new Ext.Button({});O0.nm=\"O0\"; O4=new Ext.panel.Panel({});O4.nm=\"O4\";"
            " OC=new Ext.container.Container({});OC.nm=\"OC\";");
}

TEST_F(ExtWrappersTest, PropertySettersWhileDeclared) {
  auto* button = Declare<TExtComponent>("Ext.Button");
  button->SetCls("big");
  button->SetAllowDomMove(false);
  button->SetXtype(xtTBButton);
  button->SetRegion(rgNorth);
  button->SetWidth(100);
  button->SetDisabled(true);
  button->SetHtmlObject(button->JSObject("a:1"));
  button->SetX(5);
  button->SetMinWidth(3);
  auto* panel = Declare<TExtContainer>("Ext.Panel");
  panel->SetLayout(lyHbox);
  panel->SetDefaultType(xtTextField);
  panel->SetColumnWidth(0.5);
  panel->SetActiveItemNumber(1);
  panel->SetDefaultsFunction(panel->JSFunction("return {};"));
  EXPECT_EQ(Answer(),
            " O0=new Ext.Button({cls:\"big\",allowDomMove:false,xtype:\"tbbutton\",region:\"north\",width:100,"
            "disabled:true,html:{a:1},x:5,minWidth:3});O0.nm=\"O0\";"
            " O4=new Ext.Panel({layout:\"hbox\",defaultType:\"textfield\",columnWidth:0.5,activeItem:1,"
            "defaults:function(){return {};}});O4.nm=\"O4\";");
  EXPECT_EQ(button->FCls, "big");
  EXPECT_EQ(button->FXtype, xtTBButton);
}

TEST_F(ExtWrappersTest, LaterRequestsCallOrFail) {
  auto* button = Declare<TExtComponent>("Ext.Button");
  NextRequest();
  EXPECT_THROW(button->SetCls("big"), EExtBridgeError);
  button->SetWidth(100);
  button->SetHeight(20);
  button->SetDisabled(false);
  button->SetAutoScroll(true);
  button->SetDisabled_(true);
  button->SetHidden_(false);
  EXPECT_EQ(Answer(),
            "O0.setWidth(100);O0.setHeight(20);O0.setDisabled(false);O0.setAutoScroll(true);"
            "O0.disabled=true;O0.hidden=false;");
  EXPECT_EQ(button->FWidth, 100);
}

TEST_F(ExtWrappersTest, MethodsEmitMemberCallsAndReturnTheMirror) {
  auto* panel = Declare<TExtContainer>("Ext.Panel");
  auto* child = Declare<TExtComponent>("Ext.Button");
  NextRequest();
  EXPECT_EQ(panel->Hide(), panel);
  panel->SetSize({10, 20});
  panel->SetPosition({1, 2});
  panel->Add({child});
  panel->Insert({0, child});
  panel->Remove({child, true});
  panel->DoLayout();
  panel->ObservableCapture({panel, panel->JSFunction("e", "return false;")});
  panel->On({"show", panel->JSFunction("a;")});
  panel->RelayEvents({panel->FItems, "add"});
  panel->FIsMobile = true;
  panel->SetPosition({3, 4});
  EXPECT_EQ(Answer(),
            "O0.hide();O0.setSize(10,20);O0.setPosition(1,2);O0.add(O8);O0.insert(0,O8);O0.remove(O8,true);"
            "O0.doLayout();O0.Observable.capture(O0,function(e){return false;});O0.on(\"show\",function(){a;});"
            "O0.relayEvents(O5,\"add\");O0.setLeft(3);O0.setTop(4);");
  panel->FIsMobile = false;
}

TEST_F(ExtWrappersTest, MobileMirrorsUseLeftAndTop) {
  auto* obj = new TExtComponent();
  obj->FIsMobile = true;
  obj->JSCreate("Ext.Component");
  obj->SetX(1);
  obj->SetY(2);
  EXPECT_EQ(Answer(), " O0=new Ext.Component({left:1,top:2});O0.nm=\"O0\";");
}

TEST_F(ExtWrappersTest, ObjectValuesLeaveTheRegistry) {
  auto* panel = Declare<TExtContainer>("Ext.Panel");
  auto* owner = Declare<TExtContainer>("Ext.Panel");
  NextRequest();
  panel->SetOwnerCt(owner);
  EXPECT_TRUE(session.ExistsReference("O8"));
  EXPECT_EQ(session.FindObject("O8"), nullptr);  // name known, no longer freed by the session
  EXPECT_EQ(Answer(), "O0.ownerCt=O8;");
  delete owner;
}

TEST_F(ExtWrappersTest, DestroyOnTheClientCallsDestroy) {
  auto* button = Declare<TExtComponent>("Ext.Button");
  NextRequest();
  button->Free(true);
  EXPECT_EQ(Answer(), "O0.destroy();");
}

}  // namespace
}  // namespace zel
