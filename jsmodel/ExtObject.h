// Server-side mirrors of client JavaScript objects: TExtObject and its direct family
// (TExtFunction, TExtObjectList, THTMLElement). Every operation appends JavaScript to the answer of
// the session the thread serves (CurrentSession, see ExtThread.h).
//
// Life of a mirror: construct it (nothing is emitted), then give it a client object with one of
// Create / JSCreate / AddTo / JSAddTo / Init, or a name with CreateInternal / CreateSingleton.
// While its declaration is in the current answer, non-statement JSCode text becomes config entries
// of its constructor; afterwards only statements work.
//
// Who frees a mirror. A mirror may be held by:
//   - the session registry (declared objects register their name): freed when the session ends;
//   - a list (TExtObjectList::Add): freed with the list;
//   - another mirror, for value objects built by its JSObject / JSArray / JSFunction /...: freed
//     with that mirror, or earlier by the formatter that consumes it when FAutoDispose is set.
// Whichever holder frees it first wins: the destructor takes the mirror out of every holder. A
// mirror must not outlive the session it was created in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jsmodel/JSValue.h"
#include "jsmodel/ExtThread.h"

namespace zel {

class TExtObjectList;
class TExtFunction;
class TComponent;     // the framework component that owns a mirror (component model)

// Receives a mirror's browser events instead of HandleJSEvent.
using TExtHandleEventIntercept = std::function<void(TExtObject* sender, const std::string& eventName)>;

class TExtObject {
 public:
  // A mirror without a client object (a value). With an owner, the owner keeps it and frees it
  // with itself. It belongs to the session the thread serves, else to the owner's.
  explicit TExtObject(TExtObject* owner = nullptr);
  virtual ~TExtObject();
  TExtObject(const TExtObject&) = delete;
  TExtObject& operator=(const TExtObject&) = delete;

  // --- Class information
  static constexpr std::string_view kClassName = "TExtObject";
  virtual std::string_view ClassName() const { return kClassName; }
  // A server class name starting with "T" that is this object's class or one of its ancestors
  // below TExtFunction. Classes below TExtFunction extend it with their own name.
  virtual bool IsOwnClassName(std::string_view name) const;
  virtual std::string JSClassName() const { return "Object"; }
  // FExtClassName when set, else JSClassName.
  virtual std::string EffectiveClassName() const;

  // --- Hooks for descendants
  virtual std::string CommandAsFunction(std::string_view Text) const;
  virtual void ApplyDefaults() {}
  virtual void HandleJSEvent(const std::string& EventName) {}
  // Emits "delete " + name + ";".
  virtual void DestroyJS();

  // --- Giving the mirror a client object
  // Declares "name=new " + EffectiveClassName + "({});" (see DeclareVar).
  virtual void Create();
  // Create with the Ext class ExtClassName.
  void JSCreate(std::string_view ExtClassName);
  // Declares the mirror (when it has no name yet) and adds it to List (see TExtObjectList::Add).
  void JSAddTo(std::string_view ExtClassName, TExtObjectList* List);
  void AddTo(TExtObjectList* List);
  // A sub-object reached through a property of owner: nothing is emitted.
  void CreateInternal(TExtObject* Owner, std::string_view Attribute);
  // A global object known by name: nothing is emitted.
  void CreateSingleton(std::string_view Attribute = {});
  // A new registered name bound to a value: "name=" + value + ";".
  void Init(TExtFunction* Method);
  void Init(std::string_view Command);
  // New name, registered, declared from Constructor (a call ending in ";"): the config marker
  // goes inside its object literal, and the client object learns its own name (.nm).
  void DeclareVar(std::string_view Constructor);
  // Takes the session's next generated name; nothing is emitted or registered.
  void NewJSName();

  // --- Emission
  // Records the command (so that a getter's statement can be chained or taken back as a value)
  // and passes it to the session. pJSName is a server class name for member calls, or the name of
  // the object a config entry is for; pOwner names the declaration a referenced object must precede.
  void JSCode(std::string_view JS, std::string_view pJSName = {}, std::string_view pOwner = {});
  void RecordCommand(std::string_view Text);
  std::string LastCommand() const;
  std::string TakeFirstCommand();
  // TakeFirstCommand, removed from the answer, without its final ";".
  std::string TakeCommand();
  void Delete();  // "delete " + name + ";"

  // --- Ending
  // Emits DestroyJS first when asked (and the client object exists), then frees the mirror.
  void Free(bool CallDestroyJS = false);
  void Destroy() { Free(false); }
  // Takes the mirror out of the session's registry; with KeepReference the name stays known
  // (statements on it remain valid) but the session no longer frees it.
  void DeleteFromGarbage(bool KeepReference);

  // --- Values (owned by this mirror until consumed; see the header comment)
  // {JSON}, or Ext.create('ObjectConstructor',{JSON}); [JSON]; function(Params){Body}.
  TExtObject* JSObject(std::string_view JSON, std::string_view ObjectConstructor = {}, bool CurlyBracket = true);
  TExtObjectList* JSArray(std::string_view JSON, bool SquareBracket = true);
  TExtFunction* JSFunction(std::string_view Params, std::string_view Body);
  TExtFunction* JSFunction(std::string_view Body) { return JSFunction({}, Body); }
  // Emits the statement "function Name(Params){Body};".
  TExtFunction* JSFunction(std::string_view Name, std::string_view Params, std::string_view Body);
  // Captures what Method emits as a function body (wrapped in try/catch when Silent); the text is
  // emitted as a statement and taken back out when the returned value is used.
  TExtFunction* JSFunction(const std::function<void()>& Method, bool Silent = false);
  // Placeholder integer / string standing for a client expression until ApplyReturns.
  int JSExpression(std::string_view Expression, const TJSValues& Values);
  int JSExpression(TExtObject* Method);
  std::string JSString(std::string_view Expression, const TJSValues& Values);
  std::string JSString(TExtObject* Method);

  // --- Ajax requests to the server
  // The session's URL of a server method; with parameters + "?" + name=value pairs (FormatQuery:
  // the text to put inside a JavaScript string literal).
  std::string MethodURI(std::string_view MethodName) const;
  std::string MethodURI(std::string_view MethodName, const TJSValues& Params);
  // Emits an Ext.Ajax.request statement (to "HandleEvent" with IsEvent) and returns this mirror,
  // so that the statement can be taken back as a value (FormatValues with the flag true).
  TExtObject* Ajax(std::string_view MethodName, const TJSValues& Params = {}, bool IsEvent = false,
                   std::string_view AuxParams = {});
  // The statement Ajax emits, only built (parameters given as mirrors are still taken and consumed).
  std::string AjaxRequest(std::string_view MethodName, const TJSValues& Params = {}, bool IsEvent = false,
                          std::string_view AuxParams = {});
  // Ext.Ajax.request({url:..,params:{Ajax:1,ParamsText},...}); with parameters given as
  // object-literal text / as a function's taken command.
  void AjaxWithText(std::string_view MethodName, std::string_view ParamsText);
  void AjaxWithFunction(std::string_view MethodName, TExtFunction* ParamsFunction);
  // The value function(){Download.src="url?query";}.
  TExtFunction* RequestDownload(std::string_view MethodName, const TJSValues& Params = {});

  // --- Request parameters: a number (0 when absent or not numeric); exactly "true".
  virtual double QueryAsFloat(std::string_view Name) const;
  bool QueryBoolean(std::string_view Name) const;

  // The declaration is in the answer being built, so config entries are still possible.
  bool IsDeclaredInResponse() const;

  // Fields (the JS model's classes read and set them directly).
  std::string FExtClassName;
  TExtObjectList* FOwnerList = nullptr;
  TComponent* FAttachedComponent = nullptr;
  bool FIsMobile = false;
  bool FCreated = false;
  bool FJSAutoDestroy = false;
  bool FHasStatement = false;    // FJSName holds a statement expression
  bool FISConfigObject = false;  // FJSName is a ready config object literal
  bool FAutoDispose = false;     // freed by the formatter that consumes it
  bool FAsyncCall = false;
  std::string FJSName;
  std::string FJSCommand;        // last command(s), separated by U+0005
  TExtHandleEventIntercept FHandleEventIntercept;

 protected:
  TExtThread* OwnSession() const { return FSession; }
  // Makes value a value object of this mirror (kept and freed by it).
  template <class T>
  T* AdoptValue(std::unique_ptr<T> value) {
    T* raw = value.get();
    raw->FValueOwner = this;
    FValueObjects.push_back(std::move(value));
    return raw;
  }

 private:
  bool ChainCommand(std::string_view JS);
  // Gives back the part of FJSCommand's buffer that its text no longer needs.
  void FitCommandRecord();
  std::string FormatQueryFor(std::string_view MethodName, const TJSValues& Params);

  TExtThread* FSession;                 // the session this mirror was created or named in
  TExtObject* FValueOwner = nullptr;    // the mirror that keeps this value object
  std::vector<std::unique_ptr<TExtObject>> FValueObjects;
};

// The type of operations that produce a function or a statement value.
class TExtFunction : public TExtObject {
 public:
  using TExtObject::TExtObject;
  static constexpr std::string_view kClassName = "TExtFunction";
  std::string_view ClassName() const override { return kClassName; }
};

// A JS array or a config array of an owner ("items"); owns its members.
class TExtObjectList : public TExtFunction {
 public:
  using TExtFunction::TExtFunction;
  ~TExtObjectList() override;
  static constexpr std::string_view kClassName = "TExtObjectList";
  std::string_view ClassName() const override { return kClassName; }

  // A list named from Sequence, the array under Attribute of Owner.
  void Create(TExtObject* Owner, std::string_view Attribute);
  // The same with a name taken from Sequence earlier (a default list made on first use).
  void CreateNamed(TExtObject* Owner, std::string_view Attribute, std::string Name);
  void Create() override { Create(nullptr, {}); }
  void CreateSingleton(std::string_view Attribute) { this->Attribute = Attribute; }
  // Appends (Index -1) or inserts Obj; emits it into the array literal, or as an add/insert call.
  void Add(TExtObject* Obj, int Index = -1);
  int Count() const { return static_cast<int>(FObjects.size()); }
  // nullptr when I is out of range or the member was freed.
  TExtObject* Objects(int I) const;

  std::string Attribute;
  TExtObject* Owner = nullptr;

 private:
  friend class TExtObject;
  void ForgetMember(const TExtObject* obj);

  std::vector<std::unique_ptr<TExtObject>> FObjects;
};

class THTMLElement : public TExtObject {
 public:
  using TExtObject::TExtObject;
  static constexpr std::string_view kClassName = "THTMLElement";
  std::string_view ClassName() const override { return kClassName; }
};

}  // namespace zel
