// The component model's answers: what a control, a component, a container and a panel container
// write into the first render and into a later one, the per-property configuring-or-rendered rule,
// bounds, client events and incoming events. Every answer must also be valid JavaScript (Node).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/zelGUIRenderRoot.h"
#include "jsmodel/ExtThread.h"
#include "tests/component_model/ComponentModelFixture.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

using test::ComponentModelTest;

// A non-visual component with one client object, such as a timer: its creation script registers
// the object in the form; its events reach the handlers bound through its helper.
class TTestTask : public TZelComponent {
 public:
  explicit TTestTask(TComponent* owner) : TZelComponent(owner) {}
  // Makes the client object and writes the script that creates it. The task must have its name by
  // then, because the script registers the object under it: "Task1" gives
  // _cdo_("Task1",O8,null,Form1).
  void Create() {
    auto* mirror = new TExtObject();
    mirror->JSCreate("Ext.util.TaskRunner");
    SetJSComponent(mirror);
    EmitCreateScript();
  }
  // Becomes a method call on the client object in the answer: an interval of 500 gives
  // O8.start(500).
  void Start(int interval) { JSCall("start", {interval}); }
  // Keeps the event and its parameter n as one string, such as "tick:3", for the test to compare.
  void OnTick(TExtObject*, const std::string& event, TZelStrings* params) {
    Ticks.push_back(event + ":" + params->GetParam("n").AsString());
  }
  std::vector<std::string> Ticks;
};

// ------------------------------------------------------------------------------ golden answers

TEST_F(ComponentModelTest, ControlFirstRenderCarriesCreationConfigListenersAndBounds) {
  TZelControl& button = AddControl("Button1", form, "Ext.button.Button");
  button.SetBounds(10, 20, 80, 25);
  // Before the first render it is enough to assign the field: the render finds the handler and
  // sends a listener for it.
  button.OnClick = [](TComponent*) {};
  button.SetHint("Press");
  button.SetShowHint(true);
  button.SetBorderStyle(ubsSingle);
  button.Constraints().SetMaxWidth(200);
  // The whole text is compared, so the order counts too: the form's container, the button with its
  // configuration, its place in the form, its listener, and the render call last. The hint is a
  // call even here, while border and maximum width are configuration. Object names follow the
  // order of creation, so one more client object made earlier would change those after it.
  EXPECT_EQ(Render(),
            " O0=new Ext.container.Container({id:\"O0_id\",layout:\"absolute\",width:400,height:300,x:0,y:0});"
            "O0.nm=\"O0\";_cdo_(\"Form1\");_cdo_(null,O0,null,Form1);"
            " O8=new Ext.button.Button({id:\"O8_id\",border:false,maxWidth:200,style:\"border:thin solid gray\","
            "width:80,height:25,x:10,y:20});O8.nm=\"O8\";_cdo_(\"Button1\",O8,null,Form1);O0.add(O8);"
            " OC= (function(P0){return Ext.Ajax.request({url:\"/app/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O8"
            "&Evt=click&this=\"+encodeURIComponent(P0.nm)+\"\"+_gv_(O0),success:AjaxSuccess,failure:AjaxFailure,obj:O8,e:\"click\"});});"
            "OC.nm=\"OC\";O8.on(\"click\",OC);O8.setElProp(\"title\",\"Press\",2);O0.render(document.body);");
}

// Position and size are sent apart. Moving x from 10 to 15 gives only _sps_, and growing from 80 x
// 25 to 90 x 30 gives only _ssz_.
TEST_F(ComponentModelTest, ControlLaterRenderSendsOnlyTheChanges) {
  TZelControl& button = AddControl("Button1", form, "Ext.button.Button");
  button.SetBounds(10, 20, 80, 25);
  Render();
  NextEvent();
  EXPECT_EQ(Render(), "") << "nothing changed";
  NextEvent();
  button.SetBounds(15, 20, 80, 25);
  button.SetEnabled(false);
  button.SetCursor(-21);  // crHandPoint
  button.SetColor(clRed);
  button.SetShowHint(true);  // with no hint: an empty title
  // SetBounds is called first but its _sps_ stands last: bounds wait for the render pass, while
  // the other setters write their calls at once.
  EXPECT_EQ(Render(),
            "O8.setDisabled(true);O8.setElProp(\"background-color\",\"#FF0000\",0);O8.setElProp(\"title\",\"\",2);"
            "O8.setElProp(\"cursor\",\"pointer\",3,null,true,\"el\");_sps_(O8,15,20,false,O0);");
  NextEvent();
  button.SetBounds(15, 20, 90, 30);
  button.SetVisible(false);
  EXPECT_EQ(Render(), "O8.hide();_ssz_(O8,90,30);");
}

TEST_F(ComponentModelTest, ComponentRegistersItsObjectAndReceivesItsEvents) {
  auto& task = NewComponent<TTestTask>(*form);
  task.SetName("Task1");
  task.Create();
  task.JSAddEvent("tick", {"n", "%1"}, nullptr, TZelJSEvent::Of<&TTestTask::OnTick>(&task));
  const std::string first = Render();
  EXPECT_NE(first.find(" O8=new Ext.util.TaskRunner({});O8.nm=\"O8\";_cdo_(\"Task1\",O8,null,Form1);"),
            std::string::npos)
      << first;
  // A typed value: the marker character, a type letter, the marker again, then the value 3. The
  // literal is split because d and 3 are hexadecimal digits and would otherwise be read as part of
  // the \x03 escape.
  NextEvent({"n=\x03" "d\x03" "3"});
  task.Start(500);
  EXPECT_EQ(Render(), "O8.start(500);");
  // Delivers the event through the client object's own hook. The handler then reads n from the
  // parameters that NextEvent put into the session.
  task.JSComponent()->FHandleEventIntercept(task.JSComponent(), "tick");
  EXPECT_EQ(task.Ticks, std::vector<std::string>{"tick:3"});
}

// In client mode the browser places the children, so the position 5, 5 of A is not sent at all,
// only its size and its table settings.
TEST_F(ComponentModelTest, ContainerInClientModeConfiguresItsLayoutAndItsChildren) {
  auto& box = AddContainer<TZelContainer>("Box1", form);
  box.SetAlignmentControl(zelAlignmentClient);
  // The layout name is trimmed and put in lower case, and reaches the client as "table".
  box.SetLayout(" Table ");
  box.LayoutAttribs().SetColumns(2);
  box.SetBounds(0, 0, 300, 200);
  TZelControl& a = AddControl("A", &box);
  a.LayoutConfig().SetColSpan(2);
  // Sent as "30%", in place of the width of 50 that SetBounds gives below.
  a.LayoutConfig().SetWidth("%30");
  a.SetBounds(5, 5, 50, 20);
  EXPECT_EQ(Render(),
            " O0=new Ext.container.Container({id:\"O0_id\",layout:\"absolute\",width:400,height:300,x:0,y:0});"
            "O0.nm=\"O0\";_cdo_(\"Form1\");_cdo_(null,O0,null,Form1);"
            " O8=new Ext.container.Container({id:\"O8_id\","
            "layout:{type:\"table\",columns:2,tableAttrs:{style:{width:\"100%\"}}},width:300,height:200,x:0,y:0});"
            "O8.nm=\"O8\";_cdo_(\"Box1\",O8,null,Form1);O0.add(O8);"
            " O10=new Ext.Component({id:\"O10_id\",colspan:2,width:\"30%\",height:20});O10.nm=\"O10\";"
            "_cdo_(\"A\",O10,null,Form1);O8.add(O10);O0.render(document.body);");
  // A child made by a later event is created, configured and added in that event's answer.
  NextEvent();
  // B is new and gets the full creation sequence, while A is already rendered and gets only a
  // method call, with its margin trimmed to "0 5".
  TZelControl& b = AddControl("B", &box);
  b.SetBounds(0, 0, 40, 20);
  a.LayoutConfig().SetMargin(" 0 5 ");
  EXPECT_EQ(Render(),
            " O14=new Ext.Component({id:\"O14_id\",width:40,height:20});O14.nm=\"O14\";"
            "_cdo_(\"B\",O14,null,Form1);O8.add(O14);O10.setMargin(\"0 5\");");
}

// In server mode the server computes the children's bounds itself. Top takes 20 of the panel's 100
// in height, so Client gets the remaining 80, starting at y 20.
TEST_F(ComponentModelTest, PanelContainerInServerModeAlignsChildrenAndSendsTheirBounds) {
  auto& panel = AddContainer<TZelCustomContainerPanel>("Panel1", form);
  panel.SetBounds(10, 10, 200, 100);
  TZelControl& top = AddControl("Top", &panel);
  top.SetHeight(20);
  top.SetAlign(alTop);
  TZelControl& client = AddControl("Client", &panel);
  client.SetAlign(alClient);
  TZelControl& corner = AddControl("Corner", &panel);
  corner.SetBounds(150, 70, 40, 20);
  // Anchored right and bottom, the control keeps its distance to those edges: 200 - 150 - 40 = 10
  // and 100 - 70 - 20 = 10.
  corner.SetAnchors({akRight, akBottom});
  const std::string first = Render();
  EXPECT_EQ(Bounds(panel), (TZelBounds{10, 10, 200, 100}));
  EXPECT_NE(first.find("O8=new Ext.container.Container({id:\"O8_id\",layout:\"absolute\",width:200,height:100,"
                       "x:10,y:10})"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("({id:\"O10_id\",width:200,height:20,x:0,y:0})"), std::string::npos) << first;
  EXPECT_NE(first.find("({id:\"O14_id\",width:200,height:80,x:0,y:20})"), std::string::npos) << first;
  EXPECT_NE(first.find("({id:\"O18_id\",width:40,height:20,x:150,y:70})"), std::string::npos) << first;

  // The server resizes the panel: the children follow, and only their changes are sent.
  NextEvent();
  // The panel grows by 100 x 50. Corner moves by the same amount, to 250, 120, and keeps its size,
  // so it gets only _sps_. Top and Client stay where they are and get only _ssz_, with Client now
  // 150 - 20 = 130 high.
  panel.SetBounds(10, 10, 300, 150);
  EXPECT_EQ(Render(),
            "_ssz_(O8,300,150);_ssz_(O10,300,20);_ssz_(O14,300,130);_sps_(O18,250,120,false,O8);");
  EXPECT_EQ(Bounds(corner), (TZelBounds{250, 120, 40, 20}));
}

}  // namespace
}  // namespace zel
