// Emission rules of the mirrors: golden texts as the browser receives them, each also checked to be
// valid JavaScript with Node.
#include "jsmodel/ExtBridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "jsmodel/ZelJSText.h"
#include "tests/jsmodel/NodeCheck.h"

namespace zel {
namespace {

// A mirror whose member calls are made with its own class name, like the Ext wrappers' methods.
class TTestComponent : public TExtFunction {
 public:
  static constexpr std::string_view kClassName = "TTestComponent";
  std::string_view ClassName() const override { return kClassName; }
  // Tells a call on the object itself from a call on a getter's result: a class name accepted here
  // starts a new command, while another one, such as TExtElement, continues the last.
  bool IsOwnClassName(std::string_view name) const override {
    return TExtFunction::IsOwnClassName(name) || name == kClassName;
  }
  std::string JSClassName() const override { return "Ext.Panel"; }
  TTestComponent* Call(std::string_view member, const TJSValues& args = {}) {
    // The trailing ";" makes this a statement; without it JSCode would take the text as a config
    // entry of the declaration.
    JSCode(FJSName + "." + std::string(member) + "(" + FormatValues(args) + ");", "TTestComponent");
    return this;
  }
};

// Each test gets its own session with numbering from 0, which is why the expected texts can name
// O0, O1 and so on literally.
class EmissionTest : public ::testing::Test {
 protected:
  // The answer as the browser receives it; also queued for the Node check.
  std::string Answer() {
    // Cleaning leaves the response in place, so a second Answer() in the same request returns the
    // earlier text again plus what was added since.
    std::string text = session.CleanResponse();
    zel::test::ExpectValidJS(text);
    return text;
  }
  // A new request: the answer starts empty, the session (names, registry) goes on.
  void NextRequest() { session.Response.Clear(); }
  TTestComponent* Declare() {
    auto* c = new TTestComponent();  // registered by its declaration: the session frees it
    // Takes the next name and writes the declaration into the answer; config entries given later
    // in the same request still land between its braces.
    c->Create();
    return c;
  }

  TExtThread session{"S1"};
  // Declared after the session so that it is destroyed first, while the session it points to still
  // exists.
  TSessionScope scope{&session};
};

TEST_F(EmissionTest, NamesCountInUpperCaseHex) {
  std::vector<std::string> names;
  // RemoveComments leaves the U+0004 marks around the number, hence the extra erase in `clean`.
  for (int i = 0; i < 17; ++i) names.push_back(RemoveComments(Declare()->FJSName));
  auto clean = [](std::string s) {
    std::erase(s, '\x04');
    return s;
  };
  EXPECT_EQ(clean(names[0]), "O0");
  EXPECT_EQ(clean(names[9]), "O9");
  EXPECT_EQ(clean(names[10]), "OA");
  EXPECT_EQ(clean(names[15]), "OF");
  EXPECT_EQ(clean(names[16]), "O10");
  EXPECT_NE(session.FindObject("O10"), nullptr);
  Answer();
}

TEST_F(EmissionTest, DeclarationWithConfigEntries) {
  // The next name takes this number and the counter moves on. It isn't reset between requests, so
  // the second panel becomes O6.
  session.Sequence = 5;
  auto* panel = Declare();
  // Text without a closing ";" is a config entry and goes inside the braces of the declaration;
  // several are joined with commas, as with a:1 and b:2 below.
  panel->JSCode("title:\"A\"");
  EXPECT_EQ(Answer(), " O5=new Ext.Panel({title:\"A\"});O5.nm=\"O5\";");

  NextRequest();
  auto* other = Declare();
  other->JSCode("a:1");
  other->JSCode("b:2");
  EXPECT_EQ(Answer(), " O6=new Ext.Panel({a:1,b:2});O6.nm=\"O6\";");
}

TEST_F(EmissionTest, ConstructorWithParenthesisIsAssignedNotNewed) {
  auto* fn = new TExtFunction();
  // The "(" marks the text as an expression that already yields a value, so it is assigned as it
  // stands, with neither "new" nor a config object.
  fn->DeclareVar("(function(){return 1;});");
  EXPECT_EQ(Answer(), " O0= (function(){return 1;});O0.nm=\"O0\";");
}

TEST_F(EmissionTest, ConfigEntryOfAnEarlierRequestFailsButStatementWorks) {
  auto* panel = Declare();
  NextRequest();
  try {
    // The declaration left with the previous answer, so there are no braces left to put the entry
    // into.
    panel->JSCode("title:\"A\"");
    FAIL() << "no error";
  } catch (const EExtBridgeError& e) {
    // The literal is split after \x04 because a hex escape swallows all hex digits that follow:
    // "\x040" would be one character. The message keeps the U+0004 marks, since cleaning applies
    // to the answer alone.
    EXPECT_EQ(std::string(e.what()),
              "Config Option: O\x04" "0\x04->title:\"A\"<br/>is refering a previous request,<br/>it's not allowed "
              "in AJAX request or JS handler.<br/>Use equivalent Public Property or Method instead.");
  }
  panel->Call("setTitle", {"A"});
  EXPECT_EQ(Answer(), "O0.setTitle(\"A\");");
}

TEST_F(EmissionTest, EntryWithoutNameIsAMissingSemicolon) {
  EXPECT_THROW(
      {
        try {
          // Called on the session there is no object whose declaration could take a config entry,
          // so the text can only be a statement lacking its ";".
          session.JSCode("alert(1)");
        } catch (const EExtBridgeError& e) {
          EXPECT_STREQ(e.what(), "Missing ';' in command: alert(1)");
          // Thrown on so that EXPECT_THROW sees it too: the inner handler checks the message, the
          // outer macro the type.
          throw;
        }
      },
      EExtBridgeError);
}

TEST_F(EmissionTest, StatementOnUnregisteredNameNeedsDeclaration) {
  try {
    // The third argument names the receiver. O99 was not declared in this session, so the call is
    // refused, and the message joins the class name given with the member taken from the text.
    session.JSCode("O\x04" "99\x04.hide();", "TExtComponent", "O\x04" "99\x04");
    FAIL() << "no error";
  } catch (const EExtBridgeError& e) {
    EXPECT_STREQ(e.what(), "Public property or Method: 'TExtComponent.hide' requires explicit 'var' declaration.");
  }
  session.JSCode("O\x04" "99\x04.hide();", "TExtSingletonThing", {});
  session.JSCode("Ext.get(O\x04" "99\x04).hide();", "TExtComponent", {});  // the name is not the receiver
  EXPECT_EQ(Answer(), "O99.hide();Ext.get(O99).hide();");
}

TEST_F(EmissionTest, ReferencedLaterDeclarationMovesInFront) {
  auto* first = Declare();
  auto* second = Declare();
  // O0 now needs O1, which is declared after it. The constructor of O1 has to move ahead or the
  // browser would read an undefined variable; its "nm" assignment stays where it was.
  first->JSCode("items:" + second->FJSName);
  // The moved declaration leaves its U+0003 (and so, after cleaning, nothing) behind.
  EXPECT_EQ(Answer(), " O1=new Ext.Panel({}); O0=new Ext.Panel({items:O1});O0.nm=\"O0\";O1.nm=\"O1\";");
  // An earlier declaration stays where it is.
  NextRequest();
  auto* a = Declare();
  auto* b = Declare();
  // Here the name referred to is already declared further up, so the order of the answer doesn't
  // change.
  b->JSCode("ref:" + a->FJSName);
  EXPECT_EQ(Answer(), " O2=new Ext.Panel({});O2.nm=\"O2\"; O3=new Ext.Panel({ref:O2});O3.nm=\"O3\";");
}

TEST_F(EmissionTest, GetterResultChainsTheNextCall) {
  auto* panel = Declare();
  NextRequest();
  // Leaves "O0.getEl();" as the last command, both in the answer and in the object's record.
  panel->Call("getEl");
  panel->JSCode(panel->FJSName + ".hide();", "TExtElement");  // a call on the getter's result
  EXPECT_EQ(Answer(), "O0.getEl().hide();");
  // The record keeps the name marks, and it was updated together with the answer: it holds the
  // chained command, not the bare getter.
  EXPECT_EQ(panel->LastCommand(), "O\x04" "0\x04.getEl().hide();");
  // A call of the object's own class starts a new command.
  panel->Call("show");
  EXPECT_EQ(Answer(), "O0.getEl().hide();O0.show();");
}

TEST_F(EmissionTest, CapturedFunctionIsTakenBackAsValue) {
  auto* panel = Declare();
  NextRequest();
  // The lambda runs at once, inside this call, and what it emits is captured. Until the result is
  // used as a value, the text also stands in the answer as an ordinary statement.
  TExtFunction* fn = panel->JSFunction([&] { panel->Call("hide"); });
  EXPECT_FALSE(InJSFunction());
  EXPECT_EQ(Answer(), "O0.hide();");
  // A mirror followed by `true` in the list is written as a function around its command. Using it
  // takes "O0.hide();" back out of the answer, so the call isn't run twice.
  panel->Call("on", {"click", fn, true});
  EXPECT_EQ(Answer(), "O0.on(\"click\",function(){return O0.hide();});");

  NextRequest();
  TExtFunction* silent = panel->JSFunction([&] { panel->Call("hide"); }, true);
  // The odd "return }" follows from the rule for placing "return ": it goes after the last ";"
  // that doesn't end the body, here the one after hide(), inside the try block. It is valid
  // JavaScript and returns undefined.
  EXPECT_EQ(FormatValues({silent, true}), "function(){try{O\x04" "0\x04.hide();return }catch(e){};}");
  EXPECT_EQ(Answer(), "");
}

TEST_F(EmissionTest, CaptureRestoresTheAnswerWhenTheMethodThrows) {
  auto* panel = Declare();
  std::string before = session.Response.Text();
  // The lambda emits before it throws, so the capture has something to undo: both the half-written
  // text and the in-function flag must be put back.
  EXPECT_THROW(panel->JSFunction([&] {
    panel->Call("hide");
    throw EExtBridgeError("boom");
  }),
               EExtBridgeError);
  EXPECT_EQ(session.Response.Text(), before);
  EXPECT_FALSE(InJSFunction());
}

TEST_F(EmissionTest, ExpressionPlaceholdersAreReplacedWhenCleaning) {
  auto* panel = Declare();
  // Fixes the placeholder numbers: 26 is 1A in hex, and between two 7s it gives 71A7, which is
  // 29095. JSString then takes 27, 1B in hex, and so gets 71B7.
  session.Sequence = 26;
  int placeholder = panel->JSExpression("%s.getWidth()/2", {"win"});
  EXPECT_EQ(placeholder, -29095);
  panel->JSCode("width:" + std::to_string(placeholder));
  std::string text = panel->JSString("%s", {"abc"});
  EXPECT_EQ(text, "-$71B7");
  EXPECT_EQ(Answer(), " O0=new Ext.Panel({width:win.getWidth()/2});O0.nm=\"O0\";");
  // The string placeholder was not used in the answer, yet cleaning drops it along with the one it
  // replaced.
  EXPECT_TRUE(session.JSReturns.empty());
}

TEST_F(EmissionTest, AjaxEventRequestBecomesListenerFunction) {
  session.FParams = {"SCRIPT_NAME=/app"};
  auto* panel = Declare();
  NextRequest();
  // The list alternates names and values. "%0.getValue()" becomes an expression on the handler's
  // first parameter, encoded in the browser, while constants are encoded here. The quote turns
  // into \x2522: JavaScript reads \x25 as "%", giving %22, and the text itself contains no "%2"
  // that could pass for a handler parameter.
  panel->Ajax("click", {"a", 1, "v", "%0.getValue()", "t", "x\"y"}, true);
  std::string listener = FormatValues({panel, true});
  EXPECT_EQ(listener,
            "function(P0){return Ext.Ajax.request({url:\"/app/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O\x04" "0\x04"
            "&Evt=click&a=1&v=\"+encodeURIComponent(P0.getValue())+\"&t=x\\x2522y\",success:AjaxSuccess,failure:AjaxFailure,async:false,"
            "obj:O\x04" "0\x04,e:\"click\"});}");
  // Formatting the request as a value took it out of the answer; otherwise it would be sent at
  // once instead of on the click.
  EXPECT_EQ(Answer(), "");
  panel->JSCode(panel->FJSName + ".on(\"click\"," + listener + ");");
  // No text is compared here; the call is for its Node check of the assembled listener.
  Answer();
}

TEST_F(EmissionTest, AjaxWithTextDownloadAndMethodURI) {
  auto* panel = Declare();
  NextRequest();
  // Leaves "async:false" out of the request; compare the listener of the previous test, which has
  // it.
  panel->FAsyncCall = true;
  panel->AjaxWithText("Save", "id:1");
  EXPECT_EQ(Answer(), "Ext.Ajax.request({url:\"/Save\",params:{Ajax:1,id:1},success:AjaxSuccess,failure:AjaxFailure});");
  EXPECT_EQ(panel->MethodURI("Get", {"id", 5}), "/Get?id=5");
  EXPECT_EQ(panel->RequestDownload("File", {"n", "a b"})->FJSName, "function(){Download.src=\"/File?n=a\\x2520b\";}");
  NextRequest();
  panel->Ajax("M", {1, 2});  // a name that is not a string
  // The fault is reported to the user in the answer instead of thrown. rfind with position 0 tests
  // for a prefix, so the rest of the message is left open.
  EXPECT_EQ(Answer().rfind("Ext.Msg.show({title:\"Error\",msg:\"Ajax method: M has an invalid parameter name in place #1\"", 0),
            0u);
}

TEST_F(EmissionTest, ListsOfAnOwnerBecomeItsArrayConfig) {
  auto* owner = Declare();
  auto* list = new TExtObjectList(owner);
  // The list uses up the name O1, although the answer doesn't show it: with an owner, its text
  // becomes the owner's "items" entry. The members are therefore O2 and O3, and their constructors
  // move ahead of the owner's, which refers to them.
  list->Create(owner, "items");
  auto* child = new TTestComponent();
  child->AddTo(list);
  auto* second = new TTestComponent();
  second->AddTo(list);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Objects(1), second);
  // Positions count from 0, and one past the end gives null instead of an error.
  EXPECT_EQ(list->Objects(2), nullptr);
  EXPECT_EQ(Answer(),
            " O2=new Ext.Panel({}); O3=new Ext.Panel({}); O0=new Ext.Panel({items:[O2,O3]});O0.nm=\"O0\";O2.nm=\"O2\";"
            "O3.nm=\"O3\";");
  // Freeing a member empties its slot; the list frees the rest.
  second->Free(true);
  EXPECT_EQ(list->Objects(1), nullptr);
  EXPECT_EQ(session.FindObject("O3"), nullptr);
}

TEST_F(EmissionTest, ListWithoutOwnerIsAVariable) {
  auto* list = new TExtObjectList();
  list->Create(nullptr, "data");
  auto* item = new TExtObject();
  // For a config object the name is the literal itself, so the list writes {a:1} in place, with no
  // variable declared for it.
  item->FISConfigObject = true;
  item->FJSName = "{a:1}";
  list->Add(item);
  EXPECT_EQ(Answer(), " O0=[{a:1}];");
  EXPECT_EQ(session.FindObject("O0"), list);
}

TEST_F(EmissionTest, ValueObjectsAndErrors) {
  auto* panel = Declare();
  NextRequest();
  // The three value objects carry their text in FJSName and add nothing to the answer, which below
  // starts with "function f".
  EXPECT_EQ(panel->JSObject("a:1")->FJSName, "{a:1}");
  EXPECT_EQ(panel->JSObject("a:1", "Ext.data.Store")->FJSName, "Ext.create('Ext.data.Store',{a:1})");
  EXPECT_EQ(panel->JSArray("1,2")->FJSName, "[1,2]");
  panel->JSFunction("f", "a", "return a;");
  panel->Delete();
  session.ErrorMessage("Bad", "x();");
  session.Alert("it's \"ok\"");
  EXPECT_EQ(Answer(),
            "function f(a){return a;};delete O0;Ext.Msg.show({title:\"Error\",msg:\"Bad\",icon:Ext.Msg.ERROR,"
            "buttons:Ext.Msg.OK,fn:function(){x();}});alert(\"it's \\\"ok\\\"\");");
}

TEST_F(EmissionTest, CleaningRemovesCommentsAndMarkersButNotEscapedStrings) {
  auto* panel = Declare();
  panel->JSCode("html:" + QuoteJS("a /* b */ c"));
  std::string answer = Answer();
  EXPECT_EQ(answer, " O0=new Ext.Panel({html:\"a \\/\\* b \\*\\/ c\"});O0.nm=\"O0\";");
  EXPECT_EQ(RemoveComments("a/*x*/b/*open"), "ab/*open");
  EXPECT_EQ(answer.find_first_of("\x03\x04"), std::string::npos);
}

// Cleaning works on raw text too: comments, markers, an unclosed comment, a lone "/" and a NUL.
TEST_F(EmissionTest, CleaningRawText) {
  const struct {
    std::string raw, clean;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a/*x*/b\x03" "c\x04" "d", "abcd"},
      {"/*x*//*y*/", ""},
      {std::string("a\0b/c/*open", 11), std::string("a\0b/c/*open", 11)},
      {"x/", "x/"},
      {"\x04\x04/*/", "/*/"},
  };
  for (const auto& c : cases) {
    session.Response.Assign(c.raw);
    EXPECT_EQ(session.CleanResponse(), c.clean) << c.raw;
  }
}

TEST_F(EmissionTest, PageExtras) {
  session.SetStyle(".a{}");
  // The same rule given twice is kept once; calling SetStyle without an argument clears the block.
  session.SetStyle(".a{}");
  EXPECT_EQ(session.StyleBlock(), "<style>.a{}</style>\r\n");
  session.SetStyle();
  EXPECT_EQ(session.StyleBlock(), "");
  session.SetLibrary("/x.css", true);
  session.SetLibrary("/x.js", false, true);
  EXPECT_EQ(session.FLibraries, "<link rel=stylesheet href=\"/x.css\" />\r\n<script async src=\"/x.js\"></script>\r\n");
  session.SetIconCls({"save"});
  EXPECT_EQ(session.FStyle, ".save{background-image:url(\"/images/save.png\") !important}");
}

// Init binds a new registered name to a value; CreateInternal and CreateSingleton only name.
TEST_F(EmissionTest, InitAndNamedObjects) {
  auto* panel = Declare();  // O0
  NextRequest();
  auto* store = new TExtObject();
  store->Init("Ext.getStore(\"s\")");
  auto* fn = new TExtObject();
  // Init uses the captured getter call as a value, which removes the statement from the answer and
  // leaves "O2=O0.getEl();" alone.
  fn->Init(panel->JSFunction([&] { panel->Call("getEl"); }));
  EXPECT_TRUE(store->FCreated);
  EXPECT_NE(session.FindObject("O1"), nullptr);
  EXPECT_EQ(Answer(), " O1=Ext.getStore(\"s\"); O2=O0.getEl();");

  // Lives on the stack, so it must not be registered, or the session would free it a second time.
  // CreateInternal meets this by building the name from the owner's.
  TExtObject sub;
  sub.CreateInternal(panel, "body");
  EXPECT_EQ(RemoveNameDelimiters(sub.FJSName), "O0.body");
  EXPECT_TRUE(sub.FCreated);
  TExtObject global;
  global.CreateSingleton();
  EXPECT_EQ(global.FJSName, "Object");
  global.CreateSingleton("Ext.Msg");
  EXPECT_EQ(global.FJSName, "Ext.Msg");
  // Unlike CreateInternal, naming a singleton doesn't mark the object as created.
  EXPECT_FALSE(global.FCreated);
  EXPECT_EQ(session.CleanResponse(), " O1=Ext.getStore(\"s\"); O2=O0.getEl();");  // naming emits nothing
}

// The command record: getter calls are kept so that a following value use can take them.
TEST_F(EmissionTest, RecordCommandTable) {
  const std::string get = "O\x04" "1\x04.getEl();";
  const std::string call = "O\x04" "1\x04.x();";
  struct Case {
    std::string before, text, after;
  } cases[] = {
      {"", get, get},
      {"a();", call, "a();\x05" + call},           // a member call on a name joins the record
      {"a();", "alert(1);", "alert(1);"},          // any other text replaces it
      {get + "\x05" + call, "", get},              // a getter before the last entry: drop the last only
      {"O\x04" "1\x04.show();\x05" + call, "", ""},  // no getter: clear
      {get, "", ""},                               // nothing after the getter: clear
  };
  TExtObject obj;
  for (const auto& c : cases) {
    obj.FJSCommand = c.before;
    // U+0005 separates the entries of the record. An empty text stands for a step that takes the
    // last entry away instead of adding one.
    obj.RecordCommand(c.text);
    EXPECT_EQ(obj.FJSCommand, c.after) << RemoveNameDelimiters(c.before) << " + " << RemoveNameDelimiters(c.text);
  }
  obj.FJSCommand = "a;\x05" "b;\x05" "c;";
  EXPECT_EQ(obj.LastCommand(), "c;");
  // LastCommand merely reads, while this removes the oldest entry along with its separator.
  EXPECT_EQ(obj.TakeFirstCommand(), "a;");
  EXPECT_EQ(obj.FJSCommand, "b;\x05" "c;");
}

// In an Ajax request an item of a list of an existing owner is added on the client.
TEST_F(EmissionTest, ListItemsInAnAjaxRequestAreAddedToTheOwner) {
  auto* owner = Declare();  // O0
  auto* list = new TExtObjectList(owner);
  list->Create(owner, "items");  // O1
  NextRequest();
  // The owner already exists in the browser, so its "items" config can no longer change; from here
  // on, additions are written as add or insert calls.
  session.FIsAjax = true;
  auto* fresh = new TTestComponent();
  // Having a name but no declaration lets the constructor be written inside the add() call, where
  // later config entries such as text:"B" still find their place.
  fresh->NewJSName();  // O2, no client object yet
  list->Add(fresh);
  fresh->JSCode("text:\"B\"");
  auto* inserted = new TTestComponent();
  inserted->NewJSName();  // O3
  // An explicit position gives insert(0,...) instead of add(...).
  list->Add(inserted, 0);
  auto* existing = new TTestComponent();
  existing->AddTo(list);  // declared first (O4), then added by name
  auto* second = new TTestComponent();
  second->AddTo(list);  // add() returns the item: a second add must not chain onto the first
  EXPECT_EQ(Answer(),
            " O2=O0.add(new Ext.Panel({text:\"B\"})); O3=O0.insert(0,new Ext.Panel({}));"
            " O4=new Ext.Panel({});O4.nm=\"O4\";O0.add(O4); O5=new Ext.Panel({});O5.nm=\"O5\";O0.add(O5);");
  EXPECT_EQ(session.FindObject("O2"), fresh);
  EXPECT_EQ(list->Count(), 4);
}

// Placeholders: JSString stands for a quoted expression, JSExpression (Method) for a taken command.
TEST_F(EmissionTest, StringAndMethodPlaceholders) {
  auto* panel = Declare();
  NextRequest();
  std::string title = panel->JSString("%s!", {"Hi"});
  panel->Call("setTitle");  // recorded, then taken as the expression's value
  // Takes the recorded setTitle call out of the answer and drops its ";", so that it can stand as
  // an argument.
  int width = panel->JSExpression(panel);
  session.JSCode("a(" + title + "," + std::to_string(width) + ");");
  EXPECT_EQ(Answer(), "a(\"Hi!\",O0.setTitle());");
}

TEST_F(EmissionTest, AjaxWithFunctionAndErrorMessageWithAction) {
  session.FParams = {"SCRIPT_NAME=/app/"};
  auto* panel = Declare();
  NextRequest();
  // The captured text is the parameter list: its command, taken back without the ";".
  panel->AjaxWithFunction("Save", panel->JSFunction([&] { session.JSCode("v:" + panel->FJSName + ".getValue();"); }));
  // A captured function becomes the action without "return" or the final ";". With no action, as
  // in the next call, the fn entry is left out.
  session.ErrorMessage("Failed", panel->JSFunction([&] { panel->Call("close"); }));
  session.ErrorMessage("Plain");
  EXPECT_EQ(Answer(),
            "Ext.Ajax.request({url:\"/app/Save\",params:{Ajax:1,v:O0.getValue()},success:AjaxSuccess,"
            "failure:AjaxFailure,async:false});Ext.Msg.show({title:\"Error\",msg:\"Failed\",icon:Ext.Msg.ERROR,"
            "buttons:Ext.Msg.OK,fn:function(){O0.close()}});Ext.Msg.show({title:\"Error\",msg:\"Plain\","
            "icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");
}

TEST_F(EmissionTest, MethodURIJoinsBaseAndNameWithOneSlash) {
  struct Case {
    const char* base;
    const char* name;
    const char* uri;
  } cases[] = {{"", "Save", "/Save"},          {"", "/Save", "/Save"},         {"/app", "Save", "/app/Save"},
               {"/app/", "Save", "/app/Save"}, {"/app/", "/Save", "/app/Save"}, {"/app", "/Save", "/app/Save"}};
  TExtObject obj;
  for (const auto& c : cases) {
    session.FParams = {std::string("SCRIPT_NAME=") + c.base};
    EXPECT_EQ(obj.MethodURI(c.name), c.uri) << c.base << " + " << c.name;
  }
}

TEST_F(EmissionTest, RequestParameters) {
  // Parameter names differ by case, so b and B are two entries, and just the exact value "true"
  // counts as true. Text that isn't a number, an empty value and a missing name all read as 0.
  session.FParams = {"w=12.5", "n=abc", "b=true", "B=TRUE", "e="};
  TExtObject obj;
  struct Case {
    const char* name;
    double asFloat;
    bool asBoolean;
  } cases[] = {{"w", 12.5, false}, {"n", 0, false}, {"b", 0, true}, {"B", 0, false}, {"e", 0, false}, {"none", 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(obj.QueryAsFloat(c.name), c.asFloat) << c.name;
    EXPECT_EQ(obj.QueryBoolean(c.name), c.asBoolean) << c.name;
  }
}

TEST_F(EmissionTest, CustomScriptAndMissingIconFile) {
  session.SetCustomJS("a();");
  session.SetCustomJS("a();");
  session.SetCustomJS("b();");
  EXPECT_EQ(session.FCustomJS, "a();b();");
  session.SetCustomJS();
  EXPECT_EQ(session.FCustomJS, "");

  // With a document root set, SetIconCls looks for the image file below it and refuses a missing
  // one; the session of PageExtras accepts the same icon without a file.
  struct TRootedSession : TExtThread {
    std::string GetRequestHeader(std::string_view name) const override {
      return name == "Document_Root" ? "/nonexistent-root" : "";
    }
  } rooted;
  try {
    rooted.SetIconCls({"save"});
    FAIL() << "no error";
  } catch (const EExtBridgeError& e) {
    EXPECT_STREQ(e.what(), "Image file: /nonexistent-root/images/save.png not found");
  }
}

// Which session a thread serves is the thread's own business.
TEST(SessionContext, CurrentSessionAndInJSFunctionArePerThread) {
  TExtThread session;
  TSessionScope scope(&session);
  SetInJSFunction(true);
  // Both start with the opposite of what is expected, so the checks fail if the thread doesn't
  // overwrite them.
  TExtThread* seen = &session;
  bool seenInFunction = true;
  std::thread other([&] {
    seen = CurrentSession();
    seenInFunction = InJSFunction();
  });
  // The results may be read only after the join; before it, both threads could touch them at the
  // same time.
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_FALSE(seenInFunction);
  EXPECT_EQ(CurrentSession(), &session);
  EXPECT_TRUE(InJSFunction());
  // The flag belongs to the thread, not to the session, so it would outlast this test and affect
  // the ones after it.
  SetInJSFunction(false);
}

TEST(SessionContext, EmittingWithoutSessionFails) {
  // Relies on earlier scopes having unbound their sessions; with one still current, Create would
  // succeed and the test would prove nothing.
  ASSERT_EQ(CurrentSession(), nullptr);
  TExtObject obj;
  try {
    obj.Create();
    FAIL() << "no error";
  } catch (const ENilSessionError& e) {
    EXPECT_STREQ(e.what(), "Attempt to access nil session reference");
  }
  {
    TExtThread session;
    TSessionScope scope(&session);
    EXPECT_EQ(CurrentSession(), &session);
  }
  EXPECT_EQ(CurrentSession(), nullptr);
}

TEST(SessionContext, SessionFreesRegisteredMirrorsAndKeptReferencesSurvive) {
  auto kept = std::make_unique<TExtObject>();
  {
    TExtThread session;
    TSessionScope scope(&session);
    for (int i = 0; i < 5; ++i) (new TExtObject())->Create();
    kept->Create();
    // Takes the object out of the session's ownership but leaves its name known: O5 still counts
    // as a reference, while looking it up gives no object.
    kept->DeleteFromGarbage(true);  // another holder takes over
    EXPECT_TRUE(session.ExistsReference("O5"));
    EXPECT_EQ(session.FindObject("O5"), nullptr);
    kept->FJSName.clear();
    kept.reset();  // freed by its holder while the session lives
  }
  // AddressSanitizer reports a leak or double free if the registry got it wrong.
}

}  // namespace
}  // namespace zel
