/*
 * Drives the C++ mirrors of Ext components and compares the JavaScript they leave in the session's
 * response with the expected text. Declaring a mirror opens a config literal in the response;
 * setters called while it is open add entries there, and once the response is cleared the same
 * mirror emits member calls or assignments, or throws. The fixture supplies one session, made
 * current by a scope, whose Sequence counter hands out the hexadecimal names seen in the expected
 * strings. The results therefore depend on the order of declarations: an extra named object would
 * shift the later names.
 */
#include "jsmodel/Ext.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtThread.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// The session is declared before the scope, so it exists when the scope is built on its address,
// and the scope ends first on destruction. Swapping the two members would leave the scope with a
// session that is not built yet or already gone.
class ExtWrappersTest : public ::testing::Test {
 protected:
  ExtWrappersTest() : scope(&session) {}

  // Reads the response without emptying it, so a test that wants just the text of its next step
  // calls NextRequest first. The syntax check covers the whole text, including parts a test does
  // not compare.
  std::string Answer() {
    std::string text = session.CleanResponse();
    test::ExpectValidJS(text);
    return text;
  }
  // Dropping the text also drops the open config literals, which makes setters treat the mirrors
  // as already sent. The mirrors and Sequence stay as they are, so names go on counting.
  void NextRequest() { session.Response.Clear(); }

  // The Ext class passed in is independent of T, so one C++ type can stand for several client
  // classes, as TExtContainer does for both Ext.Panel and Ext.window.Window.
  template <class T>
  T* Declare(std::string_view extClass) {
    auto* obj = new T();  // the session's registry keeps it
    obj->JSCreate(extClass);
    return obj;
  }

  TExtThread session;
  TSessionScope scope;
};

// Names are reserved in blocks: a component takes 1 for itself and 3 for its lists, a container 1
// and 7. The counter is checked in decimal while names are hexadecimal, so the third object, made
// when the counter stands at 12, is OC.
TEST_F(ExtWrappersTest, DeclarationsTakeNamesForTheirLists) {
  Declare<TExtComponent>("Ext.Button");
  EXPECT_EQ(session.Sequence, 4u);  // the object and three lists
  auto* container = Declare<TExtContainer>("Ext.panel.Panel");
  EXPECT_EQ(session.Sequence, 12u);  // eight more
  EXPECT_EQ(container->FItems->Attribute, "items");
  // The layout object's name is a path below its owner, so on the client it reads the owner's
  // property and needs no number from the sequence.
  EXPECT_EQ(container->FLayoutObject->FJSName, container->FJSName + ".layout");
  EXPECT_TRUE(container->FAllowDomMove);
  EXPECT_TRUE(container->FAutoDestroy);
  EXPECT_EQ(container->FLabelSeparator, ":");
  auto* plain = new TExtContainer();
  // Create is given no class name, so the declaration uses the type's own Ext class.
  plain->Create();
  EXPECT_EQ(plain->EffectiveClassName(), "Ext.container.Container");
  EXPECT_EQ(Answer(),
            " O0=new Ext.Button({});O0.nm=\"O0\"; O4=new Ext.panel.Panel({});O4.nm=\"O4\";"
            " OC=new Ext.container.Container({});OC.nm=\"OC\";");
}

// The default sub-objects and lists exist from the first use on, with the names they would have
// had if made with the declaration, and cost nothing while unused.
TEST_F(ExtWrappersTest, DefaultSubObjectsAreMadeOnFirstUse) {
  auto* window = Declare<TExtContainer>("Ext.window.Window");  // O0, lists O1 to O7
  // Made is asked instead of reaching through the member with ->, because that would create the
  // default and spoil the check.
  EXPECT_FALSE(window->FItems.Made());
  EXPECT_FALSE(window->FOwnerCt.Made());
  EXPECT_FALSE(window->FListeners.Made());
  auto* other = Declare<TExtComponent>("Ext.Button");  // O8, lists O9 to OB
  ASSERT_EQ(session.Sequence, 12u);

  // Used in a later (Ajax) request: the reserved name, no new one.
  NextRequest();
  session.FIsAjax = true;
  auto* button = new TExtComponent();
  // Declares the button and adds it to the list in one step. The list belongs to the window, so
  // the client call is O0.add(OC) and not a call on O5.
  button->JSAddTo("Ext.button.Button", window->FItems);  // OC, lists OD to OF
  EXPECT_TRUE(window->FItems.Made());
  // The component part of a container reserves O1 to O3 and the container part O4 to O7, which
  // puts FBubbleEvents at 4, FItems at 5 and FItemsArray at 6. Changing the order in which lists
  // reserve names changes these numbers.
  EXPECT_EQ(window->FItems->FJSName, TExtThread::NameOf(5));
  EXPECT_EQ(window->FItems->Owner, window);
  EXPECT_EQ(window->FItems->Objects(0), button);
  EXPECT_EQ(window->FItemsArray->FJSName, TExtThread::NameOf(6));
  EXPECT_EQ(window->FBubbleEvents->FJSName, TExtThread::NameOf(4));  // the container's own
  EXPECT_EQ(other->FStateEvents->FJSName, TExtThread::NameOf(11));
  // 12 plus 4 for the new button; the lists made in between used numbers reserved earlier.
  EXPECT_EQ(session.Sequence, 16u);
  EXPECT_FALSE(window->FItems_.Made());

  // Sub-objects take their owner's name; an Ext wrapper as sub-object is a bare mirror.
  EXPECT_EQ(window->FOwnerCt->FJSName, window->FJSName + ".ownerCt");
  EXPECT_FALSE(window->FOwnerCt->FItems.Made());
  EXPECT_EQ(window->FOwnerCt->FItems.Get(), nullptr);  // never armed: no lists of its own
  EXPECT_EQ(Answer(), " OC=new Ext.button.Button({});OC.nm=\"OC\";O0.add(OC);");

  // An assigned value replaces the default without making it.
  NextRequest();
  auto* panel = Declare<TExtContainer>("Ext.Panel");  // O10, lists O11 to O17
  auto* listeners = new TExtObject();
  listeners->Create();  // O18
  panel->SetListeners(listeners);
  EXPECT_EQ(panel->FListeners.Get(), listeners);
  // The counter stood at 16; the panel took 8 and the plain listeners object, which has no lists
  // to reserve for, took 1.
  EXPECT_EQ(session.Sequence, 25u);
  delete listeners;  // out of the registry: the caller frees it
}

// A default sub-object first used where no session is served belongs to its owner's session.
TEST(ExtDefaultsTest, MadeOutsideTheSessionScope) {
  TExtThread session;
  TExtContainer* window = nullptr;
  {
    TSessionScope scope(&session);
    window = new TExtContainer();
    window->JSCreate("Ext.window.Window");
  }
  // Guards the premise of the test: with a session still current, the checks below could pass by
  // using that one instead of the owner's.
  ASSERT_EQ(CurrentSession(), nullptr);
  EXPECT_EQ(window->FLayoutObject->FJSName, window->FJSName + ".layout");
  EXPECT_EQ(window->FItems->FJSName, TExtThread::NameOf(5));
  // Still the 8 names taken by JSCreate: the list made late used its reserved number and drew
  // nothing from the counter.
  EXPECT_EQ(session.Sequence, 8u);
}

// Entries come out in the order of the setter calls, so moving a call also moves its key in the
// expected text. Enum values are written as the client's strings, for example xtTBButton as
// "tbbutton" and rgNorth as "north".
TEST_F(ExtWrappersTest, PropertySettersWhileDeclared) {
  auto* button = Declare<TExtComponent>("Ext.Button");
  button->SetCls("big");
  button->SetAllowDomMove(false);
  button->SetXtype(xtTBButton);
  button->SetRegion(rgNorth);
  button->SetWidth(100);
  button->SetDisabled(true);
  // The value object is written in place as html:{a:1} and gets no name of its own, which is why
  // the panel declared after it is O4 and not O5.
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

// Once the declaration is gone, a setter has one of three outcomes. SetCls throws, because its
// config form has nowhere to write; SetWidth turns into the client call setWidth; the forms ending
// in an underscore assign the property directly and bypass a client method such as setDisabled.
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
  // The C++ field follows the call too, so the width can be read back on the server.
  EXPECT_EQ(button->FWidth, 100);
}

TEST_F(ExtWrappersTest, MethodsEmitMemberCallsAndReturnTheMirror) {
  auto* panel = Declare<TExtContainer>("Ext.Panel");
  auto* child = Declare<TExtComponent>("Ext.Button");
  NextRequest();
  // The return value is the mirror and not the client's result: the call just writes script text,
  // so what hide returns is unknown here.
  EXPECT_EQ(panel->Hide(), panel);
  panel->SetSize({10, 20});
  panel->SetPosition({1, 2});
  panel->Add({child});
  panel->Insert({0, child});
  panel->Remove({child, true});
  panel->DoLayout();
  panel->ObservableCapture({panel, panel->JSFunction("e", "return false;")});
  panel->On({"show", panel->JSFunction("a;")});
  // This first use makes the list under its reserved name, hence O5 in the call, and writes no
  // declaration for it.
  panel->RelayEvents({panel->FItems, "add"});
  panel->FIsMobile = true;
  // With FIsMobile set the same method splits into setLeft(3) and setTop(4), where the earlier
  // call gave setPosition(1,2).
  panel->SetPosition({3, 4});
  EXPECT_EQ(Answer(),
            "O0.hide();O0.setSize(10,20);O0.setPosition(1,2);O0.add(O8);O0.insert(0,O8);O0.remove(O8,true);"
            "O0.doLayout();O0.Observable.capture(O0,function(e){return false;});O0.on(\"show\",function(){a;});"
            "O0.relayEvents(O5,\"add\");O0.setLeft(3);O0.setTop(4);");
  panel->FIsMobile = false;
}

// The flag selects the keys: SetX and SetY write left and top here, but x and y for a mirror
// without it.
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
  // Using a mirror as a property value hands its ownership to the test, hence the delete at the
  // end. Without that the object would leak; were it still registered, the session would free it a
  // second time.
  panel->SetOwnerCt(owner);
  EXPECT_TRUE(session.ExistsReference("O8"));
  EXPECT_EQ(session.FindObject("O8"), nullptr);  // name known, no longer freed by the session
  EXPECT_EQ(Answer(), "O0.ownerCt=O8;");
  delete owner;
}

// Every config-form property of the three component classes, with the key the client reads.
TEST_F(ExtWrappersTest, EveryConfigPropertyWritesItsKey) {
  auto* c = Declare<TExtContainer>("Ext.Panel");
  // obj and arr build a new value on each call, so no two rows share one that its formatter may
  // free after writing it.
  auto obj = [&] { return c->JSObject("k:1"); };
  auto arr = [&] { return c->JSArray("1"); };
  struct Row {
    std::function<void()> set;
    std::string entry;
  };
  // Some keys occur more than once because several setters write them: layout comes from
  // SetLayout, SetLayoutObject and SetLayoutString, and bubbleEvents is written once through a
  // qualified base class call and once through the container. Entries are appended and not merged,
  // so the expected text repeats such keys.
  const std::vector<Row> rows = {
      {[&] { c->SetListeners(obj()); }, "listeners:{k:1}"},
      {[&] { c->SetAllowDomMove(false); }, "allowDomMove:false"},
      {[&] { c->SetApplyTo("a"); }, "applyTo:\"a\""},
      {[&] { c->SetAutoEl("div"); }, "autoEl:\"div\""},
      {[&] { c->SetAutoShow(true); }, "autoShow:true"},
      {[&] { c->TExtAbstractComponent::SetBubbleEvents(arr()); }, "bubbleEvents:[1]"},
      {[&] { c->SetClearCls("c"); }, "clearCls:\"c\""},
      {[&] { c->SetCls("c"); }, "cls:\"c\""},
      {[&] { c->SetContentEl("e"); }, "contentEl:\"e\""},
      {[&] { c->SetCtCls("c"); }, "ctCls:\"c\""},
      {[&] { c->SetData(obj()); }, "data:{k:1}"},
      {[&] { c->SetDisabled(true); }, "disabled:true"},
      {[&] { c->SetDisabledClass("d"); }, "disabledClass:\"d\""},
      {[&] { c->SetFieldLabel("L"); }, "fieldLabel:\"L\""},
      {[&] { c->SetHidden(true); }, "hidden:true"},
      {[&] { c->SetHideLabel(true); }, "hideLabel:true"},
      {[&] { c->SetHideMode("offsets"); }, "hideMode:\"offsets\""},
      {[&] { c->SetHideParent(true); }, "hideParent:true"},
      {[&] { c->SetHtml("<b>"); }, "html:\"\\x3Cb\\x3E\""},
      {[&] { c->SetHtmlObject(obj()); }, "html:{k:1}"},
      {[&] { c->SetId("i"); }, "id:\"i\""},
      {[&] { c->SetItemCls("c"); }, "itemCls:\"c\""},
      {[&] { c->SetItemId("i"); }, "itemId:\"i\""},
      {[&] { c->SetLabelSeparator("="); }, "labelSeparator:\"=\""},
      {[&] { c->SetLabelStyle("s"); }, "labelStyle:\"s\""},
      {[&] { c->SetOverCls("o"); }, "overCls:\"o\""},
      {[&] { c->SetPlugins(obj()); }, "plugins:{k:1}"},
      {[&] { c->SetPluginsArray(arr()); }, "plugins:[1]"},
      {[&] { c->SetPtype("p"); }, "ptype:\"p\""},
      {[&] { c->SetRef("r"); }, "ref:\"r\""},
      {[&] { c->SetRenderTo("body"); }, "renderTo:\"body\""},
      {[&] { c->SetStateEvents(arr()); }, "stateEvents:[1]"},
      {[&] { c->SetStateId("s"); }, "stateId:\"s\""},
      {[&] { c->SetStateful(true); }, "stateful:true"},
      {[&] { c->SetStyle("color:red"); }, "style:\"color:red\""},
      {[&] { c->SetTpl("t"); }, "tpl:\"t\""},
      {[&] { c->SetTplWriteMode("w"); }, "tplWriteMode:\"w\""},
      {[&] { c->SetXtype(xtPieChart); }, "xtype:\"piechart\""},
      {[&] { c->SetEl(obj()); }, "el:{k:1}"},
      {[&] { c->SetSplit(true); }, "split:true"},
      {[&] { c->SetCollapseMode("mini"); }, "collapseMode:\"mini\""},
      {[&] { c->SetMinWidth(1); }, "minWidth:1"},
      {[&] { c->SetMaxWidth(2); }, "maxWidth:2"},
      {[&] { c->SetMinSize(3); }, "minSize:3"},
      {[&] { c->SetMaxSize(4); }, "maxSize:4"},
      {[&] { c->SetCmargins("5"); }, "cmargins:\"5\""},
      {[&] { c->SetClosable(true); }, "closable:true"},
      {[&] { c->SetAnchor("100%"); }, "anchor:\"100%\""},
      {[&] { c->SetStyleExtObject(obj()); }, "style:{k:1}"},
      {[&] { c->SetAutoHeight(true); }, "autoHeight:true"},
      {[&] { c->SetAutoScroll(true); }, "autoScroll:true"},
      {[&] { c->SetAutoWidth(true); }, "autoWidth:true"},
      {[&] { c->SetBoxMaxHeight(1); }, "boxMaxHeight:1"},
      {[&] { c->SetBoxMaxWidth(2); }, "boxMaxWidth:2"},
      {[&] { c->SetBoxMinHeight(3); }, "boxMinHeight:3"},
      {[&] { c->SetBoxMinWidth(4); }, "boxMinWidth:4"},
      {[&] { c->SetFlex(2); }, "flex:2"},
      {[&] { c->SetHeight(3); }, "height:3"},
      {[&] { c->SetMargins("0 5"); }, "margins:\"0 5\""},
      {[&] { c->SetPageX(4); }, "pageX:4"},
      {[&] { c->SetPageY(5); }, "pageY:5"},
      {[&] { c->SetRegion(rgWest); }, "region:\"west\""},
      {[&] { c->SetTabTip("t"); }, "tabTip:\"t\""},
      {[&] { c->SetWidth(6); }, "width:6"},
      {[&] { c->SetX(7); }, "x:7"},
      {[&] { c->SetY(8); }, "y:8"},
      {[&] { c->SetActiveItem("a"); }, "activeItem:\"a\""},
      {[&] { c->SetActiveItemNumber(1); }, "activeItem:1"},
      {[&] { c->SetAutoDestroy(false); }, "autoDestroy:false"},
      {[&] { c->SetBubbleEvents(arr()); }, "bubbleEvents:[1]"},
      {[&] { c->SetBufferResize(true); }, "bufferResize:true"},
      {[&] { c->SetBufferResizeNumber(50); }, "bufferResize:50"},
      {[&] { c->SetDefaultType(xtTextField); }, "defaultType:\"textfield\""},
      {[&] { c->SetDefaults(obj()); }, "defaults:{k:1}"},
      {[&] { c->SetDefaultsFunction(c->JSFunction("return 1;")); }, "defaults:function(){return 1;}"},
      {[&] { c->SetForceLayout(true); }, "forceLayout:true"},
      {[&] { c->SetHideBorders(true); }, "hideBorders:true"},
      {[&] { c->SetItems(arr()); }, "items:[1]"},
      {[&] { c->SetItemsArray(arr()); }, "items:[1]"},
      {[&] { c->SetLayout(lyVbox); }, "layout:\"vbox\""},
      {[&] { c->SetLayoutObject(obj()); }, "layout:{k:1}"},
      {[&] { c->SetLayoutConfig(obj()); }, "layoutConfig:{k:1}"},
      {[&] { c->SetMonitorResize(true); }, "monitorResize:true"},
      {[&] { c->SetResizeEvent("r"); }, "resizeEvent:\"r\""},
      {[&] { c->SetColspan(2); }, "colspan:2"},
      {[&] { c->SetRowspan(3); }, "rowspan:3"},
      {[&] { c->SetLayoutString("fit"); }, "layout:\"fit\""},
      {[&] { c->SetColumnWidth(0.25); }, "columnWidth:0.25"},
  };
  std::string entries;
  for (const Row& row : rows) {
    row.set();
    // Built in the same order as the calls, with a comma before an entry unless it is the first,
    // so the literal has no trailing comma.
    entries += (entries.empty() ? "" : ",") + row.entry;
  }
  EXPECT_EQ(Answer(), " O0=new Ext.Panel({" + entries + "});O0.nm=\"O0\";");
  EXPECT_EQ(c->FColumnWidth, 0.25);
  // SetLayoutObject and SetLayoutString ran after SetLayout and wrote the same key, yet the enum
  // field keeps its value.
  EXPECT_EQ(c->FLayout, lyVbox);
}

// The assignment forms are statements and work in any request.
TEST_F(ExtWrappersTest, AssignmentPropertiesAreStatements) {
  auto* c = Declare<TExtContainer>("Ext.Panel");     // O0
  auto* other = Declare<TExtContainer>("Ext.Panel");  // O8
  NextRequest();
  c->SetDisabled_(true);
  c->SetHidden_(true);
  c->SetInitialConfig(c->JSObject("k:1"));
  c->SetOwnerCt(other);
  // The line before already took other out of the registry; passing it again still writes O8, and
  // it is freed once, at the end.
  c->SetRefOwner(other);
  c->SetRendered(true);
  c->SetItems_(c->JSArray("1"));
  EXPECT_EQ(Answer(),
            "O0.disabled=true;O0.hidden=true;O0.initialConfig={k:1};O0.ownerCt=O8;O0.refOwner=O8;O0.rendered=true;"
            "O0.items=[1];");
  delete other;  // out of the registry since it became a value
}

// Every method: name.member(); with the member name the client knows, returning the mirror.
TEST_F(ExtWrappersTest, EveryMethodCallsItsMember) {
  auto* c = Declare<TExtContainer>("Ext.Panel");
  NextRequest();
  struct Row {
    std::function<TExtObject*()> call;
    std::string member;
  };
  // Without arguments, overloads such as SetWidth() and SetDisabled() pick the method form and not
  // the property setter, so the emitted call has empty parentheses.
  const std::vector<Row> rows = {
      {[&] { return c->ObservableCapture(); }, "Observable.capture"},
      {[&] { return c->ObservableObserveClass(); }, "Observable.observeClass"},
      {[&] { return c->ObservableReleaseCapture(); }, "Observable.releaseCapture"},
      {[&] { return c->AddEvents(); }, "addEvents"},
      {[&] { return c->AddListener(); }, "addListener"},
      {[&] { return c->EnableBubble(); }, "enableBubble"},
      {[&] { return c->FireEvent(); }, "fireEvent"},
      {[&] { return c->HasListener(); }, "hasListener"},
      {[&] { return c->On(); }, "on"},
      {[&] { return c->PurgeListeners(); }, "purgeListeners"},
      {[&] { return c->RelayEvents(); }, "relayEvents"},
      {[&] { return c->RemoveListener(); }, "removeListener"},
      {[&] { return c->ResumeEvents(); }, "resumeEvents"},
      {[&] { return c->SuspendEvents(); }, "suspendEvents"},
      {[&] { return c->Un(); }, "un"},
      {[&] { return c->ApplyToMarkup(); }, "applyToMarkup"},
      {[&] { return c->Bubble(); }, "bubble"},
      {[&] { return c->CloneConfig(); }, "cloneConfig"},
      {[&] { return c->Disable(); }, "disable"},
      {[&] { return c->Enable(); }, "enable"},
      {[&] { return c->FindParentBy(); }, "findParentBy"},
      {[&] { return c->FindParentByType(); }, "findParentByType"},
      {[&] { return c->Focus(); }, "focus"},
      {[&] { return c->GetBubbleTarget(); }, "getBubbleTarget"},
      {[&] { return c->GetEl(); }, "getEl"},
      {[&] { return c->GetId(); }, "getId"},
      {[&] { return c->GetItemId(); }, "getItemId"},
      {[&] { return c->GetXType(); }, "getXType"},
      {[&] { return c->GetXTypes(); }, "getXTypes"},
      {[&] { return c->Hide(); }, "hide"},
      {[&] { return c->IsVisible(); }, "isVisible"},
      {[&] { return c->IsXType(); }, "isXType"},
      {[&] { return c->Mon(); }, "mon"},
      {[&] { return c->Mun(); }, "mun"},
      {[&] { return c->NextSibling(); }, "nextSibling"},
      {[&] { return c->PreviousSibling(); }, "previousSibling"},
      {[&] { return c->RemoveClass(); }, "removeClass"},
      {[&] { return c->Render(); }, "render"},
      {[&] { return c->SetDisabled(); }, "setDisabled"},
      {[&] { return c->SetVisible(); }, "setVisible"},
      {[&] { return c->Show(); }, "show"},
      {[&] { return c->Update(); }, "update"},
      {[&] { return c->GetBox(); }, "getBox"},
      {[&] { return c->GetHeight(); }, "getHeight"},
      {[&] { return c->GetOuterSize(); }, "getOuterSize"},
      {[&] { return c->GetPosition(); }, "getPosition"},
      {[&] { return c->GetResizeEl(); }, "getResizeEl"},
      {[&] { return c->GetSize(); }, "getSize"},
      {[&] { return c->GetWidth(); }, "getWidth"},
      {[&] { return c->SetAutoScroll(); }, "setAutoScroll"},
      {[&] { return c->SetHeight(); }, "setHeight"},
      {[&] { return c->SetPagePosition(); }, "setPagePosition"},
      {[&] { return c->SetPosition(); }, "setPosition"},
      {[&] { return c->SetSize(); }, "setSize"},
      {[&] { return c->SetWidth(); }, "setWidth"},
      {[&] { return c->SyncSize(); }, "syncSize"},
      {[&] { return c->UpdateBox(); }, "updateBox"},
      {[&] { return c->Add(); }, "add"},
      {[&] { return c->Cascade(); }, "cascade"},
      {[&] { return c->DoLayout(); }, "doLayout"},
      {[&] { return c->Find(); }, "find"},
      {[&] { return c->FindBy(); }, "findBy"},
      {[&] { return c->FindById(); }, "findById"},
      {[&] { return c->FindByType(); }, "findByType"},
      {[&] { return c->Get(); }, "get"},
      {[&] { return c->GetComponent(); }, "getComponent"},
      {[&] { return c->GetLayout(); }, "getLayout"},
      {[&] { return c->GetLayoutTarget(); }, "getLayoutTarget"},
      {[&] { return c->Insert(); }, "insert"},
      {[&] { return c->Remove(); }, "remove"},
      {[&] { return c->RemoveAll(); }, "removeAll"},
  };
  std::string expected;
  for (const Row& row : rows) {
    // The member name goes into the failure message, because two unequal pointers alone would not
    // tell which row failed.
    EXPECT_EQ(row.call(), c) << row.member;
    expected += "O0." + row.member + "();";
  }
  EXPECT_EQ(Answer(), expected);
}

TEST_F(ExtWrappersTest, DestroyOnTheClientCallsDestroy) {
  auto* button = Declare<TExtComponent>("Ext.Button");
  NextRequest();
  button->Free(true);
  EXPECT_EQ(Answer(), "O0.destroy();");
}

// A rarely set string reads as its default until set to another value, and as the default again
// once set back to it (stored only while it differs), whatever the property's default is.
TEST(ExtRareStringTest, ReadsTheDefaultUntilSetToAnotherValue) {
  // The default is a template argument, so the two variables have different types, and one value
  // can be the default for the first and a stored text for the second.
  TExtRareString<> empty;
  TExtRareString<":"> colon;
  EXPECT_EQ(empty.Get(), "");
  EXPECT_EQ(colon.Get(), ":");
  // Each value read back from both, one after the other (the stored value is replaced, or dropped
  // when it equals the default).
  for (std::string_view value : {"big", ":", "", "x-a-much-longer-class-name", ":"}) {
    // The values alternate between storing and dropping: ":" is stored in empty but dropped in
    // colon, "" does the reverse, and the last ":" drops the long text that colon held before it.
    empty = value;
    colon = value;
    EXPECT_EQ(empty.Get(), value);
    EXPECT_EQ(colon.Get(), value);
    EXPECT_TRUE(colon == value) << value;
  }
}

}  // namespace
}  // namespace zel
