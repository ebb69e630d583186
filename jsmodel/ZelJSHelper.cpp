/*
 * Turns configuration entries, calls, assignments and event bindings into JavaScript text and
 * hands that text to a mirror, the server-side object standing for a client one. Most emitting
 * methods resolve their mirror with Target, build text in which U+0001 stands for the mirror's
 * name, and pass it to Emit, which fills the name in. Nested config objects and arrays are
 * gathered per mirror instead, and become config entries when LoadCompleted runs. Event bindings
 * live in FEventHandlerList: JSAddEvent fills it, the remove methods undo both the client and
 * server side, and HandleEvent dispatches from it. When FIsWeb is false the emitting methods
 * return without effect.
 */
#include "jsmodel/ZelJSHelper.h"

#include <algorithm>

#include "jsmodel/ComponentMarkers.h"
#include "jsmodel/Ext.h"
#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/JSFormat.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// The text of a single value as it stands: strings unquoted, anything else as formatted.
std::string VariantText(const TJSValue& Value) {
  // Strings bypass FormatParam here, so a caller can hand over ready JavaScript text as a string
  // and have it written without quotes.
  return Value.IsString() ? Value.AsString() : FormatParam(Value);
}

// The list must alternate names and values: {"width", 10, "height", 20} gives width:10,height:20.
// FormatParams throws EExtBridgeError on an odd count or a name that isn't a string.
std::string NamedPairs(const TJSValues& Values) { return FormatParams(Values, false, 0, true); }
// Values after the first are ignored, and an empty list gives empty text, so front() is never
// called on an empty vector.
std::string FirstValue(const TJSValues& Values) { return Values.empty() ? std::string() : FormatParam(Values.front()); }

// Property:value.
std::string ConfigEntry(std::string_view Property, std::string_view Value) {
  std::string entry;
  entry.reserve(Property.size() + 1 + Value.size());
  entry += Property;
  entry += ':';
  entry += Value;
  return entry;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TZelEventObject

TZelEventObject::TZelEventObject(std::string EventName, TZelJSEvent Handler, TExtObject* ExtObject,
                                 TExtFunction* ExtEvent)
    : FEventName(std::move(EventName)),
      FEventHandler(Handler),
      FExtObject(ExtObject),
      FExtEvent(ExtEvent),
      FExtObjectName(ExtObject ? ExtObject->FJSName : std::string()),
      FExtEventName(ExtEvent ? ExtEvent->FJSName : std::string()) {}

// Removing a binding through DestroyListener has already cleared FExtEvent, so nothing is freed
// twice here. This path serves bindings that are still in the list when the helper goes.
TZelEventObject::~TZelEventObject() {
  if (TExtFunction* listener = LiveListener()) listener->Free(false);
}

// Looks the listener up by the name saved at binding time and compares addresses only, so a
// listener that was already freed is not dereferenced. Without a session, a listener or a saved
// name the answer is nullptr, and the callers then free nothing.
TExtFunction* TZelEventObject::LiveListener() const {
  TExtThread* session = CurrentSession();
  if (!FExtEvent || !session || FExtEventName.empty()) return nullptr;
  return session->FindObject(FExtEventName) == FExtEvent ? FExtEvent : nullptr;
}

// Clearing FExtEvent afterwards makes LiveListener return nullptr from then on, which keeps the
// destructor from freeing the mirror again.
void TZelEventObject::DestroyListener() {
  if (TExtFunction* listener = LiveListener()) listener->Free(true);
  FExtEvent = nullptr;
}

// Mirror must be alive, since its name is read, but FExtObject may already be gone. The name is
// compared as well because a new mirror can be allocated at the address of a freed one. A null
// Mirror matches just the bindings made without a mirror.
bool TZelEventObject::IsBoundTo(const TExtObject* Mirror) const {
  if (!Mirror) return FExtObject == nullptr;
  return FExtObject == Mirror && FExtObjectName == Mirror->FJSName;
}

// Empty arguments act as wildcards: an empty name with an unset handler matches whatever is bound
// to Mirror, which JSDeleteEvents relies on. The mirror itself has no wildcard.
bool TZelEventObject::Matches(std::string_view EventName, const TExtObject* Mirror, const TZelJSEvent& Handler) const {
  return (EventName.empty() || SameText(FEventName, EventName)) && (!Handler.IsSet() || FEventHandler == Handler) &&
         IsBoundTo(Mirror);
}

// ---------------------------------------------------------------------------------------------
// TZelJSHelper: life and targets

TZelJSHelper::TZelJSHelper(IZelCommon* Controller)
    : ICommon(Controller), FIsWeb(Controller && Controller->IsWebComponent()) {}

// FDestroyedPtr points at a local variable of the innermost running HandleEvent, or is null when
// no dispatch is in progress.
TZelJSHelper::~TZelJSHelper() {
  if (FDestroyedPtr) *FDestroyedPtr = true;
}

// An explicit mirror wins, then the component's own default one. With neither it throws, so
// callers never get nullptr. Callers that format values usually call this first, so the exception
// comes before any mirror among those values has been consumed.
TExtObject* TZelJSHelper::Target(TExtObject* AJSComponent) const {
  if (AJSComponent) return AJSComponent;
  if (TExtObject* mirror = ICommon ? ICommon->GetJSComponent() : nullptr) return mirror;
  std::string message = "There is no Default JavaScript Object. ";
  if (ICommon) message += "[" + ICommon->GetComponentName() + " : " + ICommon->GetComponentClassName() + "]";
  throw EExtBridgeError(message);
}

// For a mirror named O1, U+0001 followed by ".show();" goes out as "O1.show();". Clearing
// FJSCommand afterwards leaves no recorded command on the mirror, so this code is not picked up as
// its command later.
void TZelJSHelper::Emit(std::string_view Code, TExtObject* Mirror) {
  // Most code (every config entry) has neither U+0001 nor a name delimiter and goes out as it is.
  const auto marked = [](char c) { return c == '\x01' || c == marker::kName; };
  const auto first = std::find_if(Code.begin(), Code.end(), marked);
  if (first == Code.end()) {
    Mirror->JSCode(Code);
    Mirror->FJSCommand.clear();
    return;
  }
  // One pass: U+0001 becomes the name, and name delimiters (the name's own too) are dropped.
  std::string code;
  // Room for one inserted name, the usual case; further U+0001 marks simply let the string grow.
  code.reserve(Code.size() + Mirror->FJSName.size());
  code.append(Code.begin(), first);
  for (auto at = first; at != Code.end(); ++at) {
    // Copies the plain text up to the next marked character in one piece. On the first pass this
    // run is empty, because the loop starts on a marked character; the loop's own increment then
    // steps over that character.
    const auto run = std::find_if(at, Code.end(), marked);
    code.append(at, run);
    at = run;
    if (at == Code.end()) break;
    if (*at == '\x01')
      for (char n : Mirror->FJSName)
        if (n != marker::kName) code += n;
  }
  Mirror->JSCode(code);
  Mirror->FJSCommand.clear();
}

// ---------------------------------------------------------------------------------------------
// Config entries

void TZelJSHelper::JSConfig(const TJSValues& AParams, TExtObject* AJSComponent) {
  // Target is resolved before the values are formatted, as formatting can consume mirrors given as
  // values.
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  Emit(NamedPairs(AParams), mirror);
}

void TZelJSHelper::JSConfig(std::string_view AProperty, const TJSValues& AParam, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // Built in one buffer: sizes and flags of every control pass through here.
  Emit(ConfigEntry(AProperty, FirstValue(AParam)), mirror);
}

void TZelJSHelper::JSConfig(std::string_view AProperty, std::string_view AParam, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  Emit(ConfigEntry(AProperty, AParam), Target(AJSComponent));
}

// Each text is added with a leading comma, so "a:1" and then "b:2" under the same name are held as
// ",a:1,b:2"; LoadCompleted drops the first comma. Names are compared exactly, including case. The
// mirror is kept as a bare pointer and must stay alive until LoadCompleted has used it.
void TZelJSHelper::Accumulate(std::unique_ptr<TDeferredList>& List, TExtObject* Mirror, std::string_view Name,
                              std::string_view Text) {
  if (!List) List = std::make_unique<TDeferredList>();
  // A linear search keeps mirrors and names in first-use order, which is the order in which
  // LoadCompleted emits them.
  auto group = std::find_if(List->begin(), List->end(), [&](const TDeferred& d) { return d.Mirror == Mirror; });
  if (group == List->end()) group = List->insert(List->end(), TDeferred{Mirror, {}});
  auto entry = std::find_if(group->Entries.begin(), group->Entries.end(),
                            [&](const auto& e) { return e.first == Name; });
  if (entry == group->Entries.end()) entry = group->Entries.insert(group->Entries.end(), {std::string(Name), {}});
  entry->second += ",";
  entry->second += Text;
}

void TZelJSHelper::JSConfigObject(std::string_view ObjectName, std::string_view AConfig, const TJSValues& AParam,
                                  TExtObject* AJSComponent) {
  // With AConfig set, one entry is added from the first value: "width" and {10} give width:10.
  // With AConfig empty, AParam is read as name/value pairs. Repeated calls for the same ObjectName
  // on one mirror merge into a single object.
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  std::string text = AConfig.empty() ? NamedPairs(AParam) : std::string(AConfig) + ":" + FirstValue(AParam);
  Accumulate(FObjectList, mirror, ObjectName, text);
}

void TZelJSHelper::JSConfigObject(std::string_view ObjectName, const TJSValues& AConfig, TExtObject* AJSComponent) {
  JSConfigObject(ObjectName, {}, AConfig, AJSComponent);
}

void TZelJSHelper::JSConfigArray(std::string_view ArrayName, const TJSValues& AItems, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // The items are turned into text now, not in LoadCompleted, so auto-dispose mirrors among them
  // are consumed during this call and just their text is kept.
  Accumulate(FArrayList, mirror, ArrayName, FormatParams(AItems));
}

void TZelJSHelper::JSConfigPlugin(std::string_view AJSClassName, const TJSValues& AConfig, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  std::string className = Trim(AJSClassName);
  // Without a class name the plugin is a plain config object; with one it becomes an Ext.create
  // expression carrying the same pairs. Either way it joins the "plugins" array gathered for this
  // mirror.
  TExtObject* plugin = className.empty()
                           ? JSObject(AConfig, mirror)
                           : JSStatement("Ext.create(\"" + className + "\",{" + NamedPairs(AConfig) + "})", mirror);
  JSConfigArray("plugins", {plugin}, mirror);
}

void TZelJSHelper::LoadCompleted() {
  if (!FIsWeb) return;
  // Removes the single leading comma that Accumulate puts before the first text: ",a:1,b:2"
  // becomes "a:1,b:2".
  auto strip = [](const std::string& body) { return body.empty() || body[0] != ',' ? body : body.substr(1); };
  // Moving the list out empties the member first, so a second call emits nothing again, and
  // anything gathered from here on starts a fresh list.
  if (std::unique_ptr<TDeferredList> objects = std::move(FObjectList)) {
    for (const TDeferred& group : *objects)
      for (const auto& [name, body] : group.Entries) JSConfig(name, "{" + strip(body) + "}", group.Mirror);
  }
  // Arrays go out after the objects. Each body is wrapped by JSArray into an auto-dispose mirror,
  // which JSConfig then formats as the entry's value.
  if (std::unique_ptr<TDeferredList> arrays = std::move(FArrayList)) {
    for (const TDeferred& group : *arrays)
      for (const auto& [name, items] : group.Entries)
        JSConfig(name, TJSValues{JSArray(std::string_view(strip(items)), group.Mirror)}, group.Mirror);
  }
}

// ---------------------------------------------------------------------------------------------
// Code, calls and assignments

void TZelJSHelper::JSCode(std::string_view ACode, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  Emit(ACode, Target(AJSComponent));
}

void TZelJSHelper::JSCall(std::string_view AFunc, std::string_view AParam, TExtObject* AJSComponent) {
  // The check for an empty name also makes reading AFunc[0] below valid.
  if (!FIsWeb || AFunc.empty()) return;
  TExtObject* mirror = Target(AJSComponent);
  // Built in one buffer: every listener and every late size or position passes through here.
  std::string call;
  // The five extra characters are the name mark, the dot, both parentheses and the semicolon.
  call.reserve(AFunc.size() + AParam.size() + 5);
  // A leading "#" marks a function that is not a member of the mirror: "#f" with "1" gives f(1);
  // while "f" gives the mirror's name followed by .f(1);
  if (AFunc[0] == '#') {
    call += AFunc.substr(1);
  } else {
    call += "\x01.";
    call += AFunc;
  }
  call += '(';
  call += AParam;
  call += ");";
  Emit(call, mirror);
}

void TZelJSHelper::JSCall(std::string_view AFunc, const TJSValues& AParam, TExtObject* AJSComponent) {
  if (!FIsWeb || AFunc.empty()) return;
  // Resolved before FormatParams for the same reason as in JSConfig; the text overload then
  // receives a mirror that is never null.
  TExtObject* mirror = Target(AJSComponent);
  JSCall(AFunc, std::string_view(FormatParams(AParam)), mirror);
}

void TZelJSHelper::JSCallGlobal(std::string_view AFunc, const TJSValues& AParam, TExtObject* AJSComponent) {
  // The "#" prefix makes JSCall leave out the mirror's name. The mirror is still needed, as the
  // code is emitted through it.
  JSCall("#" + std::string(AFunc), AParam, AJSComponent);
}

void TZelJSHelper::JSCallCatch(std::string_view AFunc, std::string_view AParam, TExtObject* AJSComponent) {
  if (!FIsWeb || AFunc.empty()) return;
  TExtObject* mirror = Target(AJSComponent);
  // Follows the same "#" rule as JSCall. The empty catch block swallows whatever the call throws
  // on the client, so the statements after it still run.
  std::string callee = AFunc[0] == '#' ? std::string(AFunc.substr(1)) : "\x01." + std::string(AFunc);
  Emit("try{" + callee + "(" + std::string(AParam) + ")}catch(e){};", mirror);
}

void TZelJSHelper::JSProperty(std::string_view PropName, const TJSValue& Value, std::string_view AFunc,
                              TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // A string goes in unquoted here, unlike in the overload taking a list, so string content has to
  // be valid JavaScript already.
  std::string text = VariantText(Value);
  // While the mirror's declaration is still part of the current response, the value can travel as
  // a config entry; otherwise the object exists on the client and its setter AFunc is called. An
  // empty PropName forces the call, and an empty AFunc turns the late case into no output.
  if (!PropName.empty() && mirror->IsDeclaredInResponse())
    JSConfig(PropName, std::string_view(text), mirror);
  else if (!AFunc.empty())
    JSCall(AFunc, std::string_view(text), mirror);
}

void TZelJSHelper::JSProperty(std::string_view PropName, const TJSValues& Value, std::string_view AFunc,
                              TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // The two routes treat the list differently: the config entry takes the first value alone, while
  // the call passes the whole list as arguments.
  if (!PropName.empty() && mirror->IsDeclaredInResponse())
    JSConfig(PropName, Value, mirror);
  else if (!AFunc.empty())
    JSCall(AFunc, Value, mirror);
}

void TZelJSHelper::JSAssign(std::string_view AProperty, const TJSValues& AParam, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  JSAssign(AProperty, std::string_view(FirstValue(AParam)), mirror);
}

void TZelJSHelper::JSAssign(std::string_view AProperty, std::string_view AParam, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  // Emits an assignment to a member of the mirror: "x" and "5" give the mirror's name followed by
  // .x=5;
  Emit("\x01." + std::string(AProperty) + "=" + std::string(AParam) + ";", Target(AJSComponent));
}

// Writes straight to the session's response, past Emit, so the mirror argument is unused and
// U+0001 is not replaced by a name.
void TZelJSHelper::JSAdd(std::string_view ACode, TExtObject*) {
  if (!FIsWeb) return;
  std::string code = Trim(ACode);
  if (code.empty()) return;
  // Keeps statements apart by ending the text with a semicolon: "a()" becomes "a();". A final "/"
  // is left alone, so text closing with a block comment gets none.
  if (code.back() != ';' && code.back() != '/') code += ';';
  Session().Response.Append(code);
}

void TZelJSHelper::JSAddListener(std::string_view EventName, TExtFunction* JSFunction, TExtObject* AJSComponent) {
  // No FIsWeb check is needed here, because JSCall makes it before doing anything.
  JSCall("on", {EventName, JSFunction}, AJSComponent);
}

void TZelJSHelper::JSAddListener(std::string_view EventName, std::string_view JSFunction, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // The function text is wrapped by JSStatement so that it is written as code and not as a quoted
  // string.
  JSAddListener(EventName, JSStatement(JSFunction, mirror), mirror);
}

void TZelJSHelper::JSAddElListener(std::string_view EventName, TExtFunction* JSFunction, TExtObject* AJSComponent) {
  JSCall("el.on", {EventName, JSFunction}, AJSComponent);
}

// ---------------------------------------------------------------------------------------------
// Event binding

void TZelJSHelper::JSAddEvent(const std::string& EventName, const TJSValues& Params, TExtObject* AOptions,
                              const TZelJSEvent& AHandler, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // ICommon is used without a null check here and below: FIsWeb can be true only when the
  // constructor was given a controller.
  JSAddEvent(EventName, Params, AOptions, AHandler, ICommon->GetEventStatement(EventName, mirror), mirror);
}

void TZelJSHelper::JSAddEvent(const std::string& EventName, const TJSValues& Params, TExtObject* AOptions,
                              const TZelJSEvent& AHandler, std::string_view AuxStatement, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // Binding the same handler to the same event and mirror twice has no effect. An unset handler
  // skips this test, so each such call adds another listener.
  if (AHandler.IsSet() && FindEvent(EventName, mirror, AHandler)) return;

  // The listener's body is the Ajax request made into a function. It is built as text, not emitted
  // and taken back out of the answer; the mirror's command record ends empty either way.
  std::string auxParams = ICommon->GetEventParams(EventName, mirror);
  // Swapping with an empty string releases the storage too, which clear() need not do.
  std::string().swap(mirror->FJSCommand);
  std::string function = mirror->CommandAsFunction(mirror->AjaxRequest(EventName, Params, true, auxParams));
  std::string aux = Trim(AuxStatement);
  if (!aux.empty()) {
    if (aux.back() != ';') aux += ';';
    // The extra statement goes right after the first brace, so it runs before the request: with
    // "a()" the text function(){b();} becomes function(){a();b();}. If there is no brace it is
    // left out.
    size_t brace = function.find('{');
    if (brace != std::string::npos) function.insert(brace + 1, aux);
  }
  auto* listener = new TExtFunction(mirror);  // kept by the mirror
  function.insert(function.begin(), '(');
  function += ");";
  // The listener gets a client variable of its own, so that the later "un" call can name the very
  // function passed to "on". For that reason it is not marked auto-dispose, unlike the values made
  // by JSFunction or JSStatement.
  listener->DeclareVar(function);

  // Ext takes the arguments of "on" as event, function, scope and options, so the mirror has to be
  // passed as the scope whenever options follow.
  if (AOptions)
    JSCall("on", {EventName, listener, mirror, AOptions}, mirror);
  else
    JSCall("on", {EventName, listener}, mirror);
  // The binding saves the names of the mirror and the listener as it is created; later checks
  // depend on these copies once either object may be gone.
  FEventHandlerList.push_back(std::make_unique<TZelEventObject>(EventName, AHandler, mirror, listener));
}

// Returns the first match in binding order, or nullptr. The pointer belongs to the list and is
// valid until that binding is removed.
TZelEventObject* TZelJSHelper::FindEvent(std::string_view EventName, const TExtObject* Mirror,
                                         const TZelJSEvent& Handler) const {
  for (const auto& event : FEventHandlerList)
    if (event->Matches(EventName, Mirror, Handler)) return event.get();
  return nullptr;
}

// Event must come from this helper's list, as the search result is used unchecked. The binding is
// moved out before the erase to keep it alive for the rest of the method. The "un" call is emitted
// before DestroyListener, because it needs the listener's client variable that the latter deletes.
void TZelJSHelper::RemoveEvent(TZelEventObject* Event, TExtObject* Mirror) {
  auto it = std::find_if(FEventHandlerList.begin(), FEventHandlerList.end(),
                         [Event](const auto& e) { return e.get() == Event; });
  std::unique_ptr<TZelEventObject> owned = std::move(*it);
  FEventHandlerList.erase(it);
  if (owned->FExtEvent)
    Emit("\x01.un(\"" + owned->FEventName + "\"," + owned->FExtEvent->FJSName + ");", Mirror);
  owned->DestroyListener();
}

void TZelJSHelper::JSRemoveEvent(const std::string& EventName, const TZelJSEvent& AHandler, TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  // Removes at most one binding. With an unset handler that is the earliest one for this event on
  // the mirror, whatever its handler.
  if (TZelEventObject* event = FindEvent(EventName, mirror, AHandler)) RemoveEvent(event, mirror);
}

// Searches with empty name and handler until nothing on the mirror is left. The loop ends because
// RemoveEvent takes the found binding out of the list each time. Bindings on other mirrors stay.
void TZelJSHelper::JSDeleteEvents(TExtObject* AJSComponent) {
  if (!FIsWeb) return;
  TExtObject* mirror = Target(AJSComponent);
  while (TZelEventObject* event = FindEvent({}, mirror, {})) RemoveEvent(event, mirror);
}

bool TZelJSHelper::JSHasEvent(const std::string& EventName, const TZelJSEvent& AHandler, TExtObject* AJSComponent) {
  if (!FIsWeb) return false;
  return FindEvent(EventName, Target(AJSComponent), AHandler) != nullptr;
}

bool TZelJSHelper::JSHasEvent(const TZelJSEvent& AHandler, TExtObject* AJSComponent) {
  // The empty name matches any event, so this asks whether the handler is bound to the mirror at
  // all.
  return JSHasEvent(std::string(), AHandler, AJSComponent);
}

bool TZelJSHelper::HandleEvent(const std::string& EventName, TExtObject* AJSComponent, TZelStrings* Params) {
  // The handlers are copied first because a handler may add or remove bindings and so change the
  // list during the loop. One removed by an earlier handler in this dispatch is therefore still
  // called, and one added is not.
  std::vector<TZelJSEvent> handlers;
  for (const auto& event : FEventHandlerList)
    if (SameText(event->FEventName, EventName) && event->FEventHandler.IsSet() &&
        (event->FExtObject == nullptr || event->IsBoundTo(AJSComponent)))
      handlers.push_back(event->FEventHandler);

  // A handler may free the component and with it this helper: the destructor sets the flag.
  bool destroyed = false;
  bool* outer = FDestroyedPtr;  // a dispatch further up the stack (an event handled inside a handler)
  // The destructor can set just the flag of the innermost dispatch, so that one has to pass the
  // news outward through outer.
  FDestroyedPtr = &destroyed;
  for (const TZelJSEvent& handler : handlers) {
    handler(AJSComponent, EventName, Params);
    // After destruction no member may be touched, not even to restore FDestroyedPtr; the locals
    // destroyed and outer are still valid. Setting *outer makes the enclosing dispatch stop in the
    // same way.
    if (destroyed) {
      if (outer) *outer = true;
      return false;
    }
  }
  FDestroyedPtr = outer;
  // True means that the helper still exists, not that a handler was found.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Adoption and type tests

void TZelJSHelper::JSHackObject(TExtObject* Obj, std::string_view NewId) {
  // Makes a mirror created elsewhere belong to this component: events and requests on it then use
  // the component's own settings. Components also get an id, by default the mirror's name plus
  // "_id", so O1 becomes O1_id.
  if (!FIsWeb || !Obj) return;
  Obj->FAttachedComponent = ICommon->GetComponent();
  if (auto* component = dynamic_cast<TExtAbstractComponent*>(Obj))
    component->SetId(NewId.empty() ? Obj->FJSName + "_id" : std::string(NewId));
  Obj->FHandleEventIntercept = ICommon->GetEventIntercept();
  Obj->FAsyncCall = ICommon->GetAsyncRequest();
  // The markers go through JSAdd, directly into the response and not through the mirror's JSCode.
  JSAdd(kBlockEndMarker + ComponentMarker(Obj->FJSName));
}

bool TZelJSHelper::JSTypeIs(std::string_view ExtTypeName, TExtObject* AJSComponent) {
  if (!FIsWeb) return false;
  return SameText(Target(AJSComponent)->EffectiveClassName(), ExtTypeName);
}

bool TZelJSHelper::JSTypeHas(std::string_view ExtTypeName, TExtObject* AJSComponent) {
  if (!FIsWeb) return false;
  // Looks for the text anywhere in the class name, so "grid" is found in "Ext.grid.Panel", where
  // JSTypeIs needs the whole name.
  return ContainsText(Target(AJSComponent)->EffectiveClassName(), ExtTypeName);
}

// ---------------------------------------------------------------------------------------------
// Values

TExtFunction* TZelJSHelper::JSFunction(std::string_view Params, std::string_view Body, TExtObject* AJSComponent) {
  if (!FIsWeb) return nullptr;
  // Auto-dispose means that the mirror is freed once it has been formatted as a value, so the
  // returned pointer should be used for one call and not kept. The same holds for JSObject,
  // JSArray and JSStatement.
  TExtFunction* value = Target(AJSComponent)->JSFunction(Params, Body);
  value->FAutoDispose = true;
  return value;
}

TExtFunction* TZelJSHelper::JSFunction(std::string_view Command, TExtObject* AJSComponent) {
  // Splits a complete function text into parameters and body, then shares the overload above,
  // including its nullptr result when FIsWeb is false.
  auto [params, body] = SplitJSFunction(Command, true);
  return JSFunction(params, body, AJSComponent);
}

TExtObject* TZelJSHelper::JSObject(std::string_view AConfig, TExtObject* AJSComponent) {
  if (!FIsWeb) return nullptr;
  TExtObject* value = Target(AJSComponent)->JSObject(AConfig);
  value->FAutoDispose = true;
  return value;
}

TExtObject* TZelJSHelper::JSObject(const TJSValues& AConfig, TExtObject* AJSComponent) {
  if (!FIsWeb) return nullptr;
  TExtObject* mirror = Target(AJSComponent);
  TExtObject* value = JSObject(std::string_view(NamedPairs(AConfig)), mirror);
  value->FISConfigObject = true;
  return value;
}

TExtObjectList* TZelJSHelper::JSArray(const TJSValues& AItems, TExtObject* AJSComponent) {
  if (!FIsWeb) return nullptr;
  // Resolved before FormatParams, which may consume mirrors among the items.
  TExtObject* mirror = Target(AJSComponent);
  return JSArray(std::string_view(FormatParams(AItems)), mirror);
}

TExtObjectList* TZelJSHelper::JSArray(std::string_view AItems, TExtObject* AJSComponent) {
  if (!FIsWeb) return nullptr;
  TExtObjectList* value = Target(AJSComponent)->JSArray(AItems);
  value->FAutoDispose = true;
  return value;
}

TExtFunction* TZelJSHelper::JSStatement(std::string_view AStatement, TExtObject* AJSComponent) {
  if (!FIsWeb) return nullptr;
  auto* value = new TExtFunction(Target(AJSComponent));  // kept by the mirror until consumed
  // The statement itself takes the place of a name, so wherever this mirror is written as a value
  // its code appears. Nothing is emitted at this point.
  value->FJSName = AStatement;
  value->FHasStatement = true;
  value->FAutoDispose = true;
  return value;
}

}  // namespace zel
