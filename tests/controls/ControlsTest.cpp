// The standard controls' answers: first render and later renders of buttons, labels, panels and
// group boxes, the button's click with ModalResult, and a form description using every class.
// Every answer must also be valid JavaScript (Node).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/zelGUIRenderRoot.h"
#include "controls/zelButton.h"
#include "controls/zelGroupBox.h"
#include "controls/zelImageList.h"
#include "controls/zelLabel.h"
#include "controls/zelPanel.h"
#include "controls/zelStandardControls.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/Reader.h"
#include "themes/zelGUITheme.h"
#include "tests/component_model/ComponentModelFixture.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// A form that records the modal results its buttons hand over.
class TRecordingForm : public TZelRenderRoot {
 public:
  using TZelRenderRoot::TZelRenderRoot;
  // Replaces the base behaviour, so a modal result is only recorded and each test can check which
  // clicks delivered one, and in what order.
  void SetModalResult(int value) override { Results.push_back(value); }
  std::vector<int> Results;
};

// The fixture creates its form as a TRecordingForm, so form->Results can be read without a cast.
class ControlsTest : public test::TFormFixture<TRecordingForm> {
 protected:
  template <class T>
  T& Add(const std::string& name, TControl* parent) {
    return AddContainer<T>(name, parent);
  }
  static std::string Obj(const TZelControl& c) { return ObjectName(c); }
};

// ------------------------------------------------------------------------------------- buttons

TEST(StripAcceleratorsTest, DoubledAmpersandStaysOneOtherMarksAreDropped) {
  // The text is taken from left to right: a pair gives one "&", and a single mark vanishes. In
  // "&&&x" the first two form a pair and the third belongs to x, leaving "&x". A lone mark at the
  // end is dropped too.
  const std::pair<const char*, const char*> cases[] = {
      {"&Save", "Save"}, {"Save && close", "Save & close"}, {"&&&x", "&x"}, {"a&", "a"}, {"", ""}, {"&&", "&"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(StripAccelerators(in), out) << in;
}

// The expected text holds the generated names O0 for the form, O8 for the button and OC for the
// listener. They depend on the order in which objects are created, so a component added before the
// button would change them all.
TEST_F(ControlsTest, ButtonFirstRenderAndLaterRender) {
  auto& b = Add<TZelButton>("Button1", form);
  b.SetBounds(8, 16, 75, 25);
  b.SetCaption("&Save && close");
  b.SetModalResult(1);  // no OnClick: the click listener is still there
  EXPECT_EQ(Render(),
            " O0=new Ext.container.Container({id:\"O0_id\",layout:\"absolute\",width:400,height:300,x:0,y:0});"
            "O0.nm=\"O0\";_cdo_(\"Form1\");_cdo_(null,O0,null,Form1);"
            " O8=new Ext.button.Button({id:\"O8_id\",text:\"Save & close\",scale:\"medium\",width:75,height:25,x:8,y:16});"
            "O8.nm=\"O8\";_cdo_(\"Button1\",O8,null,Form1);O0.add(O8);"
            " OC= (function(P0){return Ext.Ajax.request({url:\"/app/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O8"
            "&Evt=click&this=\"+encodeURIComponent(P0.nm)+\"\"+_gv_(O0),success:AjaxSuccess,failure:AjaxFailure,obj:O8,e:\"click\"});});"
            "OC.nm=\"OC\";O8.on(\"click\",OC);O0.render(document.body);");
  // Starts a new request, so the next answer holds only what changed since the first render.
  NextEvent();
  b.SetCaption("&Go");
  b.SetScale(bbsLarge);
  b.SetModalResult(0);  // no OnClick either: the listener goes
  // With neither a handler nor a modal result left, the listener is detached first and its client
  // variable deleted afterwards.
  EXPECT_EQ(Render(), "O8.setText(\"Go\");O8.setScale(\"large\");O8.un(\"click\",OC);delete OC;");
}

// In automatic mode a height from 24 gives medium and one from 32 gives large; below that nothing
// is written. Small is the client default and is left out even when set explicitly.
// SetScaleButton(false) stops only the automatic choice, so an explicit bbsLarge is still written
// for a height of 20.
TEST_F(ControlsTest, ButtonScaleFollowsHeightOrIcon) {
  struct Case {
    int height;
    TZelButtonScale scale;
    bool scaleButton;
    const char* expected;  // the "scale" entry, or none
  };
  const Case cases[] = {
      {23, bbsAuto, true, nullptr},     {24, bbsAuto, true, "medium"}, {25, bbsAuto, true, "medium"},
      {31, bbsAuto, true, "medium"},    {32, bbsAuto, true, "large"},  {106, bbsAuto, true, "large"},
      {106, bbsAuto, false, nullptr},   {20, bbsLarge, false, "large"}, {40, bbsSmall, true, nullptr},
  };
  for (const Case& c : cases) {
    // The distance from the array's start is the case's index, which gives each button its own
    // name on the shared form.
    auto& b = Add<TZelButton>("B" + std::to_string(&c - cases), form);
    b.SetBounds(0, 0, 75, c.height);
    b.SetScale(c.scale);
    b.SetScaleButton(c.scaleButton);
    const std::string text = Render();
    const size_t at = text.find("scale:");
    if (c.expected)
      EXPECT_NE(text.find(std::string("scale:\"") + c.expected + "\""), std::string::npos) << c.height << " " << text;
    else
      EXPECT_EQ(at, std::string::npos) << c.height << " " << text;
    // The buttons stay on the form. Without a new request the next answer could still hold an
    // earlier button's scale and satisfy the search wrongly.
    NextEvent();
  }
}

TEST_F(ControlsTest, ButtonClickHandsItsModalResultToTheForm) {
  auto& plain = Add<TZelButton>("Ok", form);
  plain.SetModalResult(1);
  auto& freed = Add<TZelButton>("Gone", form);
  freed.SetModalResult(2);
  // The button is destroyed while its own click is being handled, so the code after the handler
  // may not touch it without checking that it still exists.
  freed.OnClick = [](TComponent* sender) { FreeComponent(sender); };
  auto& raising = Add<TZelButton>("Raise", form);
  raising.SetModalResult(3);
  raising.OnClick = [](TComponent*) { throw std::runtime_error("handler failed"); };
  auto& disabled = Add<TZelButton>("Off", form);
  disabled.SetModalResult(4);
  auto& hidden = Add<TZelButton>("Hidden", form);
  hidden.SetModalResult(5);
  Render();
  // Both are switched off only after the first render, so they were rendered with a listener, as
  // for a click already on its way from the client.
  disabled.SetEnabled(false);
  hidden.SetVisible(false);
  NextEvent({"this=x"});

  // Enters where a client event would arrive, so the checks for enabled and visible state are part
  // of what is tested.
  auto click = [](TZelButton& b) { b.JSComponent()->FHandleEventIntercept(b.JSComponent(), "click"); };
  click(plain);
  click(freed);  // destroyed by its own handler: no result
  EXPECT_THROW(click(raising), std::runtime_error);
  click(disabled);  // a click that still arrives is ignored
  click(hidden);
  // The 3 is there although that handler threw: the modal result is handed over even when an
  // exception leaves the click. The 2 is absent because its button no longer existed after the
  // handler.
  EXPECT_EQ(form->Results, (std::vector<int>{1, 3}));
  EXPECT_EQ(form->FindComponent("Gone"), nullptr);
}

TEST_F(ControlsTest, AButtonFollowsItsActionAndRunsItsOnExecute) {
  auto& action = NewComponent<TZelAction>(*form);
  action.SetName("SaveAction");
  action.SetCaption("&Save");
  std::vector<std::string> log;
  // The sender must be the action itself, even though a button was clicked.
  action.OnExecute = [&](TComponent* sender) { log.push_back(sender == &action ? "execute" : "wrong sender"); };
  auto& linked = Add<TZelButton>("Linked", form);
  linked.SetAction(&action);  // no OnClick: the action alone brings the click listener
  auto& own = Add<TZelButton>("Own", form);
  // Linked like the other button but with its own OnClick, so the two can be compared at each step
  // below.
  own.SetAction(&action);
  own.OnClick = [&](TComponent*) { log.push_back("own click"); };
  EXPECT_EQ(linked.Caption(), "&Save");
  const std::string first = Render();
  EXPECT_NE(first.find(Obj(linked) + "=new Ext.button.Button({id:\"" + Obj(linked) + "_id\",text:\"Save\""),
            std::string::npos)
      << first;
  EXPECT_NE(first.find(Obj(linked) + ".on(\"click\""), std::string::npos) << first;

  // Every change of the action shows on each button at once.
  NextEvent({"this=x"});
  // Set on the action alone; the buttons are not touched, so whatever they send or report must
  // have come through the link.
  action.SetCaption("Store");
  action.SetEnabled(false);
  const std::string changed = Render();
  for (const TZelButton* b : {&linked, &own}) {
    EXPECT_NE(changed.find(Obj(*b) + ".setText(\"Store\");"), std::string::npos) << changed;
    EXPECT_NE(changed.find(Obj(*b) + ".setDisabled(true)"), std::string::npos) << changed;
    EXPECT_FALSE(b->Enabled());
  }

  // A click runs the action (a disabled one does nothing); a button's own OnClick wins.
  action.SetEnabled(true);
  NextEvent({"this=x"});
  auto click = [](TZelButton& b) { b.JSComponent()->FHandleEventIntercept(b.JSComponent(), "click"); };
  click(linked);
  click(own);
  EXPECT_EQ(log, (std::vector<std::string>{"execute", "own click"}));
  action.SetEnabled(false);
  // Enabling the button by hand lets the click through to the action, whose own disabled state
  // must then stop it.
  linked.SetEnabled(true);  // a stray click while the action is off
  click(linked);
  EXPECT_EQ(log.size(), 2u);

  // The action goes: the buttons keep what they show and forget it; the listener of the button
  // without handlers goes with it.
  NextEvent({"this=x"});
  // Freed while both buttons still point to it, so each has to drop its pointer by itself.
  FreeComponent(&action);
  EXPECT_EQ(linked.Action(), nullptr);
  EXPECT_EQ(own.Action(), nullptr);
  EXPECT_EQ(linked.Caption(), "Store");
  const std::string after = Render();
  // Without the action, OnClick or a modal result this button has no use for clicks. The other one
  // still has OnClick and must keep its listener.
  EXPECT_NE(after.find(Obj(linked) + ".un(\"click\""), std::string::npos) << after;
  EXPECT_EQ(after.find(Obj(own) + ".un(\"click\""), std::string::npos) << after;
}

// An enabled mask is written in full at the first render. Later changes to its message, wait flag
// and target go out one by one, while colour and opacity travel only with a full emission. The
// test follows one mask through these stages and keeps a plain and a disabled one for comparison.
TEST_F(ControlsTest, AButtonsScreenMaskGoesToItsClientObjectAndFollowsChanges) {
  auto& plain = Add<TZelButton>("Plain", form);
  plain.ScreenMask().SetEnabled(true);
  auto& save = Add<TZelButton>("Save", form);
  save.ScreenMask().SetEnabled(true);
  save.ScreenMask().SetMessage("Saving...");
  save.ScreenMask().SetTarget(form);
  save.ScreenMask().SetColor(clRed);
  // Opacity is held between 0 and 1: 1.5 is stored as 1 here, and -1 as 0 further down.
  save.ScreenMask().SetOpacity(1.5);
  EXPECT_EQ(save.ScreenMask().Opacity(), 1.0);
  auto& off = Add<TZelButton>("Off", form);
  // Setting a message does not enable the mask, so nothing about this one may reach the client.
  off.ScreenMask().SetMessage("never");
  const std::string first = Render();
  // All defaults but Enabled: no message, no attributes, the button itself covered.
  EXPECT_NE(first.find(Obj(plain) + ".zelMask={ldMask:true,maskWaitData:false,maskUseMsg:true};" + Obj(plain) +
                       ".zelMask.targetObj=null;"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find(Obj(save) + ".zelMask={ldMask:true,maskMsg:\"Saving...\",maskWaitData:false,maskUseMsg:true,"
                                   "maskAttribs:{color:\"#FF0000\",opacity:1}};" +
                       Obj(save) + ".zelMask.targetObj=" + Obj(*form) + ";"),
            std::string::npos)
      << first;
  EXPECT_EQ(first.find(Obj(off) + ".zelMask"), std::string::npos) << first;

  // After the render each change goes alone; colour and opacity wait for the next full emission.
  NextEvent();
  save.ScreenMask().SetMessage("Wait");
  save.ScreenMask().SetWaitData(true);
  save.ScreenMask().SetColor(clBlue);
  save.ScreenMask().SetOpacity(-1);
  EXPECT_EQ(save.ScreenMask().Opacity(), 0.0);
  save.ScreenMask().SetTarget(nullptr);
  // Colour and opacity changed as well but are absent from this exact text. A cleared target is
  // sent as undefined, while a mask rendered without one gets null.
  EXPECT_EQ(Render(), Obj(save) + ".zelMask.maskMsg=\"Wait\";" + Obj(save) + ".zelMask.maskWaitData=true;" + Obj(save) +
                          ".zelMask.targetObj=undefined;");
  NextEvent();
  save.ScreenMask().SetEnabled(false);
  // Switching off sends only the flag; the rest of the client's mask object stays as it was.
  EXPECT_EQ(Render(), Obj(save) + ".zelMask.ldMask=false;");
  NextEvent();
  save.ScreenMask().SetEnabled(true);
  // Switching on again sends the whole object, and with it the blue and the opacity of 0 that had
  // been held back.
  EXPECT_NE(Render().find("maskAttribs:{color:\"#0000FF\",opacity:0}"), std::string::npos);

  // Server code shows and hides a mask itself.
  NextEvent();
  save.ScreenMask().ShowMask("Please wait");
  save.ScreenMask().HideMask();
  // Both are one-time calls, sent in the order they were made, without a change to the mask's
  // settings.
  EXPECT_EQ(Render(), Obj(save) + ".showMask(\"Please wait\");" + Obj(save) + ".hideMask();");

  // A target that goes is forgotten.
  auto& panel = Add<TZelPanel>("Cover", form);
  plain.ScreenMask().SetTarget(&panel);
  FreeComponent(&panel);
  // The target is not owned, so the mask has to let go of it when the panel is freed.
  EXPECT_EQ(plain.ScreenMask().Target(), nullptr);
}

TEST_F(ControlsTest, AScreenMaskIsReadFromADescription) {
  auto& b = Add<TZelButton>("Masked", form);
  // Reads into a button that already exists; the dotted names change its own mask object in place.
  LoadFromDescription(b,
                      "object Masked: TZelButton\n"
                      "  ScreenMask.Enabled = True\n"
                      "  ScreenMask.Message = 'Loading'\n"
                      "  ScreenMask.Opacity = 0.25\n"
                      "end\n");
  EXPECT_TRUE(b.ScreenMask().Enabled());
  EXPECT_EQ(b.ScreenMask().Message(), "Loading");
  EXPECT_DOUBLE_EQ(b.ScreenMask().Opacity(), 0.25);
}

TEST_F(ControlsTest, AScreenMaskComponentSwitchesTheMaskOfItsAttachedControl) {
  // Must come before loading, since the description creates its components by class name.
  RegisterStandardControls();
  // Owns the second form, which is separate from the fixture's, and frees it at the end of the
  // test.
  TComponent holder;
  auto& f = NewComponent<TZelRenderRoot>(holder);
  f.SetName("Form1");
  LoadFromDescription(f,
                      "object Form1: TZelRenderRoot\n"
                      "  object Login: TZelButton\n"
                      "  end\n"
                      "  object Box: TZelPanel\n"
                      "  end\n"
                      "  object LoginMask: TZelScreenMask\n"
                      "    AttachedControl = Login\n"
                      "    DisplayMessage = 'Checking...'\n"
                      "    TargetControl = Box\n"
                      "  end\n"
                      "end\n");
  auto* login = dynamic_cast<TZelButton*>(f.FindComponent("Login"));
  auto* box = dynamic_cast<TZelPanel*>(f.FindComponent("Box"));
  auto* mask = dynamic_cast<TZelScreenMask*>(f.FindComponent("LoginMask"));
  // Stops the test here if a lookup or cast gave null, as the lines below follow all three
  // pointers.
  ASSERT_TRUE(login && box && mask);
  // The description never enables anything on the button: attaching the mask component alone
  // switches the button's own mask on and passes on the message and target.
  EXPECT_TRUE(login->ScreenMask().Enabled());
  EXPECT_EQ(login->ScreenMask().Message(), "Checking...");
  EXPECT_EQ(login->ScreenMask().Target(), box);
  // The fixture's Render() works on its own form, so this one is rendered explicitly and the
  // answer read from the session.
  RenderForm(f);
  const std::string first = session.CleanResponse();
  EXPECT_NE(first.find(Obj(*login) + ".zelMask={ldMask:true,maskMsg:\"Checking...\""), std::string::npos) << first;
  EXPECT_NE(first.find(Obj(*login) + ".zelMask.targetObj=" + Obj(*box) + ";"), std::string::npos) << first;

  // Later changes go to the attached control's mask.
  session.Response.Clear();
  mask->SetDisplayMessage("Again");
  mask->SetEnabled(false);
  EXPECT_EQ(session.CleanResponse(),
            Obj(*login) + ".zelMask.maskMsg=\"Again\";" + Obj(*login) + ".zelMask.ldMask=false;");
  // Controls that go are forgotten.
  FreeComponent(box);
  // Freeing the target leaves the component attached to the button; each link is forgotten
  // separately.
  EXPECT_EQ(mask->TargetControl(), nullptr);
  FreeComponent(login);
  EXPECT_EQ(mask->AttachedControl(), nullptr);
  mask->SetEnabled(true);  // nothing attached: nothing happens
}

// --------------------------------------------------------------------------------------- labels

TEST_F(ControlsTest, LabelTextPlainOrHTMLAndAlignment) {
  auto& plain = Add<TZelLabel>("L1", form);
  plain.SetCaption("Na&me <b>");
  auto& html = Add<TZelLabel>("L2", form);
  html.SetTextConversion(txtHTML);
  html.SetCaption("<b>&bold</b>");
  html.SetAlignment(taRightJustify);
  const std::string first = Render();
  // Auto-sized: no width or height; transparent: no background.
  EXPECT_NE(first.find("new Ext.form.Label({id:\"O8_id\",cls:\"x-zellabel\",text:\"Name \\x3Cb\\x3E\",x:0,y:0})"),
            std::string::npos) << first;
  EXPECT_NE(first.find("html:\"\\x3Cb\\x3E&bold\\x3C/b\\x3E\""), std::string::npos) << first;
  EXPECT_NE(first.find("text-align:right"), std::string::npos) << first;
  NextEvent();
  plain.SetCaption("A&&B");
  html.SetCaption("<i>x</i>");
  html.SetAlignment(taCenter);
  // The extra false tells the client's setText() not to encode the HTML; the plain label leaves it
  // out and relies on the default encoding.
  EXPECT_EQ(Render(), "O8.setText(\"A&B\");OC.setText(\"\\x3Ci\\x3Ex\\x3C/i\\x3E\",false);"
                      "OC.setElProp(\"textAlign\",\"center\",3);");
}

// --------------------------------------------------------------------------------------- panels

TEST_F(ControlsTest, PanelCaptionHeaderAndCollapse) {
  // This panel has a caption, a title bar and a collapsed state, while the one below has none of
  // them and shows the short form.
  auto& p = Add<TZelPanel>("Panel1", form);
  p.SetBounds(10, 10, 200, 100);
  // Escaped twice on its way out: first as HTML, giving "a&lt;b", then together with the table
  // around it as a JavaScript string.
  p.SetCaption("a<b");
  // No title text is set, so the header gets a non-breaking space instead of an empty string.
  p.SetTitleVisible(true);
  p.SetCollapsible(true);
  p.SetCollapsed(true);
  auto& bare = Add<TZelPanel>("Panel2", form);
  bare.SetShowCaption(false);
  const std::string first = Render();
  EXPECT_NE(first.find("bodyBorder:false,html:\"\\x3Ctable border=\\\"0\\\" width=\\\"100%\\\" height=\\\"100%\\\"\\x3E"
                       "\\x3Ctr\\x3E\\x3Ctd id=\\\"O8_id_td\\\" style=\\\"font:11px Tahoma;color:#000000;text-align:center\\\"\\x3E"
                       "a&lt;b\\x3C/td\\x3E\\x3C/tr\\x3E\\x3C/table\\x3E\",title:\"&#160;\",collapsible:true,"
                       "collapseDirection:Ext.Component.DIRECTION_BOTTOM,headerPosition:\"top\""),
            std::string::npos) << first;
  EXPECT_NE(first.find("O8.sizeLocked=true;O8.collapse();"), std::string::npos) << first;
  EXPECT_NE(first.find("Evt=collapse&w=\"+encodeURIComponent(P0.getWidth())"), std::string::npos) << first;
  // Without caption and title the header is switched off explicitly, and the size is the panel's
  // default of 256 by 128.
  EXPECT_NE(first.find("bodyBorder:false,header:false,width:256,height:128"), std::string::npos) << first;

  // The client reports the collapsed size: the server takes it without sending it back.
  std::vector<std::string> log;
  p.OnExpand = [&](TComponent*) { log.push_back("expand"); };
  // These are the parameters the client sends with the event: the panel's new width and height.
  NextEvent({"w=200", "h=26"});
  p.JSComponent()->FHandleEventIntercept(p.JSComponent(), "collapse");
  EXPECT_TRUE(p.Collapsed());
  EXPECT_EQ(p.Height(), 26);
  // Only the size lock is released. The new height of 26 came from the client, so sending it back
  // would be redundant.
  EXPECT_EQ(Render(), "O8.sizeLocked=false;");
  NextEvent({"w=x", "h=100"});  // an invalid size is ignored
  p.JSComponent()->FHandleEventIntercept(p.JSComponent(), "expand");
  // The width was not a number, so the valid height of 100 was dropped with it: the two are taken
  // together or not at all. The expand event itself still runs its handler.
  EXPECT_EQ(p.Height(), 26);
  EXPECT_EQ(log, std::vector<std::string>{"expand"});
  NextEvent();
  p.SetTitle("Orders");
  p.SetAlignment(taLeftJustify);
  // The expand event had cleared the collapsed state, so this is a real change and is sent.
  p.SetCollapsed(true);
  EXPECT_EQ(Render(), "O8.setTitle(\"Orders\");"
                      "document.getElementById(\"O8_id_td\").style.textAlign=\"left\";O8.sizeLocked=true;O8.collapse();");
}

TEST_F(ControlsTest, ClientAreasOfPanelsAndGroupBoxes) {
  auto& p = Add<TZelPanel>("P", form);
  p.SetBounds(0, 0, 200, 100);
  auto& s = Add<TZelSimplePanel>("S", form);
  s.SetBounds(0, 0, 200, 100);
  auto& g = Add<TZelGroupBox>("G", form);
  g.SetBounds(0, 0, 200, 100);
  // Gives the header sizes used in the expected rectangles, so the cases follow the theme's
  // defaults and not fixed numbers.
  const TZelThemeProps theme;  // no session theme: the default metrics
  struct Case {
    std::function<void()> set;
    TControl* control;
    TRect rect;
  };
  // The cases build on each other, so their order matters. A plain border takes one pixel from
  // each side, 200 to 198, and a raised frame two, giving 196. The title bar then takes from the
  // height, or from the width once it is moved to the left.
  const Case cases[] = {
      {[] {}, &p, {0, 0, 198, 98}},
      {[&] { p.SetBorderStyle(ubsNone); }, &p, {0, 0, 200, 100}},
      {[&] { p.SetBorderStyle(ubsFrameRaised); }, &p, {0, 0, 196, 96}},
      {[&] { p.SetTitleVisible(true); }, &p, {0, 0, 196, 96 - theme.PanelHeaderHeight}},
      {[&] { p.SetTitlePosition(tpLeft); }, &p, {0, 0, 196 - theme.PanelHeaderWidth, 96}},
      {[] {}, &s, {0, 0, 200, 100}},
      {[&] { s.SetBorder(true); }, &s, {0, 0, 198, 98}},
      {[] {}, &g, {10, 15, 188, 90}},
  };
  for (const Case& c : cases) {
    // Applied just before the check; an empty function checks a control as it was created.
    c.set();
    EXPECT_EQ(c.control->ClientRect(), c.rect) << c.control->Name() << " case " << (&c - cases);
  }
}

// Child positions are sent relative to the group's inner area, which starts at 10, 15. A button at
// 30, 40 therefore goes out as 20, 25, and one at 4, 5 would be negative and is raised to 0.
TEST_F(ControlsTest, GroupBoxTitleAndChildOffsets) {
  auto& g = Add<TZelGroupBox>("Group1", form);
  g.SetCaption("&Options");
  auto& b = Add<TZelButton>("Button1", &g);
  b.SetBounds(30, 40, 75, 23);
  auto& edge = Add<TZelButton>("Button2", &g);
  edge.SetBounds(4, 5, 75, 23);  // inside the frame: clamped at 0
  const std::string first = Render();
  EXPECT_NE(first.find("new Ext.form.FieldSet({id:\"O8_id\",layout:\"absolute\",title:\"Options\",width:185,height:105"),
            std::string::npos) << first;
  EXPECT_NE(first.find("width:75,height:23,x:20,y:25}"), std::string::npos) << first;
  EXPECT_NE(first.find("width:75,height:23,x:0,y:0}"), std::string::npos) << first;
  NextEvent();
  g.SetCaption("A&&B");
  b.SetBounds(50, 40, 75, 23);
  // Only the left edge moved, so a position call is sent without a size: 50 less the offset of 10
  // gives 40.
  EXPECT_EQ(Render(), "O8.setTitle(\"A&B\");_sps_(" + Obj(b) + ",40,25,false,O8);");
}

// ------------------------------------------------------------------------------- a description

TEST_F(ControlsTest, ADescriptionUsingEveryClassReads) {
  RegisterStandardControls();
  // The first line is a placeholder that is cut off below. The objects cover references to
  // components declared earlier (Images, Action, ScreenMask.Target), nesting to two levels and
  // sub-object properties.
  const std::string text = R"(object Form1: TRecordingFormForDescription
  object ZelImageList1: TZelImageList
    Width = 24
    Height = 24
    ImageFormat = ifPNG
  end
  object CloseAction: TZelAction
    Caption = 'Close'
  end
  object ZelPanel1: TZelPanel
    Left = 32
    Top = 24
    Width = 256
    Height = 64
    Visible = False
    ShowCaption = False
    Caption = 'ZelPanel1'
    Collapsible = True
    CollapseDirection = cdLeft
    TitlePosition = tpBottom
    object ZelButton1: TZelButton
      Left = 72
      Top = 24
      Width = 100
      Height = 25
      Caption = 'ShowModal()'
      ModalResult = 2
      Images = ZelImageList1
      ImageIndex = 0
      IconAlign = iaTop
      Cancel = True
      Default = True
    end
  end
  object ZelLabel1: TZelLabel
    Left = 112
    Top = 544
    Width = 401
    Height = 13
    Caption = 'In MainModule "EnableSynchronousOperations" property must be True'
    Font.Style = [fsBold]
    TextConversion = txtHTML
  end
  object ZelButton2: TZelButton
    Action = CloseAction
    ScreenMask.Enabled = True
    ScreenMask.Target = ZelPanel1
  end
  object ZelGroupBox1: TZelGroupBox
    Caption = 'Group'
    object ZelSimplePanel1: TZelSimplePanel
      Border = True
    end
  end
end
)";
  TComponent holder;
  auto& f = NewComponent<TZelRenderRoot>(holder);
  f.SetName("Form1");
  // Keeps the text from the first line break on, so a header with the class actually used can be
  // put in front.
  const std::string described = text.substr(text.find('\n'));
  LoadFromDescription(f, "object Form1: TZelRenderRoot" + described);
  auto* button = dynamic_cast<TZelButton*>(f.FindComponent("ZelButton1"));
  auto* list = dynamic_cast<TZelImageList*>(f.FindComponent("ZelImageList1"));
  auto* panel = dynamic_cast<TZelPanel*>(f.FindComponent("ZelPanel1"));
  ASSERT_TRUE(button && list && panel);
  EXPECT_EQ(button->Images(), list);
  EXPECT_EQ(button->ModalResult(), 2);
  EXPECT_EQ(button->IconAlign(), iaTop);
  // The nesting in the text becomes the parent, although the button is looked up on the form like
  // the others.
  EXPECT_EQ(button->Parent(), panel);
  EXPECT_EQ(panel->CollapseDirection(), cdLeft);
  EXPECT_EQ(list->ImageFormat(), ifPNG);
  auto* closer = dynamic_cast<TZelButton*>(f.FindComponent("ZelButton2"));
  ASSERT_NE(closer, nullptr);
  EXPECT_EQ(closer->Action(), f.FindComponent("CloseAction"));
  // ZelButton2 has no caption of its own in the description; it takes over the one of CloseAction.
  EXPECT_EQ(closer->Caption(), "Close");
  EXPECT_EQ(closer->ScreenMask().Target(), panel);
  RenderForm(f);
  const std::string out = session.CleanResponse();
  test::ExpectValidJS(out);
  // ZelPanel1 is invisible, yet the button inside it is still part of the answer.
  EXPECT_NE(out.find("iconAlign:\"top\",iconCls:\"x-zel-btn-icon-top\""), std::string::npos) << out;
  EXPECT_NE(out.find("collapseDirection:Ext.Component.DIRECTION_LEFT"), std::string::npos) << out;
}

}  // namespace
}  // namespace zel
