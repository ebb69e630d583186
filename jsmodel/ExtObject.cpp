/*
 * Turns operations on server-side mirror objects into JavaScript text in the current session's
 * answer, and keeps each mirror's recent statements so that they can be chained or taken back as
 * values. Text normally flows from a declaring, Ajax or list method into JSCode, which updates the
 * command record and then hands the text to the session. A mirror needs a name before statements
 * can refer to it, so a declaring method comes first. The taking methods find a recorded command
 * in the answer by its exact text, so record and answer must stay in step. Destructors unhook a
 * mirror from its list, its value owner and the session.
 */
#include "jsmodel/ExtObject.h"

#include <algorithm>
#include <charconv>

#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/JSFormat.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {
bool ContainsStr(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Captures a method's output: the answer is set aside while it runs and put back afterwards, also
// when it throws.
class TResponseCapture {
 public:
  explicit TResponseCapture(TExtThread& session)
      : FSession(session), FSaved(std::move(session.Response)), FSavedInJSFunction(InJSFunction()) {
    // The moved-from answer is replaced by a fresh one, so Captured returns just what was emitted
    // during this object's life.
    FSession.Response = TResponseText();
    SetInJSFunction(true);
  }
  ~TResponseCapture() {
    FSession.Response = std::move(FSaved);
    SetInJSFunction(FSavedInJSFunction);
  }
  std::string Captured() const { return FSession.Response.Text(); }

 private:
  TExtThread& FSession;
  TResponseText FSaved;
  bool FSavedInJSFunction;
};
}  // namespace

// A mirror given an owner must be created with new, because the owner's unique_ptr will delete it.
// The owner's session is used only when the thread serves none.
TExtObject::TExtObject(TExtObject* owner) : FSession(CurrentSession()) {
  if (owner) {
    if (!FSession) FSession = owner->FSession;
    owner->AdoptValue(std::unique_ptr<TExtObject>(this));
  }
}

TExtObject::~TExtObject() {
  // Value objects go with their owner; detached first so they do not look for it while it dies.
  auto values = std::move(FValueObjects);
  for (auto& value : values) value->FValueOwner = nullptr;
  values.clear();
  // The list only lets go of its pointer here. Deleting it would destroy this mirror a second
  // time.
  if (FOwnerList) FOwnerList->ForgetMember(this);
  if (FValueOwner) {
    auto& siblings = FValueOwner->FValueObjects;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it != siblings.end()) {
      // Release comes before erase for the same reason: erasing a slot that still holds the
      // pointer would run this destructor again.
      it->release();
      siblings.erase(it);
    }
  }
  if (FSession) FSession->DeleteFromGarbage(this, false);
}

bool TExtObject::IsOwnClassName(std::string_view name) const {
  return name.starts_with("T") && name == ClassName();
}

std::string TExtObject::EffectiveClassName() const {
  return FExtClassName.empty() ? JSClassName() : FExtClassName;
}

std::string TExtObject::CommandAsFunction(std::string_view Text) const { return TextToJSFunction(Text); }

void TExtObject::DestroyJS() { JSCode("delete " + FJSName + ";"); }

// ---------------------------------------------------------------------------------------------
// Names and declarations

void TExtObject::NewJSName() {
  FSession = &Session();  // the session that will know the name
  FJSName = FSession->NewName();
}

void TExtObject::DeclareVar(std::string_view Constructor) {
  TExtThread& session = Session();
  NewJSName();
  session.AddToGarbage(FJSName, this);
  // The anchor goes before the constructor's closing "});" (or its last two characters). The
  // declaration is built in one buffer: every mirror and every listener passes through here.
  const size_t keep = ContainsStr(Constructor, "});") ? 3 : 2;
  const size_t cut = Constructor.size() >= keep ? Constructor.size() - keep : 0;
  // A value in parentheses is assigned as it is (an anchor at its very start would hide the "(").
  const std::string_view assign = cut > 0 && Constructor.starts_with("(") ? "= " : "=new ";
  FCreated = true;
  std::string decl;
  decl.reserve(1 + 8 + FJSName.size() + assign.size() + Constructor.size() + FJSName.size() + 4);
  decl += marker::kDeclaration;
  decl += "/*var*/ ";
  decl += FJSName;
  decl += assign;
  decl += Constructor.substr(0, cut);
  decl += "/*";
  decl += FJSName;
  decl += "*/";
  decl += Constructor.substr(cut);
  JSCode(decl);
  // The name statement reuses the declaration's buffer, which is longer.
  std::string& self = decl;
  self.clear();
  self += FJSName;
  self += ".nm=\"";
  self += FJSName;
  self += "\";";
  JSCode(self);
}

void TExtObject::Create() {
  Session();  // fails before anything changes when no session is served
  DeclareVar(EffectiveClassName() + "({});");
}

void TExtObject::JSCreate(std::string_view ExtClassName) {
  FExtClassName = ExtClassName;
  Create();
}

void TExtObject::JSAddTo(std::string_view ExtClassName, TExtObjectList* List) {
  FExtClassName = ExtClassName;
  AddTo(List);
}

void TExtObject::AddTo(TExtObjectList* List) {
  // A mirror that already has a name is not declared again and its defaults are not reapplied.
  // Defaults run after the declaration, when config entries have a constructor to go into.
  if (FJSName.empty()) {
    DeclareVar(EffectiveClassName() + "({});");
    ApplyDefaults();
  }
  List->Add(this, -1);
}

void TExtObject::CreateInternal(TExtObject* Owner, std::string_view Attribute) {
  // The owner's name is copied now, so the owner must be named first; a later rename would not
  // reach this mirror. Owner "a" with attribute "b" gives "a.b".
  FJSName = Owner->FJSName + "." + std::string(Attribute);
  FCreated = true;
}

void TExtObject::CreateSingleton(std::string_view Attribute) {
  // FCreated stays false, so Free(true) emits no delete statement for a global object.
  FJSName = Attribute.empty() ? EffectiveClassName() : std::string(Attribute);
  ApplyDefaults();
}

// Taking the command removes its statement from the answer, so the expression appears once, as the
// assigned value.
void TExtObject::Init(TExtFunction* Method) { Init(Method ? Method->TakeCommand() : std::string()); }

void TExtObject::Init(std::string_view Command) {
  TExtThread& session = Session();
  NewJSName();
  session.AddToGarbage(FJSName, this);
  FCreated = true;
  JSCode(std::string(1, marker::kDeclaration) + "/*var*/ " + FJSName + "=" + std::string(Command) + ";");
}

// ---------------------------------------------------------------------------------------------
// Command record

void TExtObject::JSCode(std::string_view JS, std::string_view pJSName, std::string_view pOwner) {
  // Empty text leaves both the record and the answer untouched, and needs no session.
  if (JS.empty()) return;
  TExtThread& session = Session();
  size_t varPos = JS.find("/*var*/ ");
  bool isStatement = JS.back() == ';';
  // A member call made through another server class continues the previous command (a getter's
  // result). Only class names count: a list passes its own name, and its add() calls must stay
  // separate statements, because add() returns the item, not the container.
  bool foreignClass = pJSName.starts_with("T") && !IsOwnClassName(pJSName);
  // Config entries (no final ";"), declarations and .nm statements cannot be chained or taken
  // back, so they are not recorded; they drop the latest command instead.
  if (!isStatement || varPos == 0 || varPos == 1 || ContainsStr(JS, ".nm=\"")) {
    RecordCommand({});
  } else if (!LastCommand().empty() && foreignClass && JS.find('.') != std::string_view::npos) {
    // A successful chain has already edited the answer in place, so sending JS on as well would
    // emit the call twice. When the previous command is no longer in the answer, JS becomes a
    // statement of its own.
    if (ChainCommand(JS)) return;
    RecordCommand(JS);
  } else if (!LastCommand().empty() && foreignClass) {
    FJSCommand = JS;  // no member to chain: a new command
    FitCommandRecord();
  } else {
    // A getter call on a generated name keeps its record, so a following call can use its value.
    bool getterFirst = false;
    // Looks for a U+0004 at offsets 3 to 8 directly followed by ".get", which marks a getter
    // called on a generated name. Any other record is cleared, so RecordCommand starts afresh
    // instead of appending.
    for (size_t at = 3; at <= 8 && at + 5 <= FJSCommand.size() && !getterFirst; ++at)
      getterFirst = FJSCommand.compare(at, 5, "\x04.get") == 0;
    if (!getterFirst) FJSCommand.clear();
    RecordCommand(JS);
  }
  // A pJSName that does not start with "T" names the object the text is meant for, as when a list
  // passes its own name; otherwise the text is for this mirror.
  std::string_view target = !pJSName.empty() && pJSName[0] != 'T' ? pJSName : std::string_view(FJSName);
  session.JSCode(JS, pJSName, target, pOwner);
}

// Continues the previous command with the member part of JS: a.getEl(); + x.hide(); gives
// a.getEl().hide();.
bool TExtObject::ChainCommand(std::string_view JS) {
  TResponseText& response = Session().Response;
  std::string previous = LastCommand();
  auto at = response.FindLast(previous);
  if (!at) return false;
  // The last character of the previous command is its ";". It is cut and the member part goes in
  // at the same place, bringing its own ";". JS must contain a ".", which the caller has checked.
  TResponseText::Pos semicolon = response.Advance(*at, previous.size() - 1);
  response.Cut(semicolon, response.Advance(semicolon, 1));
  std::string_view member = JS.substr(JS.find('.'));
  response.Insert(semicolon, member);
  std::string combined = previous.substr(0, previous.size() - 1) + std::string(member);
  // Only the newest command is replaced by the combined one; those before the last separator stay.
  size_t sep = FJSCommand.rfind(marker::kCommand);
  FJSCommand = sep == std::string::npos ? combined : FJSCommand.substr(0, sep + 1) + combined;
  return true;
}

void TExtObject::RecordCommand(std::string_view Text) {
  if (!Text.empty()) {
    // A member call on a generated name is added behind the kept commands; anything else replaces
    // the whole record.
    if (ContainsStr(Text, "\x04.") && !FJSCommand.empty())
      FJSCommand += marker::kCommand + std::string(Text);
    else
      FJSCommand = Text;
  } else {
    size_t last = FJSCommand.rfind(marker::kCommand);
    size_t getter = FJSCommand.find("\x04.get");
    // When a getter stands before the last separator, only the newest command is dropped and the
    // getter stays available. Otherwise nothing is worth keeping.
    if (last != std::string::npos && getter != std::string::npos && getter <= last)
      FJSCommand.erase(last);
    else
      FJSCommand.clear();
  }
  FitCommandRecord();
}

// The record stays with the mirror for the session's life, and a long command (an Ajax request
// taken back as a listener's body) would leave its buffer behind a short one in every mirror.
void TExtObject::FitCommandRecord() {
  // A capacity of 200 is given back for a text of 80, since 200 is at least 160, but kept for a
  // text of 120. The factor of two avoids reallocating for small differences.
  if (FJSCommand.capacity() > 15 && FJSCommand.capacity() >= 2 * FJSCommand.size()) FJSCommand.shrink_to_fit();
}

std::string TExtObject::LastCommand() const {
  size_t last = FJSCommand.rfind(marker::kCommand);
  return last == std::string::npos ? FJSCommand : FJSCommand.substr(last + 1);
}

std::string TExtObject::TakeFirstCommand() {
  // Commands come out oldest first: "a;" U+0005 "b;" returns "a;" and leaves "b;". Without a
  // separator the whole record is returned and emptied.
  size_t first = FJSCommand.find(marker::kCommand);
  std::string taken = FJSCommand.substr(0, first);
  FJSCommand.erase(0, first == std::string::npos ? std::string::npos : first + 1);
  FitCommandRecord();
  return taken;
}

std::string TExtObject::TakeCommand() {
  std::string taken = TakeFirstCommand();
  if (taken.empty()) return taken;
  // The last occurrence is removed because the same statement may have been emitted earlier on its
  // own account. The final character is then dropped whatever it is, so recorded text must end
  // with ";".
  Session().Response.RemoveLastOccurrence(taken);
  taken.pop_back();
  return taken;
}

void TExtObject::Delete() { JSCode("delete " + FJSName + ";"); }

// ---------------------------------------------------------------------------------------------
// Ending

void TExtObject::Free(bool CallDestroyJS) {
  if (FCreated) {
    // The client statement needs the name and the session, so it is emitted before the mirror is
    // deleted. The caller's pointer is dead on return.
    if (CallDestroyJS) DestroyJS();
    FCreated = false;
  }
  delete this;
}

void TExtObject::DeleteFromGarbage(bool KeepReference) {
  if (FSession) FSession->DeleteFromGarbage(this, KeepReference);
}

// ---------------------------------------------------------------------------------------------
// Values

TExtObject* TExtObject::JSObject(std::string_view JSON, std::string_view ObjectConstructor, bool CurlyBracket) {
  // Built without an owner because AdoptValue registers it below; passing this to the constructor
  // would put it in two unique_ptrs.
  auto value = std::make_unique<TExtObject>();
  // "a:1" becomes {a:1}, or Ext.create('X',{a:1}) with the constructor name X. The text itself
  // serves as the value's name, so nothing is emitted or registered.
  std::string literal = CurlyBracket ? "{" + std::string(JSON) + "}" : std::string(JSON);
  value->FJSName = ObjectConstructor.empty()
                       ? literal
                       : "Ext.create('" + std::string(ObjectConstructor) + "'," + literal + ")";
  return AdoptValue(std::move(value));
}

TExtObjectList* TExtObject::JSArray(std::string_view JSON, bool SquareBracket) {
  auto value = std::make_unique<TExtObjectList>();
  value->FJSName = SquareBracket ? "[" + std::string(JSON) + "]" : std::string(JSON);
  return AdoptValue(std::move(value));
}

TExtFunction* TExtObject::JSFunction(std::string_view Params, std::string_view Body) {
  auto value = std::make_unique<TExtFunction>();
  value->FJSName = JSFunctionText(Params, Body);
  return AdoptValue(std::move(value));
}

TExtFunction* TExtObject::JSFunction(std::string_view Name, std::string_view Params, std::string_view Body) {
  JSCode("function " + std::string(Name) + "(" + std::string(Params) + "){" + std::string(Body) + "};");
  return AdoptValue(std::make_unique<TExtFunction>());
}

TExtFunction* TExtObject::JSFunction(const std::function<void()>& Method, bool Silent) {
  TExtThread& session = Session();
  std::string text;
  {
    // The inner block ends the capture before the text is appended below; otherwise the text would
    // land in the temporary answer and be lost.
    TResponseCapture capture(session);
    Method();
    text = capture.Captured();
  }
  if (Silent) text = "try{" + text + "}catch(e){};";
  auto value = AdoptValue(std::make_unique<TExtFunction>());
  // The record holds exactly the text appended to the answer, which is what lets TakeCommand find
  // and remove it later.
  value->FJSCommand = text;
  session.Response.Append(text);
  return value;
}

int TExtObject::JSExpression(std::string_view Expression, const TJSValues& Values) {
  TExtThread& session = Session();
  // With Sequence at 5 the digits are "757", hexadecimal for 1879, so the placeholder is -1879.
  // Advancing Sequence gives the next expression a different number.
  std::string hex = "7" + IntToHex(session.Sequence++, 1) + "7";
  int value = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  value = -value;  // "-$7" + hex + "7" read as a signed hexadecimal number
  session.JSReturns.emplace_back(std::to_string(value), FormatJS(Expression, Values));
  return value;
}

int TExtObject::JSExpression(TExtObject* Method) { return JSExpression("%s", {Method}); }

std::string TExtObject::JSString(std::string_view Expression, const TJSValues& Values) {
  TExtThread& session = Session();
  // With Sequence at 5 this is "-$757". The stored replacement is formatted inside double quotes,
  // unlike that of JSExpression.
  std::string placeholder = "-$7" + IntToHex(session.Sequence++, 1) + "7";
  session.JSReturns.emplace_back(placeholder, FormatJS("\"" + std::string(Expression) + "\"", Values));
  return placeholder;
}

std::string TExtObject::JSString(TExtObject* Method) { return JSString("%s", {Method}); }

// ---------------------------------------------------------------------------------------------
// Ajax

std::string TExtObject::MethodURI(std::string_view MethodName) const { return Session().MethodURI(MethodName); }

std::string TExtObject::MethodURI(std::string_view MethodName, const TJSValues& Params) {
  std::string uri = MethodURI(MethodName);
  if (!Params.empty()) uri += "?" + FormatQuery(MethodName, Params);
  return uri;
}

TExtObject* TExtObject::Ajax(std::string_view MethodName, const TJSValues& Params, bool IsEvent,
                             std::string_view AuxParams) {
  JSCode(AjaxRequest(MethodName, Params, IsEvent, AuxParams));
  return this;
}

std::string TExtObject::AjaxRequest(std::string_view MethodName, const TJSValues& Params, bool IsEvent,
                                    std::string_view AuxParams) {
  SetInJSFunction(false);
  // An event request goes to HandleEvent, and the method name travels as Evt, with this mirror's
  // name as Obj. Other requests carry the method in the URL.
  const std::string url = MethodURI(IsEvent ? std::string_view("HandleEvent") : MethodName);
  const std::string query = FormatQuery(MethodName, Params);
  // Built in one buffer: every listener of a page carries one of these.
  std::string js;
  // The two names are counted twice because an event request writes each in the parameters and
  // again in the closing options.
  js.reserve(128 + url.size() + query.size() + AuxParams.size() + 2 * (FJSName.size() + MethodName.size()));
  js += "Ext.Ajax.request({url:\"";
  js += url;
  js += "\",params:\"Ajax=1&";
  if (IsEvent) {
    js += "IsEvent=1&Obj=";
    js += FJSName;
    js += "&Evt=";
    js += MethodName;
    js += '&';
  }
  js += query;
  js += '"';
  // AuxParams is joined outside the quoted text, so the client evaluates it as an expression when
  // it sends the request.
  if (!AuxParams.empty()) {
    js += '+';
    js += AuxParams;
  }
  js += ",success:AjaxSuccess,failure:AjaxFailure";
  // Requests are synchronous unless FAsyncCall is set.
  if (!FAsyncCall) js += ",async:false";
  js += ",obj:";
  js += FJSName;
  js += ",e:\"";
  js += MethodName;
  js += "\"});";
  return js;
}

void TExtObject::AjaxWithText(std::string_view MethodName, std::string_view ParamsText) {
  std::string js = "Ext.Ajax.request({url:\"" + MethodURI(MethodName) + "\",params:{Ajax:1," +
                   std::string(ParamsText) + "},success:AjaxSuccess,failure:AjaxFailure";
  if (!FAsyncCall) js += ",async:false";
  // Goes straight to the session, past this mirror's record, so TakeCommand cannot take this
  // request back.
  Session().JSCode(js + "});");
}

void TExtObject::AjaxWithFunction(std::string_view MethodName, TExtFunction* ParamsFunction) {
  AjaxWithText(MethodName, ParamsFunction ? ParamsFunction->TakeCommand() : std::string());
}

TExtFunction* TExtObject::RequestDownload(std::string_view MethodName, const TJSValues& Params) {
  return JSFunction({}, "Download.src=\"" + MethodURI(MethodName, Params) + "\";");
}

// ---------------------------------------------------------------------------------------------
// Request parameters

double TExtObject::QueryAsFloat(std::string_view Name) const {
  std::string text = Trim(Session().GetQuery(Name));
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be a number: "1e3" gives 1000, while "12abc" and "1,5" give 0.
  return res.ec == std::errc() && res.ptr == text.data() + text.size() ? value : 0;
}

bool TExtObject::QueryBoolean(std::string_view Name) const { return Session().GetQuery(Name) == "true"; }

bool TExtObject::IsDeclaredInResponse() const { return Session().IsDeclaredInResponse(FJSName); }

// ---------------------------------------------------------------------------------------------
// Lists

TExtObjectList::~TExtObjectList() {
  // Members are unhooked first so that their destructors do not call ForgetMember on the vector
  // being cleared. Slots of members freed earlier are null.
  for (auto& member : FObjects)
    if (member) member->FOwnerList = nullptr;
  FObjects.clear();
}

void TExtObjectList::Create(TExtObject* Owner, std::string_view Attribute) {
  this->Attribute = Attribute;
  this->Owner = Owner;
  FCreated = true;
  // Only the name is taken here; the array text is emitted when the first member is added.
  NewJSName();
}

void TExtObjectList::CreateNamed(TExtObject* Owner, std::string_view Attribute, std::string Name) {
  this->Attribute = Attribute;
  this->Owner = Owner;
  FCreated = true;
  FJSName = std::move(Name);
}

TExtObject* TExtObjectList::Objects(int I) const {
  return I >= 0 && I < Count() ? FObjects[static_cast<size_t>(I)].get() : nullptr;
}

void TExtObjectList::ForgetMember(const TExtObject* obj) {
  // The slot stays behind as null, so Count and the indexes of other members do not change.
  for (auto& member : FObjects)
    if (member.get() == obj) (void)member.release();
}

void TExtObjectList::Add(TExtObject* Obj, int Index) {
  TExtThread& session = Session();
  const std::string ownerName = Owner ? Owner->FJSName : std::string();
  // The first member opens the array: as a config entry when the owner's declaration is in this
  // answer, or as a registered variable when there is no owner. If the owner was declared earlier,
  // no array text is emitted.
  if (FObjects.empty()) {
    if (Owner && session.IsDeclaredInResponse(ownerName)) {
      session.JSCode(Attribute + ":[/*" + FJSName + "*/]", {}, ownerName);
    } else if (!Owner) {
      JSCode("/*var*/ " + FJSName + "=[/*" + FJSName + "*/];");
      session.AddToGarbage(FJSName, this);
    }
  }
  FObjects.emplace_back(Obj);
  Obj->FOwnerList = this;

  // Tested after the array may have been opened above, so a list started by this very call counts
  // as present.
  const bool listInAnswer = session.Response.Contains(FJSName);
  const std::string where = Index < 0 ? ".add(" : ".insert(" + std::to_string(Index) + ",";
  std::string text;
  if (Obj->FCreated && listInAnswer) {
    // A clone statement is taken out of the answer and its expression used as the array element;
    // other existing objects are referred to by name.
    text = Obj->LastCommand().starts_with(Obj->FJSName + ".clone") ? Obj->TakeCommand() : Obj->FJSName;
  } else if (!session.FIsAjax || !Owner) {
    text = "%s";
  } else if (Obj->FCreated) {
    // Both objects already exist on the client, so a plain call joins them, such as a.add(b); or,
    // for Index 2, a.insert(2,b);.
    text = ownerName + where + Obj->FJSName + ");";
  } else if (listInAnswer) {
    text = "%s";
  } else {
    // The new object is built inside the call, and its name is bound to the item that the call
    // returns.
    text = "/*var*/ " + Obj->FJSName + "=" + ownerName + where + "%s);";
    session.AddToGarbage(Obj->FJSName, Obj);
  }
  // A ready config object is used as it stands. Members of "items" are constructed with their
  // class, and those of other attributes are plain object literals. The last two carry the
  // member's anchor, so later config entries can still reach it.
  std::string value;
  if (Obj->FISConfigObject)
    value = Obj->FJSName;
  else if (Attribute != "items")
    value = "{/*" + Obj->FJSName + "*/}";
  else
    value = "new " + Obj->EffectiveClassName() + "({/*" + Obj->FJSName + "*/})";
  text = ReplaceAll(text, "%s", value);
  // Set only now because the choices above depend on whether the object existed before this call.
  Obj->FCreated = true;
  JSCode(text, FJSName, ownerName);
}

}  // namespace zel
