/*
 * Checks the helper through which a component writes JavaScript for its client mirror, and then
 * the text functions around it. A fake component owns the helper and answers its questions about
 * names, mirror and event parameters; what the helper writes lands in the session's response,
 * which the tests read and mostly compile. Events go the other way: a binding stores a C++ handler
 * and writes a client listener, and HandleEvent later runs the handlers that match. Whether the
 * response still holds the mirror's declaration decides if a property becomes a config entry or a
 * call.
 */
#include "jsmodel/ZelJSHelper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "jsmodel/ComponentMarkers.h"
#include "jsmodel/Ext.h"
#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/Colors.h"
#include "platform/core/DateTime.h"
#include "platform/http/HttpTypes.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// A component as the helper sees it: owns the helper, has one default mirror.
class TFakeComponent : public IZelCommon {
 public:
  // Helper is the last member, so it is built when the others are ready and destroyed before them.
  // It is given this, so moving the component to another address would leave it pointing at the
  // old one.
  explicit TFakeComponent(bool web = true) : FWeb(web), Helper(std::make_unique<TZelJSHelper>(this)) {}

  std::string GetComponentName() const override { return "Button1"; }
  std::string GetComponentClassName() const override { return "TZelButton"; }
  TExtObject* GetJSComponent() const override { return Mirror; }
  bool IsConfiguring() const override { return false; }
  bool IsWebComponent() const override { return FWeb; }
  // This is a piece of JavaScript and not a finished parameter text: the quoted & and the variable
  // _S_ID are joined to the params string in the browser.
  std::string GetEventExtraParams() const override { return "\"&\"+_S_ID"; }
  TZelComponent* GetComponent() const override { return nullptr; }
  TExtHandleEventIntercept GetEventIntercept() override {
    return [this](TExtObject*, const std::string& name) { Intercepted = name; };
  }
  std::string GetOwnerFormName() const override { return "Form1"; }
  std::string GetEventStatement(const std::string&, TExtObject*) override { return Statement; }
  std::string GetEventParams(const std::string&, TExtObject*) override { return GetEventExtraParams(); }
  bool GetAsyncRequest() const override { return true; }

  // Handlers a test binds.
  void OnFirst(TExtObject*, const std::string& name, TZelStrings*) { Calls.push_back("first:" + name); }
  void OnSecond(TExtObject*, const std::string& name, TZelStrings*) { Calls.push_back("second:" + name); }

  bool FWeb;
  TExtObject* Mirror = nullptr;
  std::string Statement;
  std::string Intercepted;
  std::vector<std::string> Calls;
  std::unique_ptr<TZelJSHelper> Helper;
};

// Members are destroyed in reverse order, so the component and its helper go while the scope and
// session still exist. The reference helper binds to an object inside component and must stay
// declared after it.
class JSHelperTest : public ::testing::Test {
 protected:
  JSHelperTest() : scope(&session) {
    session.FParams = {"SCRIPT_NAME=/app"};
    panel = new TExtComponent();
    // Besides its own name the panel reserves O1 to O3 for its lists, so the next named object in
    // a test is O4.
    panel->JSCreate("Ext.Panel");  // O0; the registry keeps it
    component.Mirror = panel;
  }

  // What the browser receives; every answer must also compile.
  std::string Answer() {
    std::string text = session.CleanResponse();
    test::ExpectValidJS(text);
    return text;
  }
  // A later request: the answer starts empty.
  void NextRequest() { session.Response.Clear(); }

  TExtThread session;
  TSessionScope scope;
  TExtComponent* panel;
  TFakeComponent component;
  TZelJSHelper& helper = *component.Helper;
};

// The form of the argument decides its treatment: a braced list is formatted as values, so {"x"}
// becomes a quoted "x", while a bare string is script taken as it stands, so "1" becomes 1 and
// "{}" an empty object. A leading # calls a global function instead of a member of the mirror.
TEST_F(JSHelperTest, CallsAndAssignments) {
  NextRequest();
  helper.JSCall("setTitle", {"A"});
  helper.JSCall("#alert", {"x"});
  helper.JSCallCatch("#f", "1");
  helper.JSCallCatch("doLayout", "");
  helper.JSCallGlobal("_sdrg_", {panel, false});
  helper.JSAssign("draggable", "{}");
  helper.JSAssign("tabIndex", {3});
  // The character \x01 is replaced by the mirror's name. The dot after it is no hex digit, so the
  // escape ends there.
  helper.JSCode("\x01.el.dom.title=\"t\";");
  helper.JSCall("", {"ignored"});
  helper.JSAdd("  foo()  ");
  helper.JSAdd("/*x*/");
  EXPECT_EQ(Answer(),
            "O0.setTitle(\"A\");alert(\"x\");try{f(1)}catch(e){};try{O0.doLayout()}catch(e){};_sdrg_(O0,false);"
            "O0.draggable={};O0.tabIndex=3;O0.el.dom.title=\"t\";foo();");
}

TEST_F(JSHelperTest, ClientListenersAreOnCalls) {
  NextRequest();
  helper.JSAddListener("show", helper.JSFunction("a", "b;"));
  helper.JSAddListener("hide", "function(){c();}");
  // A %0 in the body becomes the parameter P0, and the body's value is returned. The form with two
  // arguments names its parameters itself and adds no return.
  helper.JSAddElListener("click", helper.JSFunction("%0.focus();"));
  EXPECT_EQ(Answer(),
            "O0.on(\"show\",function(a){b;});O0.on(\"hide\",function(){c();});"
            "O0.el.on(\"click\",function(P0){return P0.focus();});");
}

TEST_F(JSHelperTest, ConfigEntriesWhileDeclaredCallsAfterwards) {
  helper.JSConfig({"a", 1, "b", "x", "data-x", true});
  helper.JSConfig("title", {"T"});
  helper.JSConfig("listeners", "{}");
  // The third argument is the client method for later requests. While the declaration is open the
  // pair is written as width:10; after NextRequest the same call gives O0.setWidth(10), and with
  // an empty method name it writes nothing.
  helper.JSProperty("width", 10, "setWidth");
  helper.JSProperty("html", {"<b>"}, "update");
  EXPECT_EQ(Answer(),
            " O0=new Ext.Panel({a:1,b:\"x\",\"data-x\":true,title:\"T\",listeners:{},width:10,"
            "html:\"\\x3Cb\\x3E\"});O0.nm=\"O0\";");
  NextRequest();
  helper.JSProperty("width", 10, "setWidth");
  helper.JSProperty("html", {"<b>"}, "update");
  helper.JSProperty("nothing", 1, "");
  EXPECT_EQ(Answer(), "O0.setWidth(10);O0.update(\"\\x3Cb\\x3E\");");
  EXPECT_THROW(helper.JSConfig("title", {"late"}), EExtBridgeError);
  EXPECT_THROW(helper.JSConfig({"odd", 1, "count"}), EExtBridgeError);
}

TEST_F(JSHelperTest, DeferredObjectsAndArraysBecomeOneEntryEach) {
  // Two calls for the same key collect into one object. Written at once they would put
  // layoutConfig into the literal twice, and JavaScript keeps just the last one.
  helper.JSConfigObject("layoutConfig", "align", {"stretch"});
  helper.JSConfigObject("layoutConfig", {"pack", "start", "padding", 2});
  helper.JSConfigArray("tools", {1, 2});
  helper.JSConfigArray("tools", {"x"});
  helper.JSConfigPlugin("", {"ptype", "dd"});
  helper.JSConfigPlugin(" Ext.ux.Fit ", {"w", 1});
  EXPECT_EQ(session.CleanResponse(), " O0=new Ext.Panel({});O0.nm=\"O0\";");  // nothing before loading completes
  helper.LoadCompleted();
  EXPECT_EQ(Answer(),
            " O0=new Ext.Panel({layoutConfig:{align:\"stretch\",pack:\"start\",padding:2},tools:[1,2,\"x\"],"
            "plugins:[{ptype:\"dd\"},Ext.create(\"Ext.ux.Fit\",{w:1})]});O0.nm=\"O0\";");
  helper.LoadCompleted();  // the accumulations are gone
  std::string text = session.Response.Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '['), 2);
}

TEST_F(JSHelperTest, ValuesAreConsumedByTheirFormatter) {
  NextRequest();
  helper.JSCall("on", {"x", helper.JSFunction("%0.setValue(%1);")});
  helper.JSCall("apply", {helper.JSObject({"a", 1}), helper.JSObject("b:2"), helper.JSArray({1, "y"}),
                          helper.JSArray("3,4"), helper.JSStatement("Ext.getBody()"), helper.JSFunction("a", "b;")});
  EXPECT_EQ(Answer(),
            "O0.on(\"x\",function(P0,P1){return P0.setValue(P1);});"
            "O0.apply({a:1},{b:2},[1,\"y\"],[3,4],Ext.getBody(),function(a){b;});");
  // JSTypeIs compares the whole class name and JSTypeHas looks for a part of it, both without
  // regard to case; Ext.Pan is a mere prefix and so fails the first.
  EXPECT_TRUE(helper.JSTypeIs("ext.panel"));
  EXPECT_TRUE(helper.JSTypeHas("PANEL"));
  EXPECT_FALSE(helper.JSTypeIs("Ext.Pan"));
}

TEST_F(JSHelperTest, BindingEmitsOneListenerPerEventHandlerAndMirror) {
  // Method and object together identify a handler: binding this one to click again changes
  // nothing, while OnSecond on the same object counts as a different one.
  auto first = TZelJSEvent::Of<&TFakeComponent::OnFirst>(&component);
  component.Statement = "this.busy=1";
  // The list holds pairs of parameter name and client expression. %0.nm is evaluated in the
  // browser, so it turns into encodeURIComponent(P0.nm), where P0 is the listener's first
  // argument.
  helper.JSAddEvent("click", {"this", "%0.nm"}, nullptr, first);
  helper.JSAddEvent("click", {"this", "%0.nm"}, nullptr, first);  // already bound
  EXPECT_EQ(helper.EventCount(), 1);
  std::string text = Answer();
  EXPECT_NE(text.find("O4= (function(P0){this.busy=1;return Ext.Ajax.request({url:\"/app/HandleEvent\","
                      "params:\"Ajax=1&IsEvent=1&Obj=O0&Evt=click&this=\"+encodeURIComponent(P0.nm)+\"\"+\"&\"+_S_ID,"
                      "success:AjaxSuccess,failure:AjaxFailure,async:false,obj:O0,e:\"click\"});});"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("O4.nm=\"O4\";O0.on(\"click\",O4);"), std::string::npos) << text;
  // The search starts at the on call, so the request inside O4's function body, which comes
  // earlier, is not counted.
  EXPECT_EQ(text.find("Ext.Ajax.request", text.find("O0.on")), std::string::npos) << "the request moved into the listener";
  EXPECT_TRUE(helper.JSHasEvent("CLICK", first));
  EXPECT_TRUE(helper.JSHasEvent(first));
  EXPECT_TRUE(helper.JSHasEvent("click", {}));
  EXPECT_FALSE(helper.JSHasEvent("click", TZelJSEvent::Of<&TFakeComponent::OnSecond>(&component)));

  // With options the mirror is passed as scope.
  helper.JSAddEvent("resize", {}, helper.JSObject({"buffer", 50}), first, "");
  EXPECT_NE(Answer().find(".on(\"resize\",O5,O0,{buffer:50});"), std::string::npos);
}

TEST_F(JSHelperTest, UnbindingRemovesTheListenerOnTheClient) {
  auto first = TZelJSEvent::Of<&TFakeComponent::OnFirst>(&component);
  auto second = TZelJSEvent::Of<&TFakeComponent::OnSecond>(&component);
  helper.JSAddEvent("click", {}, nullptr, first);
  helper.JSAddEvent("click", {}, nullptr, second);
  helper.JSAddEvent("dblclick", {}, nullptr, first);
  NextRequest();
  helper.JSRemoveEvent("click", second);
  // The un call has to come before delete, as it needs the function that O5 still refers to.
  EXPECT_EQ(Answer(), "O0.un(\"click\",O5);delete O5;");
  EXPECT_EQ(session.FindObject("O5"), nullptr);
  NextRequest();
  helper.JSDeleteEvents();
  EXPECT_EQ(Answer(), "O0.un(\"click\",O4);delete O4;O0.un(\"dblclick\",O6);delete O6;");
  EXPECT_EQ(helper.EventCount(), 0);
}

TEST_F(JSHelperTest, DispatchCallsMatchingHandlersInBindingOrder) {
  TExtComponent* other = new TExtComponent();
  other->JSCreate("Ext.Button");
  helper.JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TFakeComponent::OnSecond>(&component));
  helper.JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TFakeComponent::OnFirst>(&component), "", other);
  helper.JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TFakeComponent::OnFirst>(&component));
  helper.JSAddEvent("show", {}, nullptr, TZelJSEvent::Of<&TFakeComponent::OnFirst>(&component));
  // Click matches the bindings made as click, and the handlers receive the spelling used in this
  // call. Of the four bindings the second belongs to another mirror and the fourth to another
  // event, which leaves OnSecond and then OnFirst. The result is true because the helper outlived
  // its handlers.
  EXPECT_TRUE(helper.HandleEvent("Click", panel, nullptr));
  EXPECT_EQ(component.Calls, (std::vector<std::string>{"second:Click", "first:Click"}));
}

// Handlers that free the component that owns the helper.
struct TSelfDestroying {
  std::unique_ptr<TFakeComponent> Component = std::make_unique<TFakeComponent>();
  int Later = 0;
  bool InnerResult = true;
  // Deletes the helper whose HandleEvent is still running, so that method must not touch its own
  // members after this handler returns.
  void Destroy(TExtObject*, const std::string&, TZelStrings*) { Component.reset(); }
  void Count(TExtObject*, const std::string&, TZelStrings*) { ++Later; }
  void Nested(TExtObject* mirror, const std::string&, TZelStrings*) {
    InnerResult = Component->Helper->HandleEvent("close", mirror, nullptr);
  }
};

TEST_F(JSHelperTest, HandlerThatDestroysItsComponentEndsTheDispatch) {
  TSelfDestroying owner;
  owner.Component->Mirror = panel;
  // A plain pointer, since owner.Component becomes null during the dispatch. It dangles once
  // HandleEvent returns and is not used again.
  TZelJSHelper* h = owner.Component->Helper.get();
  h->JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TSelfDestroying::Destroy>(&owner));
  h->JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TSelfDestroying::Count>(&owner));
  EXPECT_FALSE(h->HandleEvent("click", panel, nullptr));
  EXPECT_EQ(owner.Later, 0);
  EXPECT_EQ(owner.Component, nullptr);
}

TEST_F(JSHelperTest, DestructionInsideANestedDispatchEndsTheOuterOneToo) {
  TSelfDestroying owner;
  owner.Component->Mirror = panel;
  TZelJSHelper* h = owner.Component->Helper.get();
  h->JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TSelfDestroying::Nested>(&owner));
  h->JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TSelfDestroying::Count>(&owner));
  // Reached from inside the click handler: click runs Nested, which dispatches close, which runs
  // Destroy. Two dispatches of a deleted helper are then on the stack, and the outer one must
  // notice as well, or it would go on to Count through bindings that no longer exist.
  h->JSAddEvent("close", {}, nullptr, TZelJSEvent::Of<&TSelfDestroying::Destroy>(&owner));
  EXPECT_FALSE(h->HandleEvent("click", panel, nullptr));
  EXPECT_FALSE(owner.InnerResult);
  EXPECT_EQ(owner.Later, 0);
}

TEST_F(JSHelperTest, HelperOutlivingItsMirrorFreesNothingTwice) {
  auto component2 = std::make_unique<TFakeComponent>();
  auto* button = new TExtComponent();
  button->JSCreate("Ext.Button");
  component2->Mirror = button;
  component2->Helper->JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TFakeComponent::OnFirst>(component2.get()));
  button->Free(false);  // the component frees its client objects before its helper
  component2.reset();   // ASan reports a second free of the listener
}

TEST_F(JSHelperTest, MissingMirrorAndNonWebComponents) {
  component.Mirror = nullptr;
  try {
    helper.JSCall("x", "");
    FAIL() << "no exception";
  } catch (const EExtBridgeError& e) {
    EXPECT_STREQ(e.what(), "There is no Default JavaScript Object. [Button1 : TZelButton]");
  }
  TFakeComponent desktop(false);
  // The mirror is present, so the silence checked below comes from the component's mode and not
  // from a missing object.
  desktop.Mirror = panel;
  NextRequest();
  desktop.Helper->JSCall("x", {"y"});
  desktop.Helper->JSConfig("a", "1");
  desktop.Helper->JSAddEvent("click", {}, nullptr, TZelJSEvent::Of<&TFakeComponent::OnFirst>(&desktop));
  EXPECT_EQ(desktop.Helper->JSObject("a:1"), nullptr);
  EXPECT_EQ(desktop.Helper->JSFunction("x;"), nullptr);
  EXPECT_TRUE(session.Response.Empty());
}

TEST_F(JSHelperTest, AdoptedMirrorGetsIdInterceptAndPlacementMarkers) {
  auto* window = new TExtComponent();
  window->JSCreate("Ext.window.Window");  // O4
  helper.JSHackObject(window);
  EXPECT_TRUE(window->FAsyncCall);
  ASSERT_TRUE(window->FHandleEventIntercept);
  window->FHandleEventIntercept(window, "close");
  EXPECT_EQ(component.Intercepted, "close");
  InsertAtComponentMarker(session, window->FJSName, "_cdo_(\"W\",O4,null,F);");
  // The literal is split because the digits 99 would otherwise be read as part of the hex escape
  // \x04.
  InsertAtComponentMarker(session, "O\x04" "99\x04", "lost();");  // not declared: nothing happens
  EXPECT_EQ(Answer(),
            " O0=new Ext.Panel({});O0.nm=\"O0\"; O4=new Ext.window.Window({id:\"O4_id\"});O4.nm=\"O4\";"
            "_cdo_(\"W\",O4,null,F);");
}

TEST_F(JSHelperTest, ComponentBlockMovesInFrontOfItsContainer) {
  session.Response.Append(kBlockEndMarker + ComponentMarker(panel->FJSName));
  auto* item = new TExtComponent();
  item->JSCreate("Ext.Button");  // O4, declared after its container
  // The button's declaration is still open, so this text lands inside its config literal and moves
  // along with the block.
  item->JSCode("text:\"B\"");
  session.Response.Append(kBlockEndMarker + ComponentMarker(item->FJSName));
  // A container whose config names O4 needs that variable assigned first, so the block declared
  // later has to run earlier.
  HoistComponentBlock(session, item->FJSName, panel->FJSName);
  EXPECT_EQ(Answer(), " O4=new Ext.Button({text:\"B\"});O4.nm=\"O4\"; O0=new Ext.Panel({});O0.nm=\"O0\";");
  HoistComponentBlock(session, item->FJSName, panel->FJSName);  // already in front
  EXPECT_EQ(session.CleanResponse(), " O4=new Ext.Button({text:\"B\"});O4.nm=\"O4\"; O0=new Ext.Panel({});O0.nm=\"O0\";");
}

// ---------------------------------------------------------------------------------------------
// Text utilities

TEST(ZelJSText, EventURLAndMarkers) {
  TExtThread session;
  TSessionScope scope(&session);
  session.FParams = {"SCRIPT_NAME=/app"};
  TExtObject obj;
  obj.FJSName = "O1A";
  EXPECT_EQ(EventURL(obj, "click"), "\"/app/HandleEvent?IsEvent=1&Obj=O1A&Evt=click&\"+_S_ID");
  test::ExpectValidJS("var u=" + EventURL(obj, "click") + ";");
  EXPECT_EQ(ComponentMarker("O5"), "/*[O5]*/");
}

TEST(ZelJSText, Colors) {
  EXPECT_EQ(ColorToCSS(clRed), "#FF0000");
  EXPECT_EQ(ColorToCSS(clBlue), "#0000FF");
  // The lowest byte is red: 0x123456 splits into red 56, green 34 and blue 12, the reverse of the
  // CSS order.
  EXPECT_EQ(ColorToCSS(0x123456), "#563412");
  EXPECT_EQ(ColorToCSS(-1), "none");
  EXPECT_EQ(ColorToCSS(clNone), "rgba(0,0,0,0)");
  EXPECT_EQ(ColorToCSS(clBtnFace), "#F0F0F0");
  EXPECT_EQ(ColorToCSS(clWindowText), "#000000");
}

TEST(ZelJSText, SessionIdFromURL) {
  // The id is found as a plain parameter or inside a value that is itself encoded, where %3D and
  // %26 act as = and &. In _fp_=E1%3Dx%26_S_ID%3Denc%26E2%3Dy it is the text between _S_ID%3D and
  // the next %26, so enc. Without _S_ID the result is empty.
  struct Case {
    const char* url;
    const char* id;
  } cases[] = {
      {"IsEvent=1&Obj=O1&_S_ID=abc&x=1", "abc"},
      {"IsEvent=1&_fp_=&E1=x&_S_ID=fromfp&Evt=click", "fromfp"},     // _gv_ text spliced in
      {"IsEvent=1&_fp_=E1%3Dx%26_S_ID%3Denc%26E2%3Dy&Evt=click", "enc"},
      {"a=1&__EXECURL__HandleEvent%3FObj%3DO1%26_S_ID%3Dexec&b=2", "exec"},
      {"a=1&b=2", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionIdFromURL(c.url), c.id) << c.url;
}

TEST(ZelJSText, ScriptFlattening) {
  EXPECT_EQ(LineCommentsToBlock("a(); // note\r\nb(); var u=\"http://x\"; // c */ d\nc();"),
            "a(); /* note*/\r\nb(); var u=\"http://x\"; /* c * / d*/\nc();");
  EXPECT_EQ(LineCommentsToBlock("s='//x'; t=\"a\\\"//\"; // end"), "s='//x'; t=\"a\\\"//\"; /* end*/");
  // With false the header stays but loses the function's name; with true just the body remains.
  // The two spaces after the brace are one for the \r\n pair and one for the tab.
  EXPECT_EQ(FlattenScript("function show(a, b) {\r\n\treturn a; // first\n}", false),
            "function(a, b) {  return a; /* first*/ }");
  EXPECT_EQ(FlattenScript("function show(a, b) {\r\n\treturn a;\n}", true), " {  return a; }");
  EXPECT_EQ(FlattenScript("x=1;\ny=2;", true), "x=1; y=2;");
  std::string script = ScriptListToText({"<SCRIPT type=\"text/javascript\">", "a(); // one", "b()", "</Script>"});
  EXPECT_EQ(script, "a(); /* one*/b();");
  test::ExpectValidJS(script);
  test::ExpectValidJS("var f=" + FlattenScript("function f(a) {\n  // x\n  return a; // */ y\n}", false));
}

TEST(ZelJSText, ParameterDecoding) {
  EXPECT_EQ(PercentDecode("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(DecodeParam("%C3%A4+x%E2%80%8By"), "\xC3\xA4+xy");
  EXPECT_EQ(DecodeParam("%E4", "iso-8859-1"), "\xC3\xA4");
  EXPECT_EQ(DecodeParam("%E4"), "\xEF\xBF\xBD");  // malformed UTF-8
  // The internal marker characters never come from outside, escaped or not.
  EXPECT_EQ(DecodeParam("a%01b%02c%03d%04e%05f\x03g"), "abcdefg");
  // \x03 is dropped here too, so the result is plain text that ParamToVariant would not read as a
  // typed value; \x06 is not among the reserved characters and stays.
  EXPECT_EQ(PercentDecode("%03b%03true%06"), "btrue\x06");
  EXPECT_EQ(StringToBytes("\xC3\xA4\xE2\x82\xAC", "iso-8859-1"), "\xE4?");
  EXPECT_EQ(StringToBytes("\xC3\xA4"), "\xC3\xA4");
  EXPECT_EQ(RemoveNameDelimiters("O\x04" "5\x04.x"), "O5.x");

  // A letter between two \x03 characters is a type prefix, b for Boolean and d for date. The
  // literals are split after \x03 because b, d and digits would be taken into the hex escape.
  EXPECT_TRUE(ParamToVariant("\x03" "b\x03TRUE").AsBool());
  EXPECT_EQ(ParamToVariant("\x03" "b\x03no").GetKind(), TJSValue::Kind::Boolean);
  EXPECT_FALSE(ParamToVariant("\x03" "b\x03no").AsBool());
  TJSValue date = ParamToVariant("\x03" "d\x03" "20240229133005");
  ASSERT_EQ(date.GetKind(), TJSValue::Kind::Date);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", date.AsFloat()), "2024-02-29 13:30:05");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", ParamToVariant("\x03" "d\x03" "20230115").AsFloat()), "2023-01-15");
  // 2023 is not a leap year, so the day does not exist and the value is 0, the same as for text
  // that is no date.
  EXPECT_EQ(ParamToVariant("\x03" "d\x03" "20230229").AsFloat(), 0);
  EXPECT_EQ(ParamToVariant("\x03" "d\x03" "2023x").AsFloat(), 0);
  EXPECT_EQ(ParamToVariant("plain").AsString(), "plain");
  EXPECT_EQ(ParamToVariant("\x03" "b\x03").AsString(), "\x03" "b\x03");
}

TEST(ZelJSText, SmallConversions) {
  EXPECT_EQ(URLPathEncode("a b/\xC3\xA4%?#"), "a%20b/%C3%A4%25%3F%23");
  EXPECT_TRUE(IsTextContentType("Text/html"));
  EXPECT_FALSE(IsTextContentType("tex"));
  EXPECT_FALSE(IsTextContentType("application/json"));
  EXPECT_EQ(LineBreaksToHTML("a\r\nb\rc\nd"), "a<br>b<br>c<br>d");

  http::TIdHTTPRequestInfo request;
  http::TIdHTTPCookie stale;
  stale.Name = "stale";
  request.Cookies.push_back(stale);
  // Both spellings of the header name are read and blanks around = are trimmed. The empty piece
  // and noname, which has no =, are skipped, which leaves a, b and c.
  request.RawHeaders = {{"Cookie", "a=1; b = two"}, {"Host", "x"}, {"cookie", "c=3;;noname"}};
  ParseCookies(request);
  ASSERT_EQ(request.Cookies.size(), 3u);
  EXPECT_EQ(request.Cookies[1].Name, "b");
  EXPECT_EQ(request.Cookies[1].Value, "two");
  EXPECT_EQ(request.Cookies[2].Name, "c");
}

TEST(ZelJSText, ThemeCSSName) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time from sharing a directory that one of
  // them deletes.
  fs::path root = fs::temp_directory_path() / ("zel_theme_" + std::to_string(::getpid()));
  fs::create_directories(root / "ext" / "resources" / "css");
  fs::create_directories(root / "themes" / "resources" / "css");
  std::ofstream(root / "ext" / "resources" / "css" / "ext-all-gray.css") << "x";
  std::ofstream(root / "themes" / "resources" / "css" / "ext-all-zel_dark.css") << "x";
  // A theme is present if resources/css below either directory holds ext-all- plus its name: gray
  // is found under ext and zel_dark under themes. The result is empty when there is no such file.
  EXPECT_EQ(ThemeCSSName("gray", root / "themes", root / "ext"), "gray");
  EXPECT_EQ(ThemeCSSName("zel_dark", root / "themes", root / "ext"), "zel_dark");
  EXPECT_EQ(ThemeCSSName("neptune", root / "themes", root / "ext"), "");
  EXPECT_EQ(ThemeCSSName("Default", root / "themes", root / "ext"), "");
  EXPECT_EQ(ThemeCSSName("../ext/resources/css/ext-all-gray", root / "themes", root / "ext"), "");
  fs::remove_all(root);
}

}  // namespace
}  // namespace zel
