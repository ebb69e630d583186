// TZelJSForwarder: the emission vocabulary of IZelJSInterface offered by a component and forwarded
// unchanged to its JS helper. Components inherit it and name their helper once.
#pragma once

#include "jsmodel/ZelJSHelper.h"

namespace zel {

// Gives a component the whole emission interface by passing each call, arguments and result
// unchanged, to the helper that H() returns. It has no state of its own: the helper is asked for
// anew on every call, so it must exist whenever an operation is used. H() is pure here, so
// operations may be called only once the constructor of a class that overrides it has begun. A new
// operation of the interface needs its forwarder here, or components would have to supply it
// themselves.
class TZelJSForwarder : public IZelJSInterface {
 public:
  using IZelJSInterface::JSArray;
  using IZelJSInterface::JSAssign;
  using IZelJSInterface::JSCall;
  using IZelJSInterface::JSConfig;
  using IZelJSInterface::JSConfigObject;
  using IZelJSInterface::JSObject;
  using IZelJSInterface::JSProperty;

  // Declaring an override hides every base overload of the same name. The using lines above keep
  // those not overridden here callable on a component.
  void JSConfig(const TJSValues& p, TExtObject* o = nullptr) override { H().JSConfig(p, o); }
  // Default arguments are chosen by the static type of the call, not by the override that runs.
  // Each override therefore repeats them, or calls made on a component could not leave the object
  // out; keep them equal to the interface's.
  void JSConfig(std::string_view n, const TJSValues& p, TExtObject* o = nullptr) override { H().JSConfig(n, p, o); }
  void JSConfig(std::string_view n, std::string_view p, TExtObject* o = nullptr) override { H().JSConfig(n, p, o); }
  void JSConfigObject(std::string_view n, std::string_view c, const TJSValues& p, TExtObject* o = nullptr) override {
    H().JSConfigObject(n, c, p, o);
  }
  void JSConfigObject(std::string_view n, const TJSValues& c, TExtObject* o = nullptr) override {
    H().JSConfigObject(n, c, o);
  }
  void JSConfigArray(std::string_view n, const TJSValues& i, TExtObject* o = nullptr) override {
    H().JSConfigArray(n, i, o);
  }
  void JSConfigPlugin(std::string_view c, const TJSValues& p, TExtObject* o = nullptr) override {
    H().JSConfigPlugin(c, p, o);
  }
  void JSCode(std::string_view c, TExtObject* o = nullptr) override { H().JSCode(c, o); }
  void JSCall(std::string_view f, std::string_view p, TExtObject* o = nullptr) override { H().JSCall(f, p, o); }
  void JSCall(std::string_view f, const TJSValues& p, TExtObject* o = nullptr) override { H().JSCall(f, p, o); }
  void JSCallGlobal(std::string_view f, const TJSValues& p, TExtObject* o = nullptr) override {
    H().JSCallGlobal(f, p, o);
  }
  void JSCallCatch(std::string_view f, std::string_view p, TExtObject* o = nullptr) override {
    H().JSCallCatch(f, p, o);
  }
  void JSProperty(std::string_view n, const TJSValue& v, std::string_view f, TExtObject* o = nullptr) override {
    H().JSProperty(n, v, f, o);
  }
  // Overload for a list of values. A caller that writes TJSValues{...} selects it by type, where a
  // TJSValue selects the one above.
  void JSProperty(std::string_view n, const TJSValues& v, std::string_view f, TExtObject* o = nullptr) override {
    H().JSProperty(n, v, f, o);
  }
  void JSAddEvent(const std::string& e, const TJSValues& p, TExtObject* opt, const TZelJSEvent& h,
                  TExtObject* o = nullptr) override {
    H().JSAddEvent(e, p, opt, h, o);
  }
  // The text before the object tells this overload from the one above: a fifth argument that is a
  // string lands here, an object pointer there.
  void JSAddEvent(const std::string& e, const TJSValues& p, TExtObject* opt, const TZelJSEvent& h,
                  std::string_view aux, TExtObject* o = nullptr) override {
    H().JSAddEvent(e, p, opt, h, aux, o);
  }
  void JSRemoveEvent(const std::string& e, const TZelJSEvent& h, TExtObject* o = nullptr) override {
    H().JSRemoveEvent(e, h, o);
  }
  void JSDeleteEvents(TExtObject* o = nullptr) override { H().JSDeleteEvents(o); }
  void JSAssign(std::string_view n, const TJSValues& p, TExtObject* o = nullptr) override { H().JSAssign(n, p, o); }
  void JSAssign(std::string_view n, std::string_view p, TExtObject* o = nullptr) override { H().JSAssign(n, p, o); }
  void JSAdd(std::string_view c, TExtObject* o = nullptr) override { H().JSAdd(c, o); }
  void JSAddListener(std::string_view e, TExtFunction* f, TExtObject* o = nullptr) override {
    H().JSAddListener(e, f, o);
  }
  void JSAddListener(std::string_view e, std::string_view f, TExtObject* o = nullptr) override {
    H().JSAddListener(e, f, o);
  }
  void JSAddElListener(std::string_view e, TExtFunction* f, TExtObject* o = nullptr) override {
    H().JSAddElListener(e, f, o);
  }
  // Here the object is a required first argument, so there is no null default as in the other
  // operations.
  void JSHackObject(TExtObject* obj, std::string_view id = {}) override { H().JSHackObject(obj, id); }
  bool JSHasEvent(const std::string& e, const TZelJSEvent& h, TExtObject* o = nullptr) override {
    return H().JSHasEvent(e, h, o);
  }
  bool JSHasEvent(const TZelJSEvent& h, TExtObject* o = nullptr) override { return H().JSHasEvent(h, o); }
  bool JSTypeIs(std::string_view t, TExtObject* o = nullptr) override { return H().JSTypeIs(t, o); }
  bool JSTypeHas(std::string_view t, TExtObject* o = nullptr) override { return H().JSTypeHas(t, o); }
  // A string as second argument selects this overload, an object pointer the next. The pointer
  // returned, here and in the methods below, is handed on as the helper gave it; this class
  // neither stores nor frees it.
  TExtFunction* JSFunction(std::string_view p, std::string_view b, TExtObject* o = nullptr) override {
    return H().JSFunction(p, b, o);
  }
  TExtFunction* JSFunction(std::string_view c, TExtObject* o = nullptr) override { return H().JSFunction(c, o); }
  TExtObject* JSObject(std::string_view c, TExtObject* o = nullptr) override { return H().JSObject(c, o); }
  TExtObject* JSObject(const TJSValues& c, TExtObject* o = nullptr) override { return H().JSObject(c, o); }
  TExtObjectList* JSArray(const TJSValues& i, TExtObject* o = nullptr) override { return H().JSArray(i, o); }
  TExtObjectList* JSArray(std::string_view i, TExtObject* o = nullptr) override { return H().JSArray(i, o); }
  TExtFunction* JSStatement(std::string_view s, TExtObject* o = nullptr) override { return H().JSStatement(s, o); }

 protected:
  // Protected, so a component cannot be deleted through a pointer to this class, only through its
  // own type or another base that allows it.
  ~TZelJSForwarder() override = default;
  // The helper every operation goes to.
  virtual TZelJSHelper& H() const = 0;
};

}  // namespace zel
