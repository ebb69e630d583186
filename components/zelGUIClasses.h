// The framework's component and control: TZelComponent (non-visual, may own one client object)
// and TZelControl (visual: owner, parent, bounds, client objects, render phases, client events).
// Also here: the render-phase interface IZelCoreNotify, the control's list of client objects
// TJSObjectList, and TZelDraggable.
//
// A web control is constructed on its session's worker while an event is handled. Its main client
// object is created right away in the answer being built and stays open for configuration; the
// render phases, driven by its form (RenderForm in zelGUIRenderRoot.h), then write its
// configuration into that creation code (first render) or send only what changed (later renders).
// Every setter follows one rule: while the control is configuring it records the value; after the
// first render it emits a call on the existing client object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/zelGUIBaseClasses.h"
#include "components/zelGUIJSForward.h"
#include "components/zelGUIMask.h"
#include "components/zelGUIOwnerForm.h"
#include "components/zelGUITypes.h"
#include "jsmodel/Ext.h"
#include "jsmodel/ZelJSHelper.h"
#include "platform/core/CompactFunction.h"

namespace zel {

class IZelOwnerForm;
class TZelContainer;
class TzelLayotConfig;

// Bounds as the client last received them.
struct TZelBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TZelBounds&) const = default;
};

// The render phases, in the order a form runs them (see RenderForm).
class IZelCoreNotify {
 public:
  // 1. An Ajax request: the current bounds count as sent.
  virtual void SnapshotBounds() = 0;
  // 2. Layout of the child inside its parent's client layout; realignment of a resized control.
  virtual void PrepareLayout() = 0;
  // 3. First render: ConfigureControl; later renders (repeat false): UpdatePending.
  virtual void RenderCreate(bool repeat) = 0;
  // 4. The helper's accumulated config objects become entries (once).
  virtual void RenderLoaded(bool repeat) = 0;
  // 5. Changed size and position are sent.
  virtual void RenderBounds(bool repeat) = 0;
  // 6. Children (once).
  virtual void RenderItems() = 0;
  // 7. AfterRender (once).
  virtual void RenderFinish() = 0;
  // 8. The session's current request is an Ajax request.
  virtual bool IsAjaxRequest() const = 0;
  // The form this component is (a form or a render root), else nullptr. The render loops ask it of
  // every component in every phase, where a cross-cast would cost much more than a virtual call.
  virtual IZelOwnerForm* AsOwnerForm() { return nullptr; }
  // The control this is (a visual one) and the container, else nullptr; for the same reason.
  virtual TZelControl* AsControl() { return nullptr; }
  virtual TZelContainer* AsContainer() { return nullptr; }

 protected:
  ~IZelCoreNotify() = default;
};

enum TZelBorderStyle { ubsNone, ubsSingle, ubsSolid, ubsInset, ubsOutset, ubsFrameLowered, ubsFrameRaised, ubsDefault };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

// Handler types of the control's events.
// Kept as TCompactFunction: one pointer while unassigned, as nearly every event of a form or
// control stays.
using TNotifyEvent = TCompactFunction<void(TComponent* Sender)>;
using TMouseEvent = std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TZelResizeEvent = std::function<void(TComponent* Sender, int OldWidth, int OldHeight)>;
using TZelEndDragEvent = std::function<void(TComponent* Sender, int Left, int Top)>;
using TZelAjaxEvent = std::function<void(TComponent* Sender, const std::string& EventName, TZelStrings& Params)>;

// The CSS text of a border style; empty for ubsDefault (nothing is sent). Values above
// ubsDefault count as ubsDefault.
std::string BorderCSS(int style);
// The CSS cursor of a cursor code; empty when nothing is to be sent (crNo, crMultiDrag, custom).
std::string CursorCSS(int cursor);

// The client objects of a control, as a name=value list: the entry "@" is the main object (its
// value is the Ext class name), other entries are sub-objects named by the subclass. Options per
// entry: bit 1 = receives the font, bit 2 = receives style, colour and cursor.
class TJSObjectList {
 public:
  struct TEntry {
    std::string Name;
    std::string Value;
    TExtObject* Object = nullptr;  // owned by the control (freed in its destructor)
    uint8_t Options = 0;
  };
  static constexpr uint8_t kFontOption = 1;
  static constexpr uint8_t kStyleOption = 2;

  int IndexOf(std::string_view name) const;
  // The entry of that name, appended when missing.
  TEntry& Entry(std::string_view name);
  const std::string& Value(std::string_view name) const;
  TExtObject* Object(std::string_view name) const;
  TExtObject* Main() const { return Object("@"); }
  size_t Count() const { return FEntries.size(); }
  TEntry& operator[](size_t i) { return FEntries[i]; }
  const TEntry& operator[](size_t i) const { return FEntries[i]; }
  // The entry holding obj, or -1.
  int IndexOfObject(const TExtObject* obj) const;
  // Takes the entry's object out (the caller frees it).
  TExtObject* Take(size_t i);

  bool AllowCreate = true;     // the main object may be created from "@"
  TExtRareString<> EventTargetName;  // the entry that carries the listeners; empty: "@"
  bool IsMobile = false;

 private:
  std::vector<TEntry> FEntries;
};

class TZelDraggable : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Initialized = false;  // the client object was made draggable once
  std::function<void()> OnChange;

 private:
  bool FEnabled = false;
};

// What an image list offers to those that show its images (buttons, window icons): the URL of an
// image by index.
class IZelImageSource {
 public:
  virtual ~IZelImageSource() = default;
  virtual std::string GetImageURL(int index) = 0;
};

// ------------------------------------------------------------------------------------------------
// TZelComponent: a non-visual framework component (timer, dialog) that may own one client object.

class TZelComponent : public TZelGUIBaseComponent, public TZelJSForwarder, public IZelCommon, public IZelCoreNotify {
 public:
  explicit TZelComponent(TComponent* owner);
  // Frees the main client object without a client destroy call.
  ~TZelComponent() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TExtObject* JSComponent() const { return FJSComponent; }
  // Gives the component its main client object (it frees it) and routes its events here.
  void SetJSComponent(TExtObject* mirror);
  IZelOwnerForm* OwnerForm() const;
  TZelJSHelper& JSHelper() const { return *FHelper; }
  // Emits _cdo_("N",<object>,<sub or null>,F); for mirror (the main object by default).
  virtual void EmitCreateScript(TExtObject* mirror = nullptr, std::string_view subName = {});

  // IZelCommon
  std::string GetComponentName() const override { return Name(); }
  std::string GetComponentClassName() const override { return ClassName(); }
  TExtObject* GetJSComponent() const override { return FJSComponent; }
  bool IsConfiguring() const override { return false; }
  bool IsWebComponent() const override { return IsWeb(); }
  std::string GetEventExtraParams() const override;
  TComponent* GetComponent() const override { return const_cast<TZelComponent*>(this); }
  TExtHandleEventIntercept GetEventIntercept() override;
  std::string GetOwnerFormName() const override;
  std::string GetEventStatement(const std::string&, TExtObject*) override { return {}; }
  std::string GetEventParams(const std::string&, TExtObject*) override { return GetEventExtraParams(); }
  bool GetAsyncRequest() const override { return true; }

  IZelCoreNotify* CoreNotify() override { return this; }

  // IZelCoreNotify: a non-visual component has nothing to render.
  void SnapshotBounds() override {}
  void PrepareLayout() override {}
  void RenderCreate(bool) override {}
  void RenderLoaded(bool) override {}
  void RenderBounds(bool) override {}
  void RenderItems() override {}
  void RenderFinish() override {}
  bool IsAjaxRequest() const override;

  // An event of the main object: the helper's handlers for it.
  virtual void HandleAjaxEvent(TExtObject* object, const std::string& eventName);

 protected:
  TZelJSHelper& H() const override { return *FHelper; }

 private:
  std::unique_ptr<TZelJSHelper> FHelper;
  TExtObject* FJSComponent = nullptr;
};

// ------------------------------------------------------------------------------------------------
// TZelControl: a visual framework control.

class TZelControl : public TZelGUIBaseControl, public TZelJSForwarder, public IZelCommon, public IZelCoreNotify {
 public:
  // A control of Ext class extClass whose main client object is made by newMirror (a
  // TExtComponent when empty). Raises EZelComponentError without an owner.
  using TMirrorFactory = TExtComponent* (*)();
  explicit TZelControl(TComponent* owner, std::string_view extClass = "Ext.Component",
                       TMirrorFactory newMirror = nullptr);
  ~TZelControl() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // --- Client objects
  TJSObjectList& JSObjects() { return FJSObjects; }
  TExtComponent* JSComponent() const;
  // The client object that carries the listeners ("@" unless the list names another entry).
  virtual TExtObject* EventTarget() const;
  TZelJSHelper& JSHelper() const { return *FHelper; }
  IZelOwnerForm* OwnerForm() const;
  // The form this control is (a form or a render root), else nullptr.
  IZelOwnerForm* SelfForm() const { return const_cast<TZelControl*>(this)->AsOwnerForm(); }
  TZelContainer* ParentContainer() const;
  uint32_t CreationSequence() const { return FCreationSequence; }

  // --- Properties (the setters follow the configuring-or-rendered rule)
  void SetParent(TControl* parent) override;
  void SetVisible(bool value) override;
  void SetEnabled(bool value) override;
  void SetColor(TColor value) override;
  void SetHint(const std::string& value) override;
  void SetShowHint(bool value) override;
  void SetCursor(int value) override;
  void SetAlign(TAlign value) override;
  void SetTabOrder(int value) override;
  TZelBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TZelBorderStyle value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  int CreateOrder() const { return FCreateOrder; }
  void SetCreateOrder(int value) { FCreateOrder = value; }
  // The effective tab index, set by the owning form when it recomputes the tab order.
  int TabIndex() const { return FTabIndex; }
  void SetTabIndex(int value);
  // ClientEvents and Draggable are made on first use, like LayoutConfig.
  TZelClientEvents& ClientEvents();
  // Made on first use: most controls keep every default (the const reader gives the defaults then).
  TzelLayotConfig& LayoutConfig();
  const TzelLayotConfig& LayoutConfigValues() const;
  TZelDraggable& Draggable();
  // The load mask of this control's requests (see zelGUIMask.h), made on first use.
  TZelMask& ScreenMask();
  // The client object a mask covers when this control is its target (a form: its window).
  virtual TExtObject* MaskTargetObject() const;
  const std::string& Cls() const { return FCls; }
  void SetCls(const std::string& value) { FCls = value; }
  const std::string& UI() const { return FUI; }
  void SetUI(const std::string& value) { FUI = value; }
  const std::string& IconCls() const { return FIconCls; }
  void SetIconCls(const std::string& value) { FIconCls = value; }

  // --- Events. Assigning a field directly works before the first render (descriptions do it);
  // afterwards use the setter, which adds or removes the client listener.
  // Held as TCompactFunction: one pointer each while unassigned, as nearly all of them stay.
  TCompactFunction<void(TComponent*)> OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
  TCompactFunction<void(TComponent*, TMouseButton, TShiftState, int, int)> OnMouseDown, OnMouseUp, OnMouseMove;
  TCompactFunction<void(TComponent*, int, int)> OnResize;
  TCompactFunction<void(TComponent*, int, int)> OnEndDrag;
  TCompactFunction<void(TComponent*, const std::string&, TZelStrings&)> OnAjaxEvent;
  void SetOnClick(TNotifyEvent handler);
  void SetOnDblClick(TNotifyEvent handler);
  void SetOnMouseDown(TMouseEvent handler);
  void SetOnMouseUp(TMouseEvent handler);
  void SetOnMouseEnter(TNotifyEvent handler);
  void SetOnMouseLeave(TNotifyEvent handler);
  void SetOnMouseMove(TMouseEvent handler);
  void SetOnResize(TZelResizeEvent handler);
  void SetOnEndDrag(TZelEndDragEvent handler);

  // --- Element properties (setElProp): code 4 = input element CSS, 2 = HTML attribute, 3 = CSS of
  // the element; quoted: the value as a JavaScript string.
  void SetElProp(std::string_view name, std::string_view value, int code, bool quoted = false);
  void SetSubElProp(std::string_view name, std::string_view value, int code, std::string_view subElement);

  // --- Bounds
  // The bounds setter of a web instance (the platform's SetBounds lands here): constraints, then
  // the platform bounds; the change is sent by the next bounds phase.
  void SetBounds(int left, int top, int width, int height) override;
  virtual void ApplyBounds(int left, int top, int width, int height);
  TZelBounds LastSentBounds() const { return FLastSent; }
  bool BoundsDirty() const { return FBoundsDirty; }
  bool IgnoreWidth() const { return FIgnoreWidth; }
  bool IgnoreHeight() const { return FIgnoreHeight; }
  bool IgnorePosition() const { return FIgnorePosition; }
  void SetIgnoreWidth(bool v) { FIgnoreWidth = v; }
  void SetIgnoreHeight(bool v) { FIgnoreHeight = v; }
  void SetIgnorePosition(bool v) { FIgnorePosition = v; }
  // Whether this control's children get no position from the server (a client layout owns it).
  virtual bool SuppressesChildPositions() const { return false; }
  // A control that may sit in a container of another form (a form's window): its client objects
  // live in a registry of their own.
  virtual bool PlacedAnywhere() const;

  // --- State
  bool Configuring() const { return FCreatePending; }
  bool Rendered() const { return !FCreatePending; }
  bool LayoutPending() const { return FLayoutPending; }
  bool Destroying() const { return FDestroying; }

  // --- IZelCommon
  std::string GetComponentName() const override { return Name(); }
  std::string GetComponentClassName() const override { return ClassName(); }
  TExtObject* GetJSComponent() const override;
  bool IsConfiguring() const override { return FCreatePending; }
  bool IsWebComponent() const override { return IsWeb(); }
  std::string GetEventExtraParams() const override;
  TComponent* GetComponent() const override { return const_cast<TZelControl*>(this); }
  TExtHandleEventIntercept GetEventIntercept() override;
  std::string GetOwnerFormName() const override;
  std::string GetEventStatement(const std::string&, TExtObject*) override { return GetEventAuxStatement(); }
  std::string GetEventParams(const std::string&, TExtObject*) override { return GetEventExtraParams(); }
  bool GetAsyncRequest() const override { return true; }

  // --- IZelCoreNotify
  IZelCoreNotify* CoreNotify() override { return this; }
  TZelControl* AsControl() override { return this; }
  void SnapshotBounds() override;
  void PrepareLayout() override;
  void RenderCreate(bool repeat) override;
  void RenderLoaded(bool repeat) override;
  void RenderBounds(bool repeat) override;
  void RenderItems() override;
  void RenderFinish() override;
  bool IsAjaxRequest() const override;

  // --- Incoming events
  // The session routes the events of this control's client objects here. An event CanHandleEvent
  // refuses changes nothing (not even the posted field values): the page could not have sent it.
  virtual void HandleAjaxEvent(TExtObject* object, const std::string& eventName);
  // "data" and "load" always pass; any other event only while ShownAndEnabled.
  virtual bool CanHandleEvent(const std::string& eventName) const;
  // This control and every parent, up to and including its form and the form's window, are visible
  // and enabled on the server: the user can reach it. A form answers for its window as well.
  virtual bool ShownAndEnabled() const;
  // Fires the class hook AjaxEvent, then OnAjaxEvent.
  virtual void DoAjaxEvent(const std::string& eventName, TZelStrings& params);

 protected:
  // An event CanHandleEvent refused: ignored without a word to the browser, and logged once per
  // session (a forged request cannot fill the log).
  void RefuseEvent(const std::string& eventName) const;
  TZelJSHelper& H() const override { return *FHelper; }

  // --- Render machinery
  virtual void ConfigureLayout();
  virtual void ConfigureControl();
  virtual void UpdatePending();
  virtual void LoadCompletedPhase();
  virtual void BoundsCompletedPhase();
  virtual void RenderChildren() {}
  virtual void AfterRender();
  virtual void EmitCreateScripts();
  virtual void EmitClientEvents();
  // The child layout configuration from LayoutConfig (config entries on the main object).
  virtual void ConfigureLayoutConfig();

  // --- Emission hooks
  virtual std::string GetEventAuxStatement() const { return {}; }
  virtual void AjaxEvent(const std::string& eventName, TZelStrings& params) {}
  virtual void Click();
  virtual void DblClick();
  virtual void DoClick();
  virtual void ApplyEnabled(bool enabled, TExtObject* object);
  virtual void ApplyVisible(bool visible);
  virtual void ApplyCursor(const std::string& css);
  virtual void ApplyFont(TExtObject* object, int mode, bool force);
  virtual void ApplyBorderStyle();
  virtual void ApplyTabIndex();
  virtual void ApplyAlignment(TAlignment value);
  virtual std::string GetBorderCSS() const { return BorderCSS(FBorderStyle); }
  virtual bool HasStateValue() const { return false; }
  virtual std::string GetStateValue() const { return {}; }
  // A subclass's state value changed: the next later render assigns it.
  void StateValueChanged() { FStateChanged = true; }
  virtual int FocusTargetCount() const { return 1; }
  virtual TExtObject* FocusTarget(int i) const { return JSComponent(); }
  virtual void ConfigWidth(int width);
  virtual void ConfigHeight(int height);
  virtual void FlushBounds();
  virtual void SendBounds(const TZelBounds& oldBounds, const TZelBounds& newBounds);
  virtual void SendPosition(int x, int y);
  virtual void AdjustPosition(int& x, int& y) const {}
  virtual void ClampToParent(int& x, int& y) const {}
  virtual void RealignChildren();
  // The inner client container children are added to (none for a plain control).
  virtual TExtContainer* InnerContainer() const { return nullptr; }

  // An aligned child moves its siblings: a container that waits for its first render aligns now.
  void RequestAlign() override;
  void Notification(TComponent* component, TOperation operation) override;

  // --- Pending CSS of the first render: one line per client object, one segment per property.
  void SetPendingStyle(TExtObject* object, std::string_view property, std::string_view value, bool field = false);
  std::string PendingStyle(const TExtObject* object, bool field) const;

  // Flags subclasses set in their constructor.
  int FFontMode = 1;           // 1 element style, 2 field style, 4/5 sub-element, 0 none
  bool FHasFieldElement = false;
  bool FHasBody = false;
  bool FTransparent = false;
  TExtRareString<> FFontSelector;        // sub-element selector of the font (modes 3-5)
  TExtRareString<"el"> FCursorElement;   // sub-element that shows the cursor; empty: the element
  TExtRareString<> FStyleTarget;         // style target of setElProp colour/font calls
  bool FNoClickListeners = false;
  bool FManualDestroy = false;
  bool FResizable = false;       // the resizable options: a resize listener is added
  bool FResizePinned = false, FResizeDynamic = false, FResizeTransparent = false;
  bool FHideByDetach = false;    // a detach hid the main object

 private:
  friend class TZelContainer;
  struct TStyleLine {
    TExtObject* Object;
    bool Field;
    std::string Segments;  // \x01 name \x02 value \x03 ; ...
  };

  void InstallMainObject(std::string_view extClass, TMirrorFactory newMirror);
  void AddListeners();
  void ToggleListener(const std::string& event, bool on);
  void AddListener(const std::string& event);
  void SendColor(TExtObject* object);
  void SendCursor();
  void SendHint();
  void EmitPendingStyles();
  void DraggableChanged();
  bool DraggableEnabled() const;
  void RealignIfResized();
  std::string FormRegistryName() const;
  TZelStrings EventParams() const;

  // Server handlers of the Ext events.
  void EvClick(TExtObject*, const std::string&, TZelStrings*);
  void EvDblClick(TExtObject*, const std::string&, TZelStrings*);
  void EvMouseDown(TExtObject*, const std::string&, TZelStrings*);
  void EvMouseUp(TExtObject*, const std::string&, TZelStrings*);
  void EvMouseEnter(TExtObject*, const std::string&, TZelStrings*);
  void EvMouseLeave(TExtObject*, const std::string&, TZelStrings*);
  void EvResize(TExtObject*, const std::string&, TZelStrings*);
  void EvEndDrag(TExtObject*, const std::string&, TZelStrings*);

  TJSObjectList FJSObjects;
  std::unique_ptr<TZelJSHelper> FHelper;
  std::unique_ptr<TzelLayotConfig> FLayoutConfig;  // null until asked for
  std::unique_ptr<TZelClientEvents> FClientEvents;  // null until asked for
  std::unique_ptr<TZelDraggable> FDraggable;        // null until asked for
  std::unique_ptr<TZelMask> FScreenMask;  // null until asked for
  std::vector<TStyleLine> FStyles;

  bool FLayoutPending = true, FCreatePending = true, FLoadedPending = true, FBoundsPending = true,
       FItemsPending = true, FAfterRenderDone = false;
  TZelBounds FLastSent;
  bool FBoundsDirty = true, FForceSize = false, FForcePosition = false, FSizeChanged = false,
       FClientChange = false;
  bool FIgnoreWidth = false, FIgnoreHeight = false, FIgnorePosition = false;
  bool FColorChanged = false, FCursorChanged = false, FTabChanged = false,
       FStateChanged = false;
  TZelBorderStyle FBorderStyle = ubsDefault, FLastBorderStyle = ubsDefault;
  TAlignment FAlignment = taLeftJustify;
  int FTabIndex = 0;
  int FCreateOrder = 0;
  TExtRareString<> FCls, FUI, FIconCls;
  uint32_t FCreationSequence = 0;
  bool FDestroying = false, FParentDestroying = false;
  mutable IZelOwnerForm* FOwnerForm = nullptr;
  mutable bool FOwnerFormKnown = false;
};

// Makes a component of class T owned by owner (which frees it): NewComponent<TZelButton>(*this).
template <class T, class... A>
T& NewComponent(TComponent& owner, A&&... args) {
  return owner.Insert(std::make_unique<T>(&owner, std::forward<A>(args)...));
}

// Frees a component through its owner (or directly when it has none). A handler may free its own
// control this way: the dispatch of that event then ends.
void FreeComponent(TComponent* component);

// Records the event being handled on this thread: the control, its client object and the event
// name, and pins the control's form while it runs. Scopes nest (an event handled inside a
// handler).
class TZelEventScope {
 public:
  TZelEventScope(TComponent* control, TExtObject* object, const std::string& eventName);
  ~TZelEventScope();
  TZelEventScope(const TZelEventScope&) = delete;
  TZelEventScope& operator=(const TZelEventScope&) = delete;

  static TZelEventScope* Current();
  TComponent* Control;
  TExtObject* Object;
  std::string EventName;
  bool Handled = false;  // set by whoever handled the event already (the rest of the dispatch stops)

 private:
  TZelFormPin FPin;
  TZelEventScope* FOuter;
};

}  // namespace zel
