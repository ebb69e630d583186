// The rules of a control's properties, bounds, client events, incoming events and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/zelGUIRenderRoot.h"
#include "platform/core/StrUtils.h"
#include "tests/component_model/ComponentModelFixture.h"

namespace zel {
namespace {

using test::ComponentModelTest;

// Fragment must occur in text (an empty fragment: text must hold nothing of the property).
void ExpectHas(const std::string& text, const std::string& fragment, const std::string& what) {
  if (fragment.empty()) return;
  EXPECT_NE(text.find(fragment), std::string::npos) << what << "\n" << text;
}

// ------------------------------------------------------------------- configuring or rendered

struct TPropertyCase {
  const char* Name;
  // Run on two controls for each case: one not yet rendered and one already rendered.
  std::function<void(TZelControl&)> Set;
  // Both expectations are written for an object called O8. The loop puts in the real name of the
  // control under test.
  const char* WhileConfiguring;  // fragment of the first render
  const char* AfterRender;       // the whole later answer
};

// An empty second expectation means that the setter sends nothing once the control is rendered, as
// with RTL, Cls and the constraints, which exist only as configuration. Values without a CSS
// counterpart, such as the button face colour, border style 12 or cursor 7, send nothing after
// render either.
TEST_F(ComponentModelTest, EachPropertyIsConfigBeforeTheFirstRenderAndACallAfterIt) {
  const std::vector<TPropertyCase> cases = {
      {"Visible", [](TZelControl& c) { c.SetVisible(false); }, "hidden:true", "O8.hide();"},
      {"Enabled", [](TZelControl& c) { c.SetEnabled(false); }, "disabled:true", "O8.setDisabled(true);"},
      {"Color", [](TZelControl& c) { c.SetColor(clBlue); }, "style:\"background-color:#0000FF\"",
       "O8.setElProp(\"background-color\",\"#0000FF\",0);"},
      {"Color button face", [](TZelControl& c) { c.SetColor(clBtnFace); }, "", ""},
      {"BorderStyle", [](TZelControl& c) { c.SetBorderStyle(ubsFrameRaised); },
       "border:false,style:\"border:2px ridge white\"", "O8.setElProp(\"border\",\"2px ridge white\",3);"},
      {"BorderStyle default", [](TZelControl& c) { c.SetBorderStyle(ubsDefault); }, "", ""},
      {"BorderStyle above 7", [](TZelControl& c) { c.SetBorderStyle(static_cast<TZelBorderStyle>(12)); }, "", ""},
      // Each setter sends after render: hints on with no hint yet is an empty title.
      {"Hint", [](TZelControl& c) { c.SetShowHint(true), c.SetHint("Tip"); }, "O8.setElProp(\"title\",\"Tip\",2);",
       "O8.setElProp(\"title\",\"\",2);O8.setElProp(\"title\",\"Tip\",2);"},
      {"Hint with hints off", [](TZelControl& c) { c.SetHint("Tip"); }, "", "O8.setElProp(\"title\",\"\",2);"},
      {"Cursor", [](TZelControl& c) { c.SetCursor(-3); }, "O8.setElProp(\"cursor\",\"crosshair\",3,null,true,\"el\");",
       "O8.setElProp(\"cursor\",\"crosshair\",3,null,true,\"el\");"},
      {"Cursor crNo", [](TZelControl& c) { c.SetCursor(-18); }, "", ""},
      {"Cursor custom", [](TZelControl& c) { c.SetCursor(7); }, "", ""},
      {"RTL", [](TZelControl& c) { c.SetRTL(true); }, "rtl:true", ""},
      {"Constraints", [](TZelControl& c) { c.Constraints().SetMinHeight(5); }, "minHeight:5", ""},
      {"Cls", [](TZelControl& c) { c.SetCls("big"); }, "cls:\"big\"", ""},
      {"Font", [](TZelControl& c) { c.Font().SetStyle({fsBold}); }, "style:\"font:bold 11px Tahoma;color:#000000\"",
       "O8.setElProp({font:\"bold 11px Tahoma\"},null,0);"},
      {"Font colour", [](TZelControl& c) { c.Font().SetColor(clRed); }, "style:\"font:11px Tahoma;color:#FF0000\"",
       "O8.setElProp({color:\"#FF0000\"},null,0);"},
  };
  // Renders the form itself first, so that the answers in the loop hold only what the cases'
  // controls add.
  Render();
  for (const TPropertyCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    // A control made by an event is configured in that event's render pass.
    NextEvent();
    TZelControl& fresh = AddControl("C1", form);
    fresh.SetBounds(1, 2, 30, 40);
    tc.Set(fresh);
    ExpectHas(Render(), ReplaceAll(tc.WhileConfiguring, "O8", ObjectName(fresh)), "while configuring");
    // Frees the name C1 for the second control. The destroy call this writes is cleared by the
    // next NextEvent.
    FreeComponent(&fresh);

    TZelControl& c = AddControl("C1", form);
    c.SetBounds(1, 2, 30, 40);
    // This render only turns the control into a rendered one, and its answer is dropped. The
    // NextEvent after it starts a clean answer, so the comparison sees nothing but the setter's
    // own output.
    NextEvent();
    Render();
    NextEvent();
    tc.Set(c);
    // The whole answer is compared here, not searched, so any additional call fails the case.
    EXPECT_EQ(Render(), ReplaceAll(tc.AfterRender, "O8", ObjectName(c))) << "after render";
    FreeComponent(&c);
  }
}

// Dragging can be switched in three ways. Set before the render, it is configuration. Set for the
// first time after it, the client needs a listener, a draggable object and initDraggable. Once it
// has been initialised, _sdrg_ with true or false is enough.
TEST_F(ComponentModelTest, DraggingIsConfiguredFirstAndSwitchedLater) {
  TZelControl& first = AddControl("First", form);
  first.Draggable().SetEnabled(true);
  TZelControl& later = AddControl("Later", form);
  const std::string text = Render();
  ExpectHas(text, "constrain:true,draggable:{}", "configured draggable");
  ExpectHas(text, "Evt=enddrag&this=", "with its end-drag listener");
  NextEvent();
  later.Draggable().SetEnabled(true);
  // First was configured as draggable, so it is only switched off, and its client object keeps
  // what it needs to be switched on again.
  first.Draggable().SetEnabled(false);
  const std::string switched = Render();
  const std::string l = ObjectName(later), f = ObjectName(first);
  ExpectHas(switched, l + ".on(\"enddrag\",", "listener of the newly draggable one");
  ExpectHas(switched, l + ".draggable={};" + l + ".initDraggable();", "made draggable on the client");
  ExpectHas(switched, "_sdrg_(" + f + ",false);", "the other switched off");
  NextEvent();
  first.Draggable().SetEnabled(true);
  EXPECT_EQ(Render(), "_sdrg_(" + f + ",true);") << "initialised before: only switched on";
}

// A hidden control gives up its place in the alignment. Rest starts at 0, 30 with a height of 70,
// and once Top is hidden it takes the whole 100 x 100.
TEST_F(ComponentModelTest, VisibleAfterRenderRealignsTheParent) {
  auto& panel = AddContainer<TZelCustomContainerPanel>("P", form);
  panel.SetBounds(0, 0, 100, 100);
  TZelControl& top = AddControl("Top", &panel);
  top.SetHeight(30);
  top.SetAlign(alTop);
  TZelControl& rest = AddControl("Rest", &panel);
  rest.SetAlign(alClient);
  Render();
  EXPECT_EQ(Bounds(rest), (TZelBounds{0, 30, 100, 70}));
  NextEvent();
  top.SetVisible(false);
  const std::string later = Render();
  EXPECT_EQ(Bounds(rest), (TZelBounds{0, 0, 100, 100}));
  ExpectHas(later, ".hide();", "hidden");
  // Both the height and the top of Rest change, so a size call and a position call are needed.
  ExpectHas(later, "_ssz_(", "the client child grows");
  ExpectHas(later, "_sps_(", "and moves up");
}

// ------------------------------------------------------------------------------------------ bounds

struct TConstraintCase {
  // The same limits and the same size are used for width and height, so one row checks both
  // directions.
  int MinWidth, MaxWidth, Width;
  int Expected;
};

// The maximum is applied first and the minimum second, so the minimum wins when they conflict: 500
// with limits 120 and 100 is cut to 100 and then raised to 120. A limit of 0 is skipped: 10 with
// limits 50 and 0 becomes 50.
TEST_F(ComponentModelTest, ConstraintsCutThenRaiseAndZeroMeansNoLimit) {
  const std::vector<TConstraintCase> cases = {
      {0, 0, 500, 500}, {0, 100, 500, 100}, {50, 0, 10, 50}, {50, 100, 70, 70}, {120, 100, 500, 120},
  };
  for (const TConstraintCase& tc : cases) {
    // The controls of earlier rows stay in the form, so they are left unnamed instead of sharing a
    // name.
    TZelControl& c = AddControl("", form);
    c.Constraints().SetMinWidth(tc.MinWidth);
    c.Constraints().SetMaxWidth(tc.MaxWidth);
    c.Constraints().SetMinHeight(tc.MinWidth);
    c.Constraints().SetMaxHeight(tc.MaxWidth);
    // The limits are set before this call, which is where they are applied.
    c.SetBounds(0, 0, tc.Width, tc.Width);
    EXPECT_EQ(c.Width(), tc.Expected) << tc.MinWidth << ".." << tc.MaxWidth << " " << tc.Width;
    EXPECT_EQ(c.Height(), tc.Expected);
  }
}

TEST_F(ComponentModelTest, ABrowserResizeIsAppliedButNotSentBack) {
  TZelControl& c = AddControl("C1", form);
  c.SetBounds(0, 0, 100, 50);
  int oldWidth = 0, oldHeight = 0;
  // The handler receives the size before the change. The new one can be read from the control
  // itself.
  c.OnResize = [&](TComponent*, int w, int h) { oldWidth = w, oldHeight = h; };
  Render();
  NextEvent({"Evt=resize", "w=140", "h=60"});
  // Calls the control's dispatcher directly. It takes w and h from the parameters that NextEvent
  // stored.
  c.HandleAjaxEvent(c.JSComponent(), "resize");
  EXPECT_EQ(Bounds(c), (TZelBounds{0, 0, 140, 60}));
  EXPECT_EQ(oldWidth, 100);
  EXPECT_EQ(oldHeight, 50);
  // Sending the size back would make the browser resize a control that already has that size.
  EXPECT_EQ(Render(), "") << "the client knows its own size";
  EXPECT_EQ(c.LastSentBounds(), (TZelBounds{0, 0, 100, 50})) << "what was last sent is unchanged";
}

// The name used in scripts is the object's name with _C added, so O8 becomes "O8_C".
TEST_F(ComponentModelTest, AControlCreatedUnnamedTakesItsObjectNameForItsScripts) {
  TZelControl& c = AddControl("", form);
  const std::string text = Render();
  ExpectHas(text, "_cdo_(\"O8_C\",O8,null,Form1);", "unnamed control");
  EXPECT_TRUE(c.Rendered());
}

TEST_F(ComponentModelTest, AnUnnamedFormIsReferredToByItsObjectName) {
  // Cleared before the first render, because the registration scripts of the form and its controls
  // carry the form's name. With none, O0_C takes its place as the last argument.
  form->SetName("");
  AddControl("C1", form);
  const std::string text = Render();
  ExpectHas(text, "_cdo_(null,O0,null,O0_C);", "the form itself");
  ExpectHas(text, "_cdo_(\"C1\",O8,null,O0_C);", "its control");
}

// ----------------------------------------------------------------------------------- client events

TEST_F(ComponentModelTest, ClientEventsBecomeCreationScriptsAndConfig) {
  // Keys lose their "On" and are put in lower case: OnClick becomes "click" and OnMouseOver
  // "mouseover". The blank entry is skipped. A key with a dot names an inner client object, and
  // since this control has none called inner, that entry is dropped.
  TZelControl& c = AddControl("C1", form);
  c.ClientEvents().SetExtEvents({"OnClick=function(){a();}", "  ", "inner.Show=function(){b();}"});
  c.ClientEvents().SetZelEvents({"afterCreate=function(){c();}", "beforeinit=function(){d();}",
                                 "OnMouseOver=function(){e();}"});
  const std::string text = Render();
  // The function becomes an additional last argument of the registration call, so it runs as part
  // of the object's creation.
  ExpectHas(text, "_cdo_(\"C1\",O8,null,Form1,function(){c();});", "afterCreate goes into the creation script");
  ExpectHas(text, "beforeinit:function(){d();}", "beforeinit is config");
  ExpectHas(text, "_coe_(Form1,\"C1\",null,\"click\",function(){a();});", "an Ext event of the main object");
  ExpectHas(text, "_coxe_(Form1,\"C1\",null,\"mouseover\",function(){e();});", "an element event");
  EXPECT_EQ(text.find("\"show\""), std::string::npos) << "no client object named inner";
  EXPECT_EQ(text.find("aftercreate\""), std::string::npos);
}

// The switch covers both lists: neither the listener nor the creation script may carry its
// function.
TEST_F(ComponentModelTest, DisabledClientEventsSendNothing) {
  TZelControl& c = AddControl("C1", form);
  c.ClientEvents().SetEnabled(false);
  c.ClientEvents().SetExtEvents({"OnClick=function(){a();}"});
  c.ClientEvents().SetZelEvents({"afterCreate=function(){c();}"});
  const std::string text = Render();
  EXPECT_EQ(text.find("a();"), std::string::npos);
  EXPECT_EQ(text.find("c();"), std::string::npos);
}

// --------------------------------------------------------------------------------- incoming events

struct TEventCase {
  const char* Name;
  const char* Event;
  // The request parameters as the browser would post them, each in the form name=value.
  std::vector<std::string> Params;
  // The control's state at the moment the event arrives.
  bool Visible, Enabled;
  // The handler calls in order. The specific handler comes first and the general OnAjaxEvent last,
  // and the list is empty when the event is dropped.
  std::vector<std::string> Expected;
};

// The browser's button numbers differ from the server's: 2 arrives as 1 (right), 1 as 2 (middle),
// and anything unreadable as 0 (left). Missing or malformed coordinates read as 0, and large ones
// are cut to 100000 in either direction. A hidden or disabled control drops a click, but data and
// load still get through.
TEST_F(ComponentModelTest, IncomingEventsReachTheirHandlersWithTypedParameters) {
  const std::vector<TEventCase> cases = {
      {"click", "click", {"this=O8"}, true, true, {"click", "ajax:click"}},
      {"mouse down, right button", "mousedown", {"X=12", "Y=7", "B=2"}, true, true, {"down:1:12:7", "ajax:mousedown"}},
      {"mouse up, middle", "mouseup", {"X=1", "Y=2", "B=1"}, true, true, {"up:2:1:2", "ajax:mouseup"}},
      {"mouse up, unknown button", "mouseup", {"X=1", "Y=2", "B=x"}, true, true, {"up:0:1:2", "ajax:mouseup"}},
      {"malformed numbers read as 0", "mousedown", {"X=1e", "Y=", "B=0"}, true, true, {"down:0:0:0", "ajax:mousedown"}},
      {"parameters missing", "mousedown", {}, true, true, {"down:0:0:0", "ajax:mousedown"}},
      {"typed parameter", "mousedown", {"X=\x03" "d\x03" "5", "Y=3"}, true, true, {"down:0:5:3", "ajax:mousedown"}},
      {"positions within a screen", "mousedown", {"X=2147483648", "Y=-99999999999"}, true, true,
       {"down:0:100000:-100000", "ajax:mousedown"}},
      {"hidden: dropped", "click", {}, false, true, {}},
      {"disabled: dropped", "click", {}, true, false, {}},
      {"data passes while hidden", "data", {}, false, false, {"ajax:data"}},
      {"load passes while disabled", "load", {}, true, false, {"ajax:load"}},
      {"an event the control does not know", "bogus", {"x=1"}, true, true, {"ajax:bogus"}},
  };
  for (const TEventCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TZelControl& c = AddControl("", form);
    std::vector<std::string> calls;
    c.OnClick = [&](TComponent*) { calls.push_back("click"); };
    c.OnMouseDown = [&](TComponent*, TMouseButton b, TShiftState, int x, int y) {
      calls.push_back("down:" + std::to_string(b) + ":" + std::to_string(x) + ":" + std::to_string(y));
    };
    c.OnMouseUp = [&](TComponent*, TMouseButton b, TShiftState, int x, int y) {
      calls.push_back("up:" + std::to_string(b) + ":" + std::to_string(x) + ":" + std::to_string(y));
    };
    c.OnAjaxEvent = [&](TComponent*, const std::string& name, TZelStrings&) { calls.push_back("ajax:" + name); };
    // Renders without taking the answer, which is of no interest here. The NextEvent below clears
    // it.
    RenderForm(*form);
    // The state is changed only after the render, so it is the server that has to refuse the
    // event, whatever the browser still believes.
    c.SetVisible(tc.Visible);
    c.SetEnabled(tc.Enabled);
    NextEvent(tc.Params);
    c.JSComponent()->FHandleEventIntercept(c.JSComponent(), tc.Event);
    EXPECT_EQ(calls, tc.Expected) << "buttons: 0 left, 1 right, 2 middle";
    // The handlers refer to calls, which ends with this turn of the loop, so the control must go
    // first.
    FreeComponent(&c);
  }
}

// Sizes and positions the browser reports are taken within what a screen holds, so that no made-up
// number can overflow the bounds arithmetic (a move to 2^30 and a size of 2^30 + 1 would).
TEST_F(ComponentModelTest, SizesAndPositionsFromTheClientStayWithinAScreen) {
  TZelControl& c = AddControl("C1", form);
  c.SetBounds(10, 20, 30, 40);
  std::vector<std::string> calls;
  c.OnResize = [&](TComponent*, int w, int h) { calls.push_back(std::to_string(w) + "x" + std::to_string(h)); };
  c.OnEndDrag = [&](TComponent*, int l, int t) { calls.push_back(std::to_string(l) + "," + std::to_string(t)); };
  Render();
  // The rows build on each other: each one starts from the bounds the previous one left, so their
  // order matters.
  struct Case {
    const char* event;
    std::vector<std::string> params;
    TZelBounds bounds;
  };
  // A position of 1073741824 is cut to 100000, but the one with twenty digits does not fit 64 bits
  // and reads as 0. A width of -5 leaves the old width of 100000 in place, while the height of 7
  // in the same event is taken.
  const Case cases[] = {
      {"enddrag", {"x=1073741824", "y=1073741824"}, {100000, 100000, 30, 40}},
      {"resize", {"w=1073741825", "h=1073741825"}, {100000, 100000, 100000, 100000}},
      {"enddrag", {"x=-2147483648", "y=99999999999999999999"}, {-100000, 0, 100000, 100000}},
      {"resize", {"w=-5", "h=7"}, {-100000, 0, 100000, 7}},  // a negative size is none
      {"resize", {"w=640", "h=480"}, {-100000, 0, 640, 480}},
  };
  for (const Case& tc : cases) {
    NextEvent(tc.params);
    c.JSComponent()->FHandleEventIntercept(c.JSComponent(), tc.event);
    const TZelBounds b = Bounds(c);
    EXPECT_EQ(b.Left, tc.bounds.Left) << tc.params[0];
    EXPECT_EQ(b.Top, tc.bounds.Top) << tc.params[0];
    EXPECT_EQ(b.Width, tc.bounds.Width) << tc.params[0];
    EXPECT_EQ(b.Height, tc.bounds.Height) << tc.params[0];
  }
  // A drag reports the new position and a resize the old size. That is why the first resize shows
  // 30x40, the size set at the start.
  EXPECT_EQ(calls, (std::vector<std::string>{"100000,100000", "30x40", "-100000,0", "100000x100000", "100000x7"}));
}

// The posted values are stored in the form before the control's handler runs, so a click handler
// can already read them.
TEST_F(ComponentModelTest, PostedFieldValuesReachTheFormFirst) {
  TZelControl& c = AddControl("C1", form);
  std::string seen;
  c.OnClick = [&](TComponent*) { seen = form->PostedValues(); };
  Render();
  // Everything after _fp_= is passed on as it came: the inner = and & do not split it, and %26
  // stays encoded.
  NextEvent({"_fp_=Edit1=a%26b&_S_ID=1"});
  c.HandleAjaxEvent(c.JSComponent(), "click");
  EXPECT_EQ(seen, "Edit1=a%26b&_S_ID=1");
}

// After its handler the click would go on to OnAjaxEvent, as it does for other controls. Once the
// handler has freed the control, the dispatch must stop without touching it again, so the counter
// stays at 0.
TEST_F(ComponentModelTest, AHandlerThatFreesItsControlEndsTheDispatch) {
  TZelControl* c = &AddControl("C1", form);
  int ajaxEvents = 0;
  c->OnClick = [&](TComponent* sender) { FreeComponent(sender); };
  c->OnAjaxEvent = [&](TComponent*, const std::string&, TZelStrings&) { ++ajaxEvents; };
  Render();
  NextEvent();
  // The object and a copy of its name are taken before the event, because c must not be used once
  // the handler has run.
  TExtComponent* mirror = c->JSComponent();
  const std::string name = mirror->FJSName;
  mirror->FHandleEventIntercept(mirror, "click");
  EXPECT_EQ(ajaxEvents, 0);
  EXPECT_EQ(form->ComponentCount(), 0u);
  // A later event for the freed control finds no object: the session answers that it is gone.
  EXPECT_EQ(session.FindObject(name), nullptr);
  // Takes the answer without a render pass: the destroy call is written when the control is freed.
  const std::string answer = Answer();
  ExpectHas(answer, ".destroy()", "the rendered control is destroyed on the client");
}

// After a render a handler is changed through SetOnClick, which also tells the client. A second
// handler replaces the first on the server, but the client keeps its one listener.
TEST_F(ComponentModelTest, HandlersCanBeAddedAndRemovedAfterRender) {
  TZelControl& c = AddControl("C1", form);
  Render();
  NextEvent();
  c.SetOnClick([](TComponent*) {});
  c.SetOnClick([](TComponent*) {});  // already listening
  std::string text = Render();
  ExpectHas(text, ".on(\"click\",", "listener added");
  // The first and the last place found are the same, so the text occurs exactly once.
  EXPECT_EQ(text.find(".on(\"click\""), text.rfind(".on(\"click\"")) << "only once";
  NextEvent();
  // Setting an empty handler also removes the listener, so the browser stops sending clicks for
  // it.
  c.SetOnClick(nullptr);
  ExpectHas(Render(), ".un(\"click\",", "listener removed");
}

// ----------------------------------------------------------------------------------- destruction

TEST_F(ComponentModelTest, AControlMadeAndFreedInOneEventSendsNoDestroyCall) {
  Render();
  NextEvent();
  TZelControl* c = &AddControl("C1", form);
  FreeComponent(c);
  const std::string text = Render();
  EXPECT_EQ(text.find("destroy"), std::string::npos) << text;
}

// The client destroys a container together with what it holds, so a call of its own for the inner
// control would reach an object that is already gone.
TEST_F(ComponentModelTest, FreeingARenderedContainerDestroysOnlyItOnTheClient) {
  auto* panel = &AddContainer<TZelCustomContainerPanel>("P", form);
  auto& child = NewComponent<TZelControl>(*panel);  // owned by the panel
  child.SetName("Inner");
  child.SetParent(panel);
  Render();
  NextEvent();
  FreeComponent(panel);
  const std::string text = Render();
  // The panel is taken out of the form with false, which in Ext means without destroying it, and
  // is then destroyed explicitly.
  EXPECT_EQ(text, "O0.remove(O8,false);O8.destroy();") << "the inner control goes with it";
}

// A control that keeps a state value: a change is assigned at the next later render, once.
class TStateControl : public TZelControl {
 public:
  using TZelControl::TZelControl;
  // Stores the value before reporting the change, so that GetStateValue already returns the new
  // one when it is asked.
  void SetState(const std::string& v) {
    FState = v;
    StateValueChanged();
  }

 protected:
  // Declares that this control has a state value. GetStateValue supplies the text that is assigned
  // to stateValue on the client.
  bool HasStateValue() const override { return true; }
  std::string GetStateValue() const override { return FState; }

 private:
  std::string FState;
};

// The change is marked once and the mark is gone after the render that sends it, so the next
// event's answer is empty.
TEST_F(ComponentModelTest, AChangedStateValueIsAssignedOnce) {
  auto& c = NewComponent<TStateControl>(*form);
  c.SetParent(form);
  Render();
  NextEvent();
  c.SetState("open");
  EXPECT_EQ(Render(), ObjectName(c) + ".stateValue=\"open\";");
  NextEvent();
  EXPECT_EQ(Render(), "");
}

// --------------------------------------------------------------------------- guarded render loops

class TThrowingControl : public TZelControl {
 public:
  using TZelControl::TZelControl;

 protected:
  // Fails in the middle of the render pass, where the loop has to catch it.
  void ConfigureControl() override { throw std::runtime_error("broken"); }
};

// The failing control is created before the good one, so an error that escaped the loop would
// leave Good without its scripts.
TEST_F(ComponentModelTest, AFailingComponentDoesNotStopTheRenderLoop) {
  auto& bad = NewComponent<TThrowingControl>(*form);
  bad.SetParent(form);
  TZelControl& good = AddControl("Good", form);
  good.SetBounds(0, 0, 10, 10);
  const std::string text = Render();
  EXPECT_TRUE(good.Rendered());
  EXPECT_TRUE(bad.Rendered()) << "configuring ends also on error";
  ExpectHas(text, "_cdo_(\"Good\"", "the next component was rendered");
}

TEST(ComponentModel, AControlNeedsAnOwnerAndCannotBeItsOwnParent) {
  TExtThread session;
  TSessionScope scope(&session);
  try {
    // Without an owner the constructor itself throws, so there is no object to clean up.
    TZelControl orphan(nullptr);
    FAIL() << "constructed without owner";
  } catch (const EZelComponentError& e) {
    EXPECT_STREQ(e.what(), "Fatal Error: Control can not be constructed with a nil Owner!");
  }
  // Declared after the scope and so destroyed before it: the controls are freed while their
  // session is still current.
  TComponent owner;
  auto& c = NewComponent<TZelControl>(owner);
  EXPECT_THROW(c.SetParent(&c), EZelComponentError);
  auto& other = NewComponent<TZelControl>(owner);
  try {
    // A plain control is not a container and refuses children. The message begins with the class
    // name of the refusing parent.
    other.SetParent(&c);
    FAIL() << "a plain control accepted a child";
  } catch (const EZelComponentError& e) {
    EXPECT_STREQ(e.what(), "TZelControl can not accept child controls.");
  }
}

TEST_F(ComponentModelTest, AParentOfAnotherFormIsRefused) {
  // Both forms have the same owner, but each is a form of its own. The panel belongs to Form2 and
  // the control to Form1, and it is this difference that SetParent refuses.
  TZelRenderRoot& other = NewComponent<TZelRenderRoot>(owner);
  other.SetName("Form2");
  auto& panel = NewComponent<TZelCustomContainerPanel>(other);
  panel.SetParent(&other);
  TZelControl& c = AddControl("C1", form);
  try {
    c.SetParent(&panel);
    FAIL() << "placed into another form";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "TZelControl.SetParent(): Parent.OwnerForm must be same as Self.OwnerForm");
  }
  // The check comes before any change, so the control keeps the parent it had.
  EXPECT_EQ(c.Parent(), form);
}

// No session is made current here, so the control gets no client object. Its setters must still
// work and only change the server's values.
TEST(ComponentModel, WithoutASessionAControlIsAPlainDesktopControl) {
  TComponent owner;
  auto& c = NewComponent<TZelControl>(owner);
  EXPECT_FALSE(c.IsWeb());
  EXPECT_EQ(c.JSComponent(), nullptr);
  c.SetBounds(1, 2, 3, 4);
  c.SetVisible(false);
  EXPECT_EQ(c.Width(), 3);
}

TEST(ComponentModel, DesignModeMakesNoWebInstances) {
  TExtThread session;
  TSessionScope scope(&session);
  SetDesignMode(true);
  TComponent owner;
  auto& c = NewComponent<TZelControl>(owner);
  // Switched back before the checks, so that a failure cannot leave the mode on for later tests.
  // The control remains without a web instance, because that was decided when it was constructed.
  SetDesignMode(false);
  EXPECT_FALSE(c.IsWeb());
  EXPECT_EQ(session.CleanResponse(), "");
}

TEST(ComponentModel, BorderAndCursorTables) {
  // The 9 lies outside the named styles and, like the default style, gives no CSS.
  const std::vector<std::pair<int, const char*>> borders = {
      {ubsNone, "none"},           {ubsSingle, "thin solid gray"},        {ubsSolid, "thin solid gray"},
      {ubsInset, "thin inset white"}, {ubsOutset, "thin outset white"},  {ubsFrameLowered, "2px groove white"},
      {ubsFrameRaised, "2px ridge white"}, {ubsDefault, ""},             {9, ""},
  };
  for (auto [style, css] : borders) EXPECT_EQ(BorderCSS(style), css) << style;
  // An empty text means that there is no CSS cursor for the code. That holds for some of the
  // negative codes and for the positive 5. Several codes share one cursor: 0, -1 and -2 all give
  // "default".
  const std::vector<std::pair<int, const char*>> cursors = {
      {0, "default"}, {-1, "default"}, {-2, "default"},     {-3, "crosshair"}, {-4, "text"},
      {-5, ""},       {-6, "move"},    {-7, "s-resize"},    {-8, "nwse-resize"}, {-9, "w-resize"},
      {-10, "n-resize"}, {-11, "wait"}, {-12, "move"},      {-13, "no-drop"},  {-14, "col-resize"},
      {-15, "row-resize"}, {-16, ""},  {-17, "wait"},       {-18, ""},         {-19, "progress"},
      {-20, "help"},  {-21, "pointer"}, {-22, "move"},      {-23, ""},         {5, ""},
  };
  for (auto [code, css] : cursors) EXPECT_EQ(CursorCSS(code), css) << code;
}

}  // namespace
}  // namespace zel
