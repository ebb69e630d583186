// The contract between a framework component and its JS helper (TZelJSHelper, ZelJSHelper.h):
//   - IZelCommon: what the helper asks of its component (default mirror, identity, event extras);
//   - IZelJSInterface: the emission vocabulary a component offers (and forwards to its helper);
//   - TZelJSEvent: a server handler of a client event, comparable so that a handler can be found
//     again for unbinding.
// The text utilities of the same unit are in ZelJSText.h, the placement markers in
// ComponentMarkers.h.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "jsmodel/ExtObject.h"
#include "jsmodel/JSValue.h"

namespace zel {

class TComponent;     // the framework component (a platform component: a control or not)
class TZelStrings;    // the event parameter list handed to handlers (component model)

// A method of some object, called as Handler(This, EventName, Params). Two handlers are equal when
// they name the same method of the same object; an empty handler matches any handler in lookups.
class TZelJSEvent {
 public:
  using TThunk = void (*)(void* self, TExtObject* This, const std::string& EventName, TZelStrings* Params);

  TZelJSEvent() = default;

  // The handler that calls Self->*Method: TZelJSEvent::Of<&TMyForm::ButtonClick>(form).
  template <auto Method, class T>
  static TZelJSEvent Of(T* Self) {
    return TZelJSEvent(Self, [](void* self, TExtObject* This, const std::string& EventName, TZelStrings* Params) {
      (static_cast<T*>(self)->*Method)(This, EventName, Params);
    }, MethodId<Method>());
  }

  bool IsSet() const { return FThunk != nullptr; }
  explicit operator bool() const { return IsSet(); }
  bool operator==(const TZelJSEvent& other) const { return FSelf == other.FSelf && FId == other.FId; }

  void operator()(TExtObject* This, const std::string& EventName, TZelStrings* Params) const {
    if (FThunk) FThunk(FSelf, This, EventName, Params);
  }

 private:
  // One distinct address per method: identifies the code without comparing lambdas.
  template <auto Method>
  static const void* MethodId() {
    static const char id = 0;
    return &id;
  }
  TZelJSEvent(void* self, TThunk thunk, const void* id) : FSelf(self), FThunk(thunk), FId(id) {}

  void* FSelf = nullptr;
  TThunk FThunk = nullptr;
  const void* FId = nullptr;
};

// What the helper needs of its controller (the component that owns it): one interface of 12
// operations, implemented by every framework component and control (TZelComponent, TZelControl):
// identity for messages (name, class), the default mirror, the configuring state, the web flag,
// the event extras (extra parameters, per-event statement and parameters, asynchronous requests),
// the component itself and the intercept its adopted mirrors route their events through, and the
// name of the form its client objects are registered in.
class IZelCommon {
 public:
  virtual ~IZelCommon() = default;

  // For messages: "[" + name + " : " + class + "]".
  virtual std::string GetComponentName() const = 0;
  virtual std::string GetComponentClassName() const = 0;
  // The default mirror of the helper's operations, or nullptr.
  virtual TExtObject* GetJSComponent() const = 0;
  // True while the component's first configuration runs.
  virtual bool IsConfiguring() const = 0;
  // The component runs in the web context (read once when the helper is created).
  virtual bool IsWebComponent() const = 0;
  // Expression appended to every event request of the component ("&"+_S_ID or _gv_(form)).
  virtual std::string GetEventExtraParams() const = 0;
  // The controller as a platform component (a control is one too): becomes FAttachedComponent of
  // adopted mirrors.
  virtual TComponent* GetComponent() const = 0;
  // Receives the events of mirrors adopted with JSHackObject.
  virtual TExtHandleEventIntercept GetEventIntercept() = 0;
  virtual std::string GetOwnerFormName() const = 0;
  // An extra client statement placed at the start of the listener of EventName on Mirror.
  virtual std::string GetEventStatement(const std::string& EventName, TExtObject* Mirror) = 0;
  // Extra Ajax parameters (a JS expression appended to the params string) of EventName on Mirror.
  virtual std::string GetEventParams(const std::string& EventName, TExtObject* Mirror) = 0;
  // Whether requests of adopted mirrors are asynchronous (the server's AsyncRequest setting).
  virtual bool GetAsyncRequest() const = 0;
};

// The helper's vocabulary. Every operation works on the mirror given last, or, when that is
// nullptr, on the controller's default mirror. "Array of values" arguments take a TJSValues list;
// write them as braces: JSCall("setTitle", {"A"}). The forms that take a string pass it raw.
class IZelJSInterface {
 public:
  virtual ~IZelJSInterface() = default;

  // Config entries of the mirror's constructor: named pairs a:1,b:"x"; Property:first value;
  // Property:raw text. Only while the mirror is declared in this answer ("Config Option" error).
  virtual void JSConfig(const TJSValues& AParams, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSConfig(std::string_view AProperty, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSConfig(std::string_view AProperty, std::string_view AParam, TExtObject* AJSComponent = nullptr) = 0;
  // Accumulated until LoadCompleted, then one entry each: ObjectName:{a:1,b:2}, ArrayName:[x,y].
  // JSConfigObject adds AConfig:first value, or named pairs when AConfig is empty.
  virtual void JSConfigObject(std::string_view ObjectName, std::string_view AConfig, const TJSValues& AParam,
                              TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSConfigObject(std::string_view ObjectName, const TJSValues& AConfig,
                              TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSConfigArray(std::string_view ArrayName, const TJSValues& AItems, TExtObject* AJSComponent = nullptr) = 0;
  // One item of the "plugins" array: Ext.create("Class",{pairs}), or {pairs} without a class.
  virtual void JSConfigPlugin(std::string_view AJSClassName, const TJSValues& AConfig,
                              TExtObject* AJSComponent = nullptr) = 0;
  // Raw code; U+0001 stands for the mirror's name.
  virtual void JSCode(std::string_view ACode, TExtObject* AJSComponent = nullptr) = 0;
  // name.AFunc(params); or, when AFunc starts with "#", the global call AFunc(params);.
  // JSCallGlobal adds the "#"; JSCallCatch emits try{call}catch(e){};.
  virtual void JSCall(std::string_view AFunc, std::string_view AParam, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSCall(std::string_view AFunc, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSCallGlobal(std::string_view AFunc, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSCallCatch(std::string_view AFunc, std::string_view AParam, TExtObject* AJSComponent = nullptr) = 0;
  // PropName:value while the mirror is declared in this answer, else name.AFunc(value);.
  virtual void JSProperty(std::string_view PropName, const TJSValue& Value, std::string_view AFunc,
                          TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSProperty(std::string_view PropName, const TJSValues& Value, std::string_view AFunc,
                          TExtObject* AJSComponent = nullptr) = 0;
  // Binds the client event to AHandler (Params: name/value pairs of the request, values may be
  // client expressions such as "%0.nm"); AOptions: an options object for the "on" call, or nullptr.
  virtual void JSAddEvent(const std::string& EventName, const TJSValues& Params, TExtObject* AOptions,
                          const TZelJSEvent& AHandler, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSAddEvent(const std::string& EventName, const TJSValues& Params, TExtObject* AOptions,
                          const TZelJSEvent& AHandler, std::string_view AuxStatement,
                          TExtObject* AJSComponent = nullptr) = 0;
  // Unbinds: name.un("event",listener); delete listener;. JSDeleteEvents unbinds every event of
  // the mirror.
  virtual void JSRemoveEvent(const std::string& EventName, const TZelJSEvent& AHandler,
                             TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSDeleteEvents(TExtObject* AJSComponent = nullptr) = 0;
  // name.AProperty=value;
  virtual void JSAssign(std::string_view AProperty, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSAssign(std::string_view AProperty, std::string_view AParam, TExtObject* AJSComponent = nullptr) = 0;
  // Appends trimmed code to the answer as it stands, ";" ensured.
  virtual void JSAdd(std::string_view ACode, TExtObject* AJSComponent = nullptr) = 0;
  // A client-only listener: name.on("event",function); (a text is used as the function as it
  // stands); JSAddElListener: name.el.on("event",function);.
  virtual void JSAddListener(std::string_view EventName, TExtFunction* JSFunction, TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSAddListener(std::string_view EventName, std::string_view JSFunction,
                             TExtObject* AJSComponent = nullptr) = 0;
  virtual void JSAddElListener(std::string_view EventName, TExtFunction* JSFunction,
                               TExtObject* AJSComponent = nullptr) = 0;
  // Adopts a mirror created elsewhere: its events come to this component, its id config is set
  // (NewId, else name_id) and the placement markers are appended after it.
  virtual void JSHackObject(TExtObject* Obj, std::string_view NewId = {}) = 0;
  // Queries, emitting nothing: a matching binding exists (any name / any handler when empty);
  // the mirror's Ext class equals / contains ExtTypeName, ignoring case.
  virtual bool JSHasEvent(const std::string& EventName, const TZelJSEvent& AHandler,
                          TExtObject* AJSComponent = nullptr) = 0;
  virtual bool JSHasEvent(const TZelJSEvent& AHandler, TExtObject* AJSComponent = nullptr) = 0;
  virtual bool JSTypeIs(std::string_view ExtTypeName, TExtObject* AJSComponent = nullptr) = 0;
  virtual bool JSTypeHas(std::string_view ExtTypeName, TExtObject* AJSComponent = nullptr) = 0;
  // Values, emitting nothing until used as an argument (then freed by that formatter):
  // function(Params){Body}; a command with %0..%9 as function(P0,..){return ...}; {AConfig};
  // {named pairs}; [items]; a statement expression used as it stands.
  virtual TExtFunction* JSFunction(std::string_view Params, std::string_view Body, TExtObject* AJSComponent = nullptr) = 0;
  virtual TExtFunction* JSFunction(std::string_view Command, TExtObject* AJSComponent = nullptr) = 0;
  virtual TExtObject* JSObject(std::string_view AConfig, TExtObject* AJSComponent = nullptr) = 0;
  virtual TExtObject* JSObject(const TJSValues& AConfig, TExtObject* AJSComponent = nullptr) = 0;
  virtual TExtObjectList* JSArray(const TJSValues& AItems, TExtObject* AJSComponent = nullptr) = 0;
  virtual TExtObjectList* JSArray(std::string_view AItems, TExtObject* AJSComponent = nullptr) = 0;
  virtual TExtFunction* JSStatement(std::string_view AStatement, TExtObject* AJSComponent = nullptr) = 0;

  // Brace lists prefer these over the raw-text forms (a braced "x" could be read either way).
  void JSConfig(std::initializer_list<TJSValue> AParams, TExtObject* AJSComponent = nullptr) {
    JSConfig(TJSValues(AParams), AJSComponent);
  }
  void JSConfig(std::string_view AProperty, std::initializer_list<TJSValue> AParam, TExtObject* AJSComponent = nullptr) {
    JSConfig(AProperty, TJSValues(AParam), AJSComponent);
  }
  void JSCall(std::string_view AFunc, std::initializer_list<TJSValue> AParam, TExtObject* AJSComponent = nullptr) {
    JSCall(AFunc, TJSValues(AParam), AJSComponent);
  }
  void JSProperty(std::string_view PropName, std::initializer_list<TJSValue> Value, std::string_view AFunc,
                  TExtObject* AJSComponent = nullptr) {
    JSProperty(PropName, TJSValues(Value), AFunc, AJSComponent);
  }
  void JSAssign(std::string_view AProperty, std::initializer_list<TJSValue> AParam, TExtObject* AJSComponent = nullptr) {
    JSAssign(AProperty, TJSValues(AParam), AJSComponent);
  }
  TExtObject* JSObject(std::initializer_list<TJSValue> AConfig, TExtObject* AJSComponent = nullptr) {
    return JSObject(TJSValues(AConfig), AJSComponent);
  }
  TExtObjectList* JSArray(std::initializer_list<TJSValue> AItems, TExtObject* AJSComponent = nullptr) {
    return JSArray(TJSValues(AItems), AJSComponent);
  }
  void JSConfigObject(std::string_view ObjectName, std::string_view AConfig, std::initializer_list<TJSValue> AParam,
                      TExtObject* AJSComponent = nullptr) {
    JSConfigObject(ObjectName, AConfig, TJSValues(AParam), AJSComponent);
  }
};

}  // namespace zel
