// TZelJSHelper: the emission helper every framework component owns. It turns the compact
// vocabulary of IZelJSInterface (config entries, calls, assignments, event bindings, values) into
// operations on the component's mirrors, keeps the server-side handlers of bound client events,
// and dispatches incoming events to them. TZelEventObject is one such binding.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jsmodel/zelGUIJSInterface.h"

namespace zel {

// One bound client event: the mirror it listens on and the listener function's mirror.
class TZelEventObject {
 public:
  TZelEventObject(std::string EventName, TZelJSEvent Handler, TExtObject* ExtObject, TExtFunction* ExtEvent);
  // Frees the listener mirror (without emitting) when the session still holds it.
  ~TZelEventObject();
  TZelEventObject(const TZelEventObject&) = delete;
  TZelEventObject& operator=(const TZelEventObject&) = delete;

  // Same name (ignoring case; any when EventName is empty), same handler (any when Handler is
  // empty) and same mirror (compared by address and name, never dereferenced).
  bool Matches(std::string_view EventName, const TExtObject* Mirror, const TZelJSEvent& Handler) const;
  bool IsBoundTo(const TExtObject* Mirror) const;
  // Removes the listener from the client: "delete" + its name, then frees its mirror.
  void DestroyListener();

  std::string FEventName;
  TZelJSEvent FEventHandler;
  TExtObject* FExtObject;
  TExtFunction* FExtEvent;

 private:
  // The listener is owned by the bound mirror; it is ours to free only while the session still
  // holds it under its name (the mirror may have gone first and taken it along).
  TExtFunction* LiveListener() const;

  std::string FExtObjectName;  // FExtObject's name when bound
  std::string FExtEventName;   // FExtEvent's name when bound
};

class TZelJSHelper final : public IZelJSInterface {
 public:
  explicit TZelJSHelper(IZelCommon* Controller);
  // Tells a running HandleEvent that the helper is gone; frees the bindings and accumulations.
  ~TZelJSHelper() override;
  TZelJSHelper(const TZelJSHelper&) = delete;
  TZelJSHelper& operator=(const TZelJSHelper&) = delete;

  using IZelJSInterface::JSArray;
  using IZelJSInterface::JSAssign;
  using IZelJSInterface::JSCall;
  using IZelJSInterface::JSConfig;
  using IZelJSInterface::JSConfigObject;
  using IZelJSInterface::JSObject;
  using IZelJSInterface::JSProperty;

  void JSConfig(const TJSValues& AParams, TExtObject* AJSComponent = nullptr) override;
  void JSConfig(std::string_view AProperty, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) override;
  void JSConfig(std::string_view AProperty, std::string_view AParam, TExtObject* AJSComponent = nullptr) override;
  void JSConfigObject(std::string_view ObjectName, std::string_view AConfig, const TJSValues& AParam,
                      TExtObject* AJSComponent = nullptr) override;
  void JSConfigObject(std::string_view ObjectName, const TJSValues& AConfig, TExtObject* AJSComponent = nullptr) override;
  void JSConfigArray(std::string_view ArrayName, const TJSValues& AItems, TExtObject* AJSComponent = nullptr) override;
  void JSConfigPlugin(std::string_view AJSClassName, const TJSValues& AConfig, TExtObject* AJSComponent = nullptr) override;
  void JSCode(std::string_view ACode, TExtObject* AJSComponent = nullptr) override;
  void JSCall(std::string_view AFunc, std::string_view AParam, TExtObject* AJSComponent = nullptr) override;
  void JSCall(std::string_view AFunc, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) override;
  void JSCallGlobal(std::string_view AFunc, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) override;
  void JSCallCatch(std::string_view AFunc, std::string_view AParam, TExtObject* AJSComponent = nullptr) override;
  void JSProperty(std::string_view PropName, const TJSValue& Value, std::string_view AFunc,
                  TExtObject* AJSComponent = nullptr) override;
  void JSProperty(std::string_view PropName, const TJSValues& Value, std::string_view AFunc,
                  TExtObject* AJSComponent = nullptr) override;
  void JSAddEvent(const std::string& EventName, const TJSValues& Params, TExtObject* AOptions,
                  const TZelJSEvent& AHandler, TExtObject* AJSComponent = nullptr) override;
  void JSAddEvent(const std::string& EventName, const TJSValues& Params, TExtObject* AOptions,
                  const TZelJSEvent& AHandler, std::string_view AuxStatement,
                  TExtObject* AJSComponent = nullptr) override;
  void JSRemoveEvent(const std::string& EventName, const TZelJSEvent& AHandler,
                     TExtObject* AJSComponent = nullptr) override;
  void JSDeleteEvents(TExtObject* AJSComponent = nullptr) override;
  void JSAssign(std::string_view AProperty, const TJSValues& AParam, TExtObject* AJSComponent = nullptr) override;
  void JSAssign(std::string_view AProperty, std::string_view AParam, TExtObject* AJSComponent = nullptr) override;
  void JSAdd(std::string_view ACode, TExtObject* AJSComponent = nullptr) override;
  void JSAddListener(std::string_view EventName, TExtFunction* JSFunction, TExtObject* AJSComponent = nullptr) override;
  void JSAddListener(std::string_view EventName, std::string_view JSFunction, TExtObject* AJSComponent = nullptr) override;
  void JSAddElListener(std::string_view EventName, TExtFunction* JSFunction, TExtObject* AJSComponent = nullptr) override;
  void JSHackObject(TExtObject* Obj, std::string_view NewId = {}) override;
  bool JSHasEvent(const std::string& EventName, const TZelJSEvent& AHandler, TExtObject* AJSComponent = nullptr) override;
  bool JSHasEvent(const TZelJSEvent& AHandler, TExtObject* AJSComponent = nullptr) override;
  bool JSTypeIs(std::string_view ExtTypeName, TExtObject* AJSComponent = nullptr) override;
  bool JSTypeHas(std::string_view ExtTypeName, TExtObject* AJSComponent = nullptr) override;
  TExtFunction* JSFunction(std::string_view Params, std::string_view Body, TExtObject* AJSComponent = nullptr) override;
  TExtFunction* JSFunction(std::string_view Command, TExtObject* AJSComponent = nullptr) override;
  TExtObject* JSObject(std::string_view AConfig, TExtObject* AJSComponent = nullptr) override;
  TExtObject* JSObject(const TJSValues& AConfig, TExtObject* AJSComponent = nullptr) override;
  TExtObjectList* JSArray(const TJSValues& AItems, TExtObject* AJSComponent = nullptr) override;
  TExtObjectList* JSArray(std::string_view AItems, TExtObject* AJSComponent = nullptr) override;
  TExtFunction* JSStatement(std::string_view AStatement, TExtObject* AJSComponent = nullptr) override;

  // Calls the handlers bound to EventName on AJSComponent (or on no mirror), in binding order.
  // Returns false when a handler destroyed the helper (its component); the helper must then not
  // be touched again.
  bool HandleEvent(const std::string& EventName, TExtObject* AJSComponent, TZelStrings* Params);
  // The component's creation script is complete: the accumulated config objects and arrays
  // become config entries of their mirrors.
  void LoadCompleted();

  int EventCount() const { return static_cast<int>(FEventHandlerList.size()); }

 private:
  // Accumulated "name=body" entries per mirror, in first-use order.
  struct TDeferred {
    TExtObject* Mirror;
    std::vector<std::pair<std::string, std::string>> Entries;
  };
  using TDeferredList = std::vector<TDeferred>;

  TExtObject* Target(TExtObject* AJSComponent) const;
  // Emits code on the mirror: U+0001 becomes its name, name delimiters are removed.
  void Emit(std::string_view Code, TExtObject* Mirror);
  static void Accumulate(std::unique_ptr<TDeferredList>& List, TExtObject* Mirror, std::string_view Name,
                         std::string_view Text);
  TZelEventObject* FindEvent(std::string_view EventName, const TExtObject* Mirror, const TZelJSEvent& Handler) const;
  void RemoveEvent(TZelEventObject* Event, TExtObject* Mirror);

  bool* FDestroyedPtr = nullptr;
  std::vector<std::unique_ptr<TZelEventObject>> FEventHandlerList;
  std::unique_ptr<TDeferredList> FObjectList;
  std::unique_ptr<TDeferredList> FArrayList;
  IZelCommon* ICommon;
  bool FIsWeb;
};

}  // namespace zel
