/*
 * Implements the server side of client controls: setters store a value and, for web instances,
 * turn it into configuration or JavaScript calls on the client object. While creation is pending
 * (FCreatePending), most changes just wait; ConfigureControl and AfterRender then write them into
 * the object's creation. Later changes go out at once or, for bounds, font, cursor and tab index,
 * in the next render phase. Browser events return through HandleAjaxEvent, which checks the
 * control's state, hands posted values to the form and then runs the handler.
 */
#include "components/zelGUIClasses.h"

#include <climits>
#include <stdexcept>

#include "components/zelGUIContainers.h"
#include "components/zelGUIFont.h"
#include "components/zelGUIOwnerForm.h"
#include "jsmodel/ComponentMarkers.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

// The last sent bounds of a new control: no real bounds equal them, so the first render sends
// size and position.
constexpr TZelBounds kUnsentBounds{INT_MIN, INT_MIN, INT_MIN, INT_MIN};

// The innermost event being handled on this thread; null outside event handling.
thread_local TZelEventScope* tCurrentEvent = nullptr;

// Called in the initializer of TZelControl's base class, so a null owner is refused before any
// part of the control is constructed.
TComponent* RequireOwner(TComponent* owner) {
  if (!owner) throw EZelComponentError("Fatal Error: Control can not be constructed with a nil Owner!");
  return owner;
}

// Width or height limited by the maximum, then raised to the minimum (0 = no limit).
int Constrain(int value, int minimum, int maximum) {
  // The minimum is applied last and so wins over a smaller maximum: with minimum 50 and maximum
  // 30, a value of 100 becomes 30 and then 50.
  if (maximum > 0 && value > maximum) value = maximum;
  if (minimum > 0 && value < minimum) value = minimum;
  return value;
}

// "on"/"On" prefix dropped, lower-cased: "OnClick" -> "click".
std::string ClientEventName(std::string_view name) {
  // The length test leaves a bare "on" as it is, so an event name never shrinks to nothing.
  if (name.size() > 2 && StartsText("on", name)) name.remove_prefix(2);
  return LowerCase(name);
}

// The number comes from a counter of the session, so it orders controls within one session; a
// control constructed without a session gets 0.
uint32_t NextCreationSequence() {
  TExtThread* session = CurrentSession();
  return session ? ++session->FCreateCounter : 0;
}

// Tells whether a parameter was sent at all, even with an empty value: for the name "_fp_" the
// line "_fp_=" counts, while "_fp_" and "_fp_x=1" do not. Upper and lower case differ here.
bool HasParam(const TZelStrings& params, std::string_view name) {
  for (size_t i = 0; i < params.Count(); ++i) {
    const std::string& line = params[i];
    if (line.size() > name.size() && line[name.size()] == '=' && line.compare(0, name.size(), name) == 0) return true;
  }
  return false;
}

// Any code other than "1" and "2", an empty one included, counts as the left button.
TMouseButton ButtonOf(const std::string& code) {
  if (code == "1") return mbMiddle;
  if (code == "2") return mbRight;
  return mbLeft;
}

// The CSS text of a pending style line: "name:value;..." from its \x01 name \x02 value \x03 ; form.
std::string StyleText(const std::string& segments) {
  std::string css;
  css.reserve(segments.size());
  // For example \x01color\x02red\x03; becomes color:red; and raw CSS without these marks passes
  // through unchanged.
  for (char c : segments) {
    if (c == '\x01' || c == '\x03') continue;
    css += c == '\x02' ? ':' : c;
  }
  return css;
}

}  // namespace

// Follows the owners, not the parents, and starts above the component itself: asked about a form,
// it finds an outer form or null. Owners without a CoreNotify interface are stepped over.
IZelOwnerForm* FindOwnerForm(const TComponent* component) {
  for (TComponent* owner = component ? component->Owner() : nullptr; owner; owner = owner->Owner())
    if (IZelCoreNotify* notify = owner->CoreNotify())
      if (IZelOwnerForm* form = notify->AsOwnerForm()) return form;
  return nullptr;
}

// Tries the component itself before its owners, so a form that handles its own event is pinned
// too. FForm is kept so that the destructor reports the end to the same form that heard of the
// start.
TZelFormPin::TZelFormPin(TComponent* component) : FForm(nullptr) {
  if (IZelCoreNotify* notify = component ? component->CoreNotify() : nullptr) FForm = notify->AsOwnerForm();
  if (!FForm) FForm = FindOwnerForm(component);
  if (FForm) FForm->HandlerStarted();
}

TZelFormPin::~TZelFormPin() {
  if (FForm) FForm->HandlerEnded();
}

// An owned component has to leave its owner's list before it is destroyed: RemoveComponent hands
// it over and reset() deletes it. One without an owner, or not in its owner's list, is deleted
// directly. Null is ignored.
void FreeComponent(TComponent* component) {
  if (!component) return;
  if (TComponent* owner = component->Owner()) {
    for (size_t i = 0; i < owner->ComponentCount(); ++i)
      if (owner->Components(i) == component) {
        owner->RemoveComponent(*component).reset();
        return;
      }
  }
  delete component;
}

// Empty text, for ubsDefault and unknown values, means that the control asks for no particular
// border, whereas "none" asks for no border at all.
std::string BorderCSS(int style) {
  switch (style) {
    case ubsNone: return "none";
    case ubsSingle:
    case ubsSolid: return "thin solid gray";
    case ubsInset: return "thin inset white";
    case ubsOutset: return "thin outset white";
    case ubsFrameLowered: return "2px groove white";
    case ubsFrameRaised: return "2px ridge white";
    default: return {};
  }
}

// Several cursor numbers share a CSS name, as -11 and -17 both give "wait". SendCursor sends
// nothing for an empty result, so the client keeps the cursor it has.
std::string CursorCSS(int cursor) {
  switch (cursor) {
    case 0: case -1: case -2: return "default";
    case -3: return "crosshair";
    case -4: return "text";
    case -6: case -12: case -22: return "move";
    case -7: return "s-resize";
    case -8: return "nwse-resize";
    case -9: return "w-resize";
    case -10: return "n-resize";
    case -11: case -17: return "wait";
    case -13: return "no-drop";
    case -14: return "col-resize";
    case -15: return "row-resize";
    case -19: return "progress";
    case -20: return "help";
    case -21: return "pointer";
    default: return {};  // crMultiDrag, crNo and custom cursors send nothing
  }
}

// ================================================================================== TJSObjectList

int TJSObjectList::IndexOf(std::string_view name) const {
  // Names are compared without regard to case, so "Store" and "store" mean the same entry.
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (SameText(FEntries[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// Finds the entry or adds one with no value, object or options. Use the reference before adding a
// further entry, because the list may move its entries as it grows.
TJSObjectList::TEntry& TJSObjectList::Entry(std::string_view name) {
  const int i = IndexOf(name);
  if (i >= 0) return FEntries[i];
  FEntries.push_back({std::string(name), {}, nullptr, 0});
  return FEntries.back();
}

// The result is a reference, so a missing name needs an empty string that outlives the call; the
// static one serves them all.
const std::string& TJSObjectList::Value(std::string_view name) const {
  static const std::string empty;
  const int i = IndexOf(name);
  return i < 0 ? empty : FEntries[i].Value;
}

TExtObject* TJSObjectList::Object(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : FEntries[i].Object;
}

// The null test matters because entries without a created object hold null: a null argument must
// give -1 and not the first such entry.
int TJSObjectList::IndexOfObject(const TExtObject* obj) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (obj && FEntries[i].Object == obj) return static_cast<int>(i);
  return -1;
}

// Hands the object to the caller and empties the slot but keeps the entry, so indexes stay valid
// in the destructor's loop and lookups no longer find the object.
TExtObject* TJSObjectList::Take(size_t i) {
  TExtObject* obj = FEntries[i].Object;
  FEntries[i].Object = nullptr;
  return obj;
}

// ================================================================================== TZelDraggable

const TClassInfo& TZelDraggable::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TZelDraggable>("TZelDraggable", TPersistent::StaticClassInfo())
                                     .Bool("Enabled", &TZelDraggable::Enabled, &TZelDraggable::SetEnabled, false)
                                     .Build();
  return info;
}

// OnChange is hooked up by TZelControl::Draggable() and leads to DraggableChanged; setting the
// same value again does not reach it.
void TZelDraggable::SetEnabled(bool value) {
  if (FEnabled == value) return;
  FEnabled = value;
  if (OnChange) OnChange();
}

// ================================================================================= TZelEventScope

TZelEventScope::TZelEventScope(TComponent* control, TExtObject* object, const std::string& eventName)
    : Control(control), Object(object), EventName(eventName), FPin(control), FOuter(tCurrentEvent) {
  tCurrentEvent = this;
}

// Scopes must end in the reverse order of their construction, as local variables do; otherwise the
// current event would be a scope that is already gone.
TZelEventScope::~TZelEventScope() { tCurrentEvent = FOuter; }

TZelEventScope* TZelEventScope::Current() { return tCurrentEvent; }

// ================================================================================== TZelComponent

TZelComponent::TZelComponent(TComponent* owner)
    : TZelGUIBaseComponent(owner), FHelper(std::make_unique<TZelJSHelper>(this)) {}

TZelComponent::~TZelComponent() {
  // The helper goes first, then the client object is released on the server. False means that
  // nothing is destroyed in the browser. Without a current session the object is not touched.
  FHelper.reset();
  if (FJSComponent && CurrentSession()) FJSComponent->Free(false);
}

const TClassInfo& TZelComponent::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelComponent>("TZelComponent", TZelGUIBaseComponent::StaticClassInfo()).Build();
  return info;
}

void TZelComponent::SetJSComponent(TExtObject* mirror) {
  FJSComponent = mirror;
  // Its events come here; the placement markers follow its creation code.
  if (mirror && IsWeb()) FHelper->JSHackObject(mirror);
}

IZelOwnerForm* TZelComponent::OwnerForm() const { return FindOwnerForm(this); }

std::string TZelComponent::GetOwnerFormName() const {
  IZelOwnerForm* form = OwnerForm();
  return form ? form->FormName() : std::string();
}

// The result is a JavaScript expression, not finished text. Without a JS form it is "&"+_S_ID,
// which the browser evaluates to the session ID parameter.
std::string TZelComponent::GetEventExtraParams() const {
  IZelOwnerForm* form = OwnerForm();
  if (form && form->IsJSForm() && form->FormWindowObject())
    return "_gv_(" + RemoveNameDelimiters(form->FormWindowObject()->FJSName) + ")";
  return "\"&\"+_S_ID";
}

TExtHandleEventIntercept TZelComponent::GetEventIntercept() {
  // The lambda holds a bare this, so it must not be called once the component is gone.
  return [this](TExtObject* object, const std::string& eventName) { HandleAjaxEvent(object, eventName); };
}

bool TZelComponent::IsAjaxRequest() const {
  TExtThread* session = CurrentSession();
  return session && session->FIsAjax;
}

// Enters a client object in the form's registry through a _cdo_ call placed at the object's
// marker; a null mirror means the component's main object. An unnamed component is entered under
// its object's name plus "_C", so O12 gives O12_C. Without an object, a form name or a session
// nothing is emitted.
void TZelComponent::EmitCreateScript(TExtObject* mirror, std::string_view subName) {
  if (!IsWeb()) return;
  if (!mirror) mirror = FJSComponent;
  const std::string owner = GetOwnerFormName();
  TExtThread* session = CurrentSession();
  if (!mirror || owner.empty() || !session) return;
  const std::string name = Name().empty() ? RemoveNameDelimiters(mirror->FJSName) + "_C" : Name();
  const std::string sub = subName.empty() ? "null" : QuoteJS(subName);
  InsertAtComponentMarker(*session, mirror->FJSName,
                          "_cdo_(" + QuoteJS(name) + "," + RemoveNameDelimiters(mirror->FJSName) + "," + sub + "," +
                              owner + ");");
}

// Unlike a control, a component has no visible or enabled state to check, so the event goes
// straight to the helper. Without a session the parameter list is empty.
void TZelComponent::HandleAjaxEvent(TExtObject* object, const std::string& eventName) {
  TZelEventScope scope(this, object, eventName);
  TZelStrings params = TZelStrings::FromLines(CurrentSession() ? CurrentSession()->FParams : std::vector<std::string>{});
  FHelper->HandleEvent(eventName, object, &params);
}

// ==================================================================================== TZelControl

TZelControl::TZelControl(TComponent* owner, std::string_view extClass, TMirrorFactory newMirror)
    : TZelGUIBaseControl(RequireOwner(owner)),
      FHelper(std::make_unique<TZelJSHelper>(this)),
      FLastSent(kUnsentBounds) {
  FCreationSequence = NextCreationSequence();
  // Needs FHelper, which the initializer list has already built, to hook up the new object's
  // events.
  InstallMainObject(extClass, newMirror);
  // Called for its side effect: it remembers the form while the owner link is intact, and the
  // destructor relies on that.
  OwnerForm();
}

// Creates the object on first access; code that merely reads uses LayoutConfigValues() and creates
// nothing. A margin set before rendering waits for ConfigureLayoutConfig, a later one goes out as
// setMargin.
TzelLayotConfig& TZelControl::LayoutConfig() {
  if (!FLayoutConfig) {
    FLayoutConfig = std::make_unique<TzelLayotConfig>();
    FLayoutConfig->OnMarginChange = [this] {
      if (Rendered() && JSComponent()) JSCall("setMargin", {FLayoutConfig->Margin()});
    };
  }
  return *FLayoutConfig;
}

const TzelLayotConfig& TZelControl::LayoutConfigValues() const {
  static const TzelLayotConfig defaults;  // never changed: what a control without its own reads
  return FLayoutConfig ? *FLayoutConfig : defaults;
}

TZelClientEvents& TZelControl::ClientEvents() {
  if (!FClientEvents) FClientEvents = std::make_unique<TZelClientEvents>();
  return *FClientEvents;
}

// The change handler is attached on creation, so setting Enabled on the returned object reaches
// this control without a further call.
TZelDraggable& TZelControl::Draggable() {
  if (!FDraggable) {
    FDraggable = std::make_unique<TZelDraggable>();
    FDraggable->OnChange = [this] { DraggableChanged(); };
  }
  return *FDraggable;
}

// Asks without creating the object, which Draggable() would do.
bool TZelControl::DraggableEnabled() const { return FDraggable && FDraggable->Enabled(); }

TZelMask& TZelControl::ScreenMask() {
  if (!FScreenMask) FScreenMask = std::make_unique<TZelMask>(*this);
  return *FScreenMask;
}

// Called in the constructor before other entries are added, so "@" takes index 0; ApplyFont's loop
// from 1 relies on this. A class name already stored in the entry wins over extClass.
void TZelControl::InstallMainObject(std::string_view extClass, TMirrorFactory newMirror) {
  TJSObjectList::TEntry& main = FJSObjects.Entry("@");
  if (main.Value.empty()) main.Value = extClass;
  main.Options = TJSObjectList::kFontOption | TJSObjectList::kStyleOption;
  // The entry then stays without an object, so code that uses JSComponent() has to allow for null.
  if (!IsWeb() || main.Value.empty() || !FJSObjects.AllowCreate) return;
  TExtComponent* mirror = newMirror ? newMirror() : new TExtComponent();
  main.Object = mirror;
  mirror->JSCreate(main.Value);
  // Events of the object come to HandleAjaxEvent; the placement markers follow its creation.
  FHelper->JSHackObject(mirror);
}

TZelControl::~TZelControl() {
  // Set before anything else, so that code reached from here can tell that the control is on its
  // way out.
  FDestroying = true;
  DisableAlign();  // children leaving one by one need no realignment
  // Owned components go first, while this control is still whole (they may be its children).
  // Their client objects go with this control's own, so they send nothing; none of them needs to
  // realign while its children leave.
  for (size_t i = 0; i < ComponentCount(); ++i)
    if (TControl* control = Components(i)->AsBaseControl()) control->DisableAlign();
  // From last to first, reading the count afresh each time, because destroying one component may
  // take others off the list.
  while (ComponentCount() > 0) {
    TComponent* owned = Components(ComponentCount() - 1);
    if (IZelCoreNotify* notify = owned->CoreNotify())
      if (TZelControl* control = notify->AsControl()) control->FParentDestroying = true;
    RemoveComponent(*owned).reset();
  }

  // When the parent is going too, its client object takes this one along, so FParentDestroying
  // suppresses the detaching, the remove call and the destroying in the browser.
  TZelContainer* parent = ParentContainer();
  FParentDestroying = FParentDestroying || (parent && parent->Destroying());
  TExtContainer* inner = parent && !FParentDestroying ? parent->InnerContainer() : nullptr;
  if (parent && !FParentDestroying) parent->DetachChild(*this, false);
  TExtThread* session = CurrentSession();
  // The false keeps the container from destroying the object it removes; whether the browser
  // destroys it is decided separately below.
  if (inner && JSComponent() && session && IsWeb()) JSCall("remove", {JSComponent(), false}, inner);
  // The form found at construction: by now the owner may have handed this control back. When the
  // form itself goes, its controls were marked above (FParentDestroying).
  IZelOwnerForm* form = FParentDestroying ? nullptr : OwnerForm();
  const bool selfForm = SelfForm() != nullptr;
  // Destroying in the browser needs a session, a web instance and a parent that stays. Beyond
  // that, either the control has been rendered, is not itself a form and lies on a JS form, or
  // FManualDestroy is set.
  const bool destroyOnClient = session && IsWeb() && !FParentDestroying &&
                               ((!FCreatePending && !selfForm && form && form->IsJSForm()) || FManualDestroy);
  FHelper.reset();
  // From last to first, so the main object at index 0 goes after its sub-objects. Take empties the
  // slot before Free runs, so nothing called meanwhile finds the object in the list.
  for (size_t i = FJSObjects.Count(); i-- > 0;) {
    TExtObject* obj = FJSObjects.Take(i);
    if (!obj || !session) continue;
    // ConfigureControl has set manualDestroy to true on the objects; it is turned off again before
    // the destroy that Free sends.
    if (FManualDestroy && destroyOnClient) obj->JSCode(RemoveNameDelimiters(obj->FJSName) + ".manualDestroy=false;");
    obj->Free(destroyOnClient);
  }
}

// The events are bound to the handler fields, not to the SetOn methods: a handler stored this way
// adds no browser listener by itself. AddListeners reads the fields at the first render, so it has
// to be in place by then.
const TClassInfo& TZelControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelControl>("TZelControl", TZelGUIBaseControl::StaticClassInfo())
          .Integer("CreateOrder", &TZelControl::CreateOrder, &TZelControl::SetCreateOrder, 0)
          .Object("ClientEvents", &TZelControl::ClientEvents)
          .Object("LayoutConfig", &TZelControl::LayoutConfig)
          .Object("Draggable", &TZelControl::Draggable)
          .Object("ScreenMask", &TZelControl::ScreenMask)
          .Enum("BorderStyle", &TZelControl::BorderStyle, &TZelControl::SetBorderStyle, ubsDefault,
                {"ubsNone", "ubsSingle", "ubsSolid", "ubsInset", "ubsOutset", "ubsFrameLowered", "ubsFrameRaised",
                 "ubsDefault"})
          .Enum("Alignment", &TZelControl::Alignment, &TZelControl::SetAlignment, taLeftJustify,
                {"taLeftJustify", "taRightJustify", "taCenter"})
          .Event("OnClick", &TZelControl::OnClick)
          .Event("OnDblClick", &TZelControl::OnDblClick)
          .Event("OnMouseDown", &TZelControl::OnMouseDown)
          .Event("OnMouseUp", &TZelControl::OnMouseUp)
          .Event("OnMouseEnter", &TZelControl::OnMouseEnter)
          .Event("OnMouseLeave", &TZelControl::OnMouseLeave)
          .Event("OnMouseMove", &TZelControl::OnMouseMove)
          .Event("OnResize", &TZelControl::OnResize)
          .Event("OnEndDrag", &TZelControl::OnEndDrag)
          .Event("OnAjaxEvent", &TZelControl::OnAjaxEvent)
          .Build();
  return info;
}

// The unchecked cast holds because InstallMainObject stores a TExtComponent, or a class derived
// from it, as the main object.
TExtComponent* TZelControl::JSComponent() const { return static_cast<TExtComponent*>(FJSObjects.Main()); }

TExtObject* TZelControl::GetJSComponent() const { return FJSObjects.Main(); }

// Falls back to the main object when no target is named or the named one was not created.
TExtObject* TZelControl::EventTarget() const {
  if (!FJSObjects.EventTargetName.Get().empty())
    if (TExtObject* target = FJSObjects.Object(FJSObjects.EventTargetName.Get())) return target;
  return FJSObjects.Main();
}

// A form is remembered only once it is found, so a control whose owner chain is still incomplete
// asks again next time. The remembered form remains after the owner has handed the control back.
IZelOwnerForm* TZelControl::OwnerForm() const {
  if (!FOwnerFormKnown) {
    FOwnerForm = FindOwnerForm(this);
    FOwnerFormKnown = FOwnerForm != nullptr;
  }
  return FOwnerForm;
}

TZelContainer* TZelControl::ParentContainer() const {
  IZelCoreNotify* notify = Parent() ? Parent()->CoreNotify() : nullptr;
  return notify ? notify->AsContainer() : nullptr;
}

// The name of the client registry the control's objects are kept in.
std::string TZelControl::FormRegistryName() const {
  // A form uses its own registry, any other control that of its owner form. An unnamed form is
  // known by its window object's name plus "_C", the same suffix that unnamed controls get.
  const IZelOwnerForm* form = SelfForm();
  if (!form) form = OwnerForm();
  if (!form) return {};
  std::string name = form->FormName();
  if (name.empty() && form->FormWindowObject()) name = RemoveNameDelimiters(form->FormWindowObject()->FJSName) + "_C";
  return name;
}

std::string TZelControl::GetOwnerFormName() const { return FormRegistryName(); }

// Asks the owner form first and the control's own form second, the reverse of FormRegistryName: a
// form owned by another form sends its events with the outer form's parameters.
std::string TZelControl::GetEventExtraParams() const {
  IZelOwnerForm* form = OwnerForm();
  if (!form) form = SelfForm();
  if (form && form->IsJSForm() && form->FormWindowObject())
    return "_gv_(" + RemoveNameDelimiters(form->FormWindowObject()->FJSName) + ")";
  return "\"&\"+_S_ID";
}

TExtHandleEventIntercept TZelControl::GetEventIntercept() {
  return [this](TExtObject* object, const std::string& eventName) { HandleAjaxEvent(object, eventName); };
}

bool TZelControl::IsAjaxRequest() const {
  TExtThread* session = CurrentSession();
  return session && session->FIsAjax;
}

// ------------------------------------------------------------------------------------ properties

void TZelControl::SetParent(TControl* parent) {
  if (parent == Parent()) return;
  // This check and the next come before any change, so a refused parent leaves the control where
  // it was.
  if (parent == this) throw EZelComponentError("Error: Self can not be parent");
  // Client objects live in their form's registry: a parent of another form would hold objects the
  // client cannot find. A JS form may be placed anywhere.
  IZelCoreNotify* parentNotify = parent ? parent->CoreNotify() : nullptr;
  if (TZelControl* zelParent = parentNotify ? parentNotify->AsControl() : nullptr;
      zelParent && IsWeb() && !PlacedAnywhere()) {
    // The parent may itself be the form, which its OwnerForm() would not tell. The check applies
    // only when both forms are known.
    const IZelOwnerForm* parentForm = zelParent->SelfForm();
    if (!parentForm) parentForm = zelParent->OwnerForm();
    if (parentForm && OwnerForm() && parentForm != OwnerForm())
      throw std::logic_error(ClassName() + ".SetParent(): Parent.OwnerForm must be same as Self.OwnerForm");
  }
  // The old container must be found and informed before the base call changes Parent(), and
  // AttachChild needs the new parent in place. The second argument tells DetachChild whether the
  // control moves on to another parent or is left without one.
  TZelContainer* oldParent = ParentContainer();
  if (oldParent && IsWeb()) oldParent->DetachChild(*this, parent != nullptr);
  TZelGUIBaseControl::SetParent(parent);
  if (auto* container = ParentContainer(); container && IsWeb()) container->AttachChild(*this);
}

void TZelControl::SetVisible(bool value) {
  if (value == Visible()) return;
  TZelGUIBaseControl::SetVisible(value);
  // Before the first render the state is just stored, and ConfigureControl turns it into
  // hidden:true. Afterwards the parent realigns as well, because an aligned child that appears or
  // vanishes changes the room for the others.
  if (!IsWeb() || FCreatePending) return;
  ApplyVisible(value);
  RealignChildren();
}

void TZelControl::ApplyVisible(bool visible) {
  if (JSComponent()) JSCall(visible ? "show" : "hide", std::string_view());
}

void TZelControl::SetEnabled(bool value) {
  if (value == Enabled()) return;
  TZelGUIBaseControl::SetEnabled(value);
  // Before the first render nothing is sent; ConfigureControl calls ApplyEnabled itself when the
  // control is disabled.
  if (IsWeb() && !FCreatePending) ApplyEnabled(value, EventTarget());
}

// The client keeps the opposite state: Enabled false becomes disabled true.
void TZelControl::ApplyEnabled(bool enabled, TExtObject* object) {
  if (object) JSProperty("disabled", TJSValue(!enabled), "setDisabled", object);
}

void TZelControl::SetColor(TColor value) {
  if (value == Color()) return;
  TZelGUIBaseControl::SetColor(value);
  if (!IsWeb()) return;
  // AfterRender sees the flag and sends the colour to the same objects as the loop below.
  if (FCreatePending) {
    FColorChanged = true;
    return;
  }
  for (size_t i = 0; i < FJSObjects.Count(); ++i)
    if (FJSObjects[i].Object && (FJSObjects[i].Options & TJSObjectList::kStyleOption)) SendColor(FJSObjects[i].Object);
}

// One object's background colour: pending CSS while configuring, a call afterwards.
void TZelControl::SendColor(TExtObject* object) {
  const TColor color = Color();
  // A transparent control and the colours -1 and clBtnFace send nothing, so the client class shows
  // its own background.
  if (FTransparent || !object || color == -1 || color == clBtnFace) return;
  const std::string css = ColorToCSS(color);
  // Until AfterRender is done, the colour can still join the creation of the object. Pending lines
  // go out because AfterRender calls EmitPendingStyles after this. In both halves the target is
  // chosen in the same order: the field's element, the body, the element named by FStyleTarget,
  // then the object itself.
  if (FCreatePending || !FAfterRenderDone) {
    if (FHasFieldElement) {
      // The background image is removed along with it, since an image is painted over the
      // background colour.
      SetPendingStyle(object, "background-color", css, true);
      SetPendingStyle(object, "background-image", "none", true);
    } else if (FHasBody && object->IsDeclaredInResponse()) {
      JSConfig("bodyStyle", {"background-color:" + css}, object);
    } else if (!FStyleTarget.Get().empty()) {
      JSCall("setElProp", {"background-color", css, 1, FStyleTarget.Get()}, object);
    } else {
      SetPendingStyle(object, "background-color", css);
    }
    return;
  }
  if (FHasFieldElement)
    JSCall("setFieldStyle", {"background-color:" + css + ";background-image:none"}, object);
  else if (FHasBody)
    JSCall("setBodyProp", {"background-color", css}, object);
  else if (!FStyleTarget.Get().empty())
    JSCall("setElProp", {"background-color", css, 1, FStyleTarget.Get()}, object);
  else
    JSCall("setElProp", {"background-color", css, 0}, object);
}

void TZelControl::SetHint(const std::string& value) {
  if (value == Hint()) return;
  TZelGUIBaseControl::SetHint(value);
  // Before that nothing is lost: AfterRender calls SendHint itself with the hint then in force.
  if (IsWeb() && FAfterRenderDone) SendHint();
}

void TZelControl::SetShowHint(bool value) {
  if (value == ShowHint()) return;
  TZelGUIBaseControl::SetShowHint(value);
  if (IsWeb() && FAfterRenderDone) SendHint();
}

// The title attribute: the hint while hints are on, else empty (after render; nothing before).
void TZelControl::SendHint() {
  if (!JSComponent()) return;
  // An empty title is of use only after rendering, when it clears a hint sent earlier. During
  // AfterRender the flag is still false, so a control without a hint sends nothing.
  const bool show = ShowHint() && !Hint().empty();
  if (!FAfterRenderDone && !show) return;
  JSCall("setElProp", {"title", show ? Hint() : std::string(), 2});
}

void TZelControl::SetCursor(int value) {
  if (value == Cursor()) return;
  TZelGUIBaseControl::SetCursor(value);
  // Only marked here: AfterRender or UpdatePending sends it, so of several changes before that
  // just the last one goes out.
  FCursorChanged = true;
}

void TZelControl::SendCursor() {
  FCursorChanged = false;
  const std::string css = CursorCSS(Cursor());
  if (!css.empty()) ApplyCursor(css);
}

void TZelControl::ApplyCursor(const std::string& css) {
  if (!JSComponent()) return;
  SetSubElProp("cursor", css, 3, FCursorElement.Get());
  // A panel's header and header body are elements of their own, so the cursor is set on them
  // separately.
  if (JSTypeHas(".Panel")) {
    SetSubElProp("cursor", css, 3, "header");
    SetSubElProp("cursor", css, 3, "header.body");
  }
}

void TZelControl::SetAlign(TAlign value) {
  if (value == Align()) return;
  TZelGUIBaseControl::SetAlign(value);
  if (!IsWeb()) return;
  // Before the first render only the mark is left, and RealignIfResized looks at it after the
  // creation; later the parent realigns at once.
  if (FCreatePending) {
    FSizeChanged = true;
  } else {
    RealignChildren();
  }
}

// An aligned child in a framework container is left to the container's FlushAlign. Controls with
// alNone or alCustom, or under a plain platform parent, take the platform's way.
void TZelControl::RequestAlign() {
  TZelContainer* parent = ParentContainer();
  if (parent && Align() != alNone && Align() != alCustom)
    parent->FlushAlign();
  else
    TZelGUIBaseControl::RequestAlign();
}

void TZelControl::SetTabOrder(int value) {
  if (value == TabOrder()) return;
  TZelGUIBaseControl::SetTabOrder(value);
  // The order concerns the siblings as a whole, so nothing is sent from here: the parent and the
  // form are told that it changed.
  if (!IsWeb() || FCreatePending) return;
  if (auto* parent = ParentContainer()) parent->MarkTabOrderDirty();
  if (IZelOwnerForm* form = OwnerForm()) form->TabOrderChanged();
}

void TZelControl::SetTabIndex(int value) {
  if (value == FTabIndex) return;
  FTabIndex = value;
  // Sent by ApplyTabIndex, either at creation or in the next UpdatePending.
  FTabChanged = true;
}

void TZelControl::ApplyTabIndex() {
  FTabChanged = false;
  if (FTabIndex <= 0) return;
  // Each tab index has ten places for the focus targets of a control: with index 3 the first
  // target gets 30 and the second 31. An eleventh target would run into the places of index 4.
  for (int i = 0; i < FocusTargetCount(); ++i) {
    TExtObject* target = FocusTarget(i);
    if (!target) continue;
    // An object still being created takes the index in its configuration; one that exists already
    // needs an assignment.
    if (FCreatePending && target->IsDeclaredInResponse())
      JSConfig("tabIndex", {FTabIndex}, target);
    else
      JSAssign("tabIndex", {FTabIndex}, target);
    JSCall("addToTab", {i + FTabIndex * 10}, target);
  }
}

void TZelControl::SetBorderStyle(TZelBorderStyle value) {
  if (value > ubsDefault) value = ubsDefault;
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  if (IsWeb() && !FCreatePending) ApplyBorderStyle();
}

void TZelControl::ApplyBorderStyle() {
  // FLastBorderStyle is the style the client already has, recorded here and in ConfigureControl,
  // so the same border is not sent twice. A style without CSS leaves it unchanged.
  if (FBorderStyle == FLastBorderStyle) return;
  const std::string css = GetBorderCSS();
  if (css.empty() || !JSComponent()) return;
  FLastBorderStyle = FBorderStyle;
  JSCall("setElProp", {"border", css, FHasFieldElement ? 4 : 3});
}

void TZelControl::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  if (IsWeb()) ApplyAlignment(value);
}

void TZelControl::ApplyAlignment(TAlignment value) {
  // Indexed by TAlignment, so the order must stay left, right, center; reordering the enum would
  // send the wrong word.
  static const char* const kNames[] = {"left", "right", "center"};
  const char* css = kNames[value];
  // Before the first render the alignment joins the pending style, for a field control that of its
  // field. After it, only field controls send the change.
  if (FCreatePending) {
    if (JSComponent()) SetPendingStyle(JSComponent(), "text-align", css, FHasFieldElement);
  } else if (FHasFieldElement) {
    JSCall("setFieldStyle", {std::string("text-align:") + css});
  }
}

void TZelControl::ApplyFont(TExtObject* object, int mode, bool force) {
  // Mode 0 stands for the control's own FFontMode; if that is 0 as well, the control sends no
  // font.
  if (mode == 0) mode = FFontMode;
  if (mode == 0) return;
  // A null object means all of them: first the sub-objects marked with kFontOption, each by a call
  // of its own, then the main object, which the loop leaves out by starting at 1.
  if (!object) {
    for (size_t i = 1; i < FJSObjects.Count(); ++i)
      if (FJSObjects[i].Object && (FJSObjects[i].Options & TJSObjectList::kFontOption))
        ApplyFont(FJSObjects[i].Object, mode, force);
    object = JSComponent();
    if (!object) return;
  }
  const TZelFont& font = WebFont();
  const bool withColor = force || font.ColorChanged();
  // Two forms of the same CSS: plain goes into pending style lines, quoted into the arguments of
  // JavaScript calls. Without force, a font whose colour alone changed sends just the colour, and
  // an unchanged font sends nothing.
  std::string plain, quoted;
  if (force || font.FontChanged()) {
    plain = font.CSSText(withColor, false, true, false);
    quoted = font.CSSText(withColor, true, true, true);
  } else if (withColor) {
    plain = font.ColorCSSText(false, false);
    quoted = font.ColorCSSText(true, true);
  } else {
    return;
  }
  // True while the object can still take creation settings. AfterRender calls this before
  // EmitPendingStyles, so a line added here still goes out.
  const bool open = object->IsDeclaredInResponse() && !FAfterRenderDone;
  switch (mode) {
    case 1:
      if (open)
        SetPendingStyle(object, {}, plain);
      else
        JSCall("setElProp", std::string_view(quoted + ",null,0"), object);
      break;
    case 2:
      if (open)
        SetPendingStyle(object, {}, plain, true);
      else
        JSCall("setFieldStyle", std::string_view(quoted), object);
      break;
    // From here on the font goes to elements picked by a selector, which a style line of the
    // object cannot express, so these modes use a call even during creation.
    case 4:
    case 5:
      JSCall("setElProp", std::string_view(quoted + ",null," + std::to_string(mode == 4 ? 1 : 5) + "," +
                                           QuoteJS(FFontSelector.Get())),
             object);
      break;
    default:
      JSCall("setElProp", std::string_view(quoted + ",null," +
                                           (FFontSelector.Get().empty() ? "0,\"\"" : "5," + QuoteJS(FFontSelector.Get())) +
                                           ",false," + QuoteJS(FStyleTarget.Get())),
             object);
      break;
  }
}

// With quoted false the value goes out as raw JavaScript, so the caller has to pass a valid
// expression.
void TZelControl::SetElProp(std::string_view name, std::string_view value, int code, bool quoted) {
  if (!IsWeb() || !JSComponent()) return;
  JSCall("setElProp", std::string_view(QuoteJS(name) + "," + (quoted ? QuoteJS(value) : std::string(value)) + "," +
                                       std::to_string(code)));
}

void TZelControl::SetSubElProp(std::string_view name, std::string_view value, int code, std::string_view subElement) {
  if (!IsWeb() || !JSComponent()) return;
  JSCall("setElProp", {name, value, code, nullptr, true, subElement});
}

// ---------------------------------------------------------------------------------- pending style

void TZelControl::SetPendingStyle(TExtObject* object, std::string_view property, std::string_view value, bool field) {
  // There is one line for each pair of object and field flag, so a field's style and the style of
  // the object around it stay apart.
  TStyleLine* line = nullptr;
  for (TStyleLine& l : FStyles)
    if (l.Object == object && l.Field == field) line = &l;
  if (!line) line = &FStyles.emplace_back(TStyleLine{object, field, {}});
  if (property.empty()) {  // raw CSS text
    // Raw text carries no marks, so a property set later does not replace its counterpart in it
    // but is added behind it.
    line->Segments.append(value);
    line->Segments += ';';
    return;
  }
  // The marks on both sides make the search exact: looking for color cannot hit the end of
  // background-color.
  const std::string head = "\x01" + std::string(property) + "\x02";
  const size_t at = line->Segments.find(head);
  if (at != std::string::npos) {
    // A property set again gets its new value in place: color red and then blue leaves one color
    // entry, where the first one stood.
    const size_t valueStart = at + head.size();
    const size_t end = line->Segments.find('\x03', valueStart);
    line->Segments.replace(valueStart, end - valueStart, value);
    return;
  }
  line->Segments += head;
  line->Segments.append(value);
  line->Segments += "\x03;";
}

// The text keeps its final semicolon, unlike the entry that EmitPendingStyles writes; without a
// matching line it is empty.
std::string TZelControl::PendingStyle(const TExtObject* object, bool field) const {
  for (const TStyleLine& l : FStyles)
    if (l.Object == object && l.Field == field) return StyleText(l.Segments);
  return {};
}

// Every pending line goes out as one "style"/"fieldStyle" entry of its object, while it is open.
void TZelControl::EmitPendingStyles() {
  for (const TStyleLine& line : FStyles) {
    std::string css = StyleText(line.Segments);
    if (!css.empty() && css.back() == ';') css.pop_back();
    // A style entry belongs to the object's creation, so a line whose object is not declared in
    // this response is dropped.
    if (css.empty() || !line.Object || !line.Object->IsDeclaredInResponse()) continue;
    JSConfig(line.Field ? "fieldStyle" : "style", {css}, line.Object);
  }
  FStyles.clear();
  FStyles.shrink_to_fit();
}

// ----------------------------------------------------------------------------------------- events

void TZelControl::AddListener(const std::string& event) {
  // Does not check for an existing listener; ToggleListener does that. The names in the lists must
  // match what the Ev methods read: B, X and Y for the mouse buttons, w and h for a resize, x and
  // y for the end of a drag. An unknown event adds nothing.
  TExtObject* target = EventTarget();
  if (!target) return;
  using E = TZelJSEvent;
  const std::string aux = GetEventAuxStatement();
  if (event == "click")
    JSAddEvent("click", {"this", "%0.nm"}, nullptr, E::Of<&TZelControl::EvClick>(this), aux, target);
  else if (event == "dblclick")
    JSAddEvent("dblclick", {"this", "%0.nm"}, nullptr, E::Of<&TZelControl::EvDblClick>(this), aux, target);
  else if (event == "mousedown")
    JSAddEvent("mousedown", {"This", "%0.nm", "X", "%1", "Y", "%2", "B", "%3"}, nullptr,
               E::Of<&TZelControl::EvMouseDown>(this), aux, target);
  else if (event == "mouseup")
    JSAddEvent("mouseup", {"this", "%0.nm", "X", "%1", "Y", "%2", "B", "%3"}, nullptr,
               E::Of<&TZelControl::EvMouseUp>(this), aux, target);
  else if (event == "mouseover")
    JSAddEvent("mouseover", {"this", "%0.nm"}, nullptr, E::Of<&TZelControl::EvMouseEnter>(this), aux, target);
  else if (event == "mouseout")
    JSAddEvent("mouseout", {"this", "%0.nm"}, nullptr, E::Of<&TZelControl::EvMouseLeave>(this), aux, target);
  else if (event == "resize")
    JSAddEvent("resize", {"this", "%0.nm", "w", "%1", "h", "%2"}, nullptr, E::Of<&TZelControl::EvResize>(this), aux,
               target);
  else if (event == "enddrag")
    JSAddEvent("enddrag", {"this", "%0.nm", "x", "%1", "y", "%2"}, nullptr, E::Of<&TZelControl::EvEndDrag>(this), aux,
               target);
}

// Adds the listener of event (once) or removes it, after the first render.
void TZelControl::ToggleListener(const std::string& event, bool on) {
  // Before the first render there is nothing to do, because AddListeners will read the handler
  // fields.
  if (!IsWeb() || FCreatePending || !EventTarget()) return;
  using E = TZelJSEvent;
  // The pairs of event and method must be the same as in AddListener. With a different pair
  // JSHasEvent would not find the existing listener, which would then be added twice and never
  // removed.
  E handler;
  if (event == "click") handler = E::Of<&TZelControl::EvClick>(this);
  else if (event == "dblclick") handler = E::Of<&TZelControl::EvDblClick>(this);
  else if (event == "mousedown") handler = E::Of<&TZelControl::EvMouseDown>(this);
  else if (event == "mouseup") handler = E::Of<&TZelControl::EvMouseUp>(this);
  else if (event == "mouseover") handler = E::Of<&TZelControl::EvMouseEnter>(this);
  else if (event == "mouseout") handler = E::Of<&TZelControl::EvMouseLeave>(this);
  else if (event == "resize") handler = E::Of<&TZelControl::EvResize>(this);
  else if (event == "enddrag") handler = E::Of<&TZelControl::EvEndDrag>(this);
  const bool bound = JSHasEvent(event, handler, EventTarget());
  if (on && !bound)
    AddListener(event);
  else if (!on && bound)
    JSRemoveEvent(event, handler, EventTarget());
}

void TZelControl::SetOnClick(TNotifyEvent handler) {
  OnClick = std::move(handler);
  // With FNoClickListeners set the handler is stored, but the browser gets no listener for it.
  if (!FNoClickListeners) ToggleListener("click", bool(OnClick));
}
void TZelControl::SetOnDblClick(TNotifyEvent handler) {
  OnDblClick = std::move(handler);
  if (!FNoClickListeners) ToggleListener("dblclick", bool(OnDblClick));
}
void TZelControl::SetOnMouseDown(TMouseEvent handler) {
  OnMouseDown = std::move(handler);
  ToggleListener("mousedown", bool(OnMouseDown));
}
void TZelControl::SetOnMouseUp(TMouseEvent handler) {
  OnMouseUp = std::move(handler);
  ToggleListener("mouseup", bool(OnMouseUp));
}
void TZelControl::SetOnMouseEnter(TNotifyEvent handler) {
  OnMouseEnter = std::move(handler);
  ToggleListener("mouseover", bool(OnMouseEnter));
}
void TZelControl::SetOnMouseLeave(TNotifyEvent handler) {
  OnMouseLeave = std::move(handler);
  ToggleListener("mouseout", bool(OnMouseLeave));
}
void TZelControl::SetOnMouseMove(TMouseEvent handler) { OnMouseMove = std::move(handler); }  // no listener
void TZelControl::SetOnResize(TZelResizeEvent handler) {
  OnResize = std::move(handler);
  // A resizable control keeps its listener even without a handler, because EvResize is how the
  // server learns the new size.
  ToggleListener("resize", FResizable || bool(OnResize));
}
void TZelControl::SetOnEndDrag(TZelEndDragEvent handler) {
  OnEndDrag = std::move(handler);
  // In the same way a draggable control keeps reporting its position after the handler is taken
  // away.
  ToggleListener("enddrag", DraggableEnabled() || bool(OnEndDrag));
}

// The listeners of the first render.
void TZelControl::AddListeners() {
  // The conditions are those of the SetOn methods, so a handler has the same effect whether it is
  // set before or after the first render.
  if (!FNoClickListeners) {
    if (OnClick) AddListener("click");
    if (OnDblClick) AddListener("dblclick");
  }
  if (OnMouseDown) AddListener("mousedown");
  if (OnMouseEnter) AddListener("mouseover");
  if (OnMouseLeave) AddListener("mouseout");
  if (OnMouseUp) AddListener("mouseup");
  if (FResizable || OnResize) AddListener("resize");
  if (DraggableEnabled() || OnEndDrag) AddListener("enddrag");
}

void TZelControl::DraggableChanged() {
  if (!IsWeb() || FCreatePending || !JSComponent()) return;
  // Three cases: dragging is switched off, switched on again, or set up for the first time after
  // rendering. Initialized stays true when dragging is switched off, so the set-up with
  // initDraggable happens once.
  if (!DraggableEnabled()) {
    JSCallGlobal("_sdrg_", {JSComponent(), false});
  } else if (FDraggable->Initialized) {
    JSCallGlobal("_sdrg_", {JSComponent(), true});
  } else {
    ToggleListener("enddrag", true);
    JSAssign("draggable", "{}");
    JSCall("initDraggable", std::string_view());
    FDraggable->Initialized = true;
  }
}

TZelStrings TZelControl::EventParams() const {
  TExtThread* session = CurrentSession();
  return TZelStrings::FromLines(session ? session->FParams : std::vector<std::string>{});
}

void TZelControl::HandleAjaxEvent(TExtObject* object, const std::string& eventName) {
  // Tested before the posted values are read, so an event of a hidden or disabled control changes
  // no other control either.
  if (!CanHandleEvent(eventName)) return RefuseEvent(eventName);
  // While the scope lives, TZelEventScope::Current() answers this event and the form is pinned.
  // Code run for the posted values can mark the scope as handled, and the event then ends early.
  TZelEventScope scope(this, object, eventName);
  TZelStrings params = EventParams();
  const std::string posted = params.Values("_fp_");
  // What counts is that the parameter was sent: an empty one still goes to the form.
  if (HasParam(params, "_fp_")) {
    IZelOwnerForm* form = SelfForm();
    if (!form) form = OwnerForm();
    if (form) form->DistributePostedValues(posted);
  }
  // A handler of a posted value may have hidden or disabled the control meanwhile.
  if (scope.Handled || !CanHandleEvent(eventName)) return;
  // The helper reports false when a handler freed this control: nothing of it may be touched.
  if (!FHelper->HandleEvent(eventName, object, &params)) return;
  DoAjaxEvent(eventName, params);
}

bool TZelControl::CanHandleEvent(const std::string& eventName) const {
  // These two events pass whatever the state of the control; all others need the control and its
  // containers to be shown and enabled.
  if (SameText(eventName, "data") || SameText(eventName, "load")) return true;
  return ShownAndEnabled();
}

bool TZelControl::ShownAndEnabled() const {
  if (!Visible() || !Enabled()) return false;
  // The nearest TZelControl above answers for itself and for everything above it, which ends the
  // loop. Plain platform parents in between are tested here.
  for (const TControl* c = Parent(); c; c = c->Parent()) {
    if (auto* control = dynamic_cast<const TZelControl*>(c)) return control->ShownAndEnabled();
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

void TZelControl::RefuseEvent(const std::string& eventName) const {
  auto* session = dynamic_cast<TZelGUISession*>(CurrentSession());
  if (!session) return;
  const std::string who = Name().empty() ? ClassName() : Name();
  // The event name comes from the request, so its length is limited before it enters the log. An
  // unnamed control appears under its class name.
  session->LogRefusedEvent("Event refused: " + ShortenText(eventName, kMaxEchoChars) + " of " + who +
                           " (hidden or disabled, or inside a hidden or disabled container)");
}

void TZelControl::DoAjaxEvent(const std::string& eventName, TZelStrings& params) {
  // The control's own reaction comes before the application's handler.
  AjaxEvent(eventName, params);
  if (OnAjaxEvent) OnAjaxEvent(this, eventName, params);
}

void TZelControl::Click() {
  if (OnClick) OnClick(this);
}
void TZelControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
// A browser click runs through EvClick, DoClick and Click to OnClick; server code that calls
// Click() directly leaves DoClick out.
void TZelControl::DoClick() { Click(); }

TExtObject* TZelControl::MaskTargetObject() const { return JSComponent(); }

// Frees a control that is itself a form from SetParent's rule that parent and child belong to the
// same form.
bool TZelControl::PlacedAnywhere() const { return SelfForm() != nullptr; }

void TZelControl::Notification(TComponent* component, TOperation operation) {
  TZelGUIBaseControl::Notification(component, operation);
  // The mask may refer to the component that is being removed and has to let go of it. The member
  // is tested directly, since ScreenMask() would create a mask.
  if (operation == opRemove && FScreenMask) FScreenMask->TargetFreed(component);
}

void TZelControl::EvClick(TExtObject*, const std::string&, TZelStrings*) { DoClick(); }
void TZelControl::EvDblClick(TExtObject*, const std::string&, TZelStrings*) { DblClick(); }

void TZelControl::EvMouseDown(TExtObject*, const std::string&, TZelStrings* params) {
  if (!OnMouseDown || !params) return;
  const TMouseButton button = ButtonOf(params->Values("B"));
  const int x = params->GetParam("X").AsClientPosition();
  const int y = params->GetParam("Y").AsClientPosition();
  // The shift state is passed empty, because the listener sends just the position and the button.
  OnMouseDown(this, button, {}, x, y);
}

void TZelControl::EvMouseUp(TExtObject*, const std::string&, TZelStrings* params) {
  if (!OnMouseUp || !params) return;
  const TMouseButton button = ButtonOf(params->Values("B"));
  const int x = params->GetParam("X").AsClientPosition();
  const int y = params->GetParam("Y").AsClientPosition();
  OnMouseUp(this, button, {}, x, y);
}

void TZelControl::EvMouseEnter(TExtObject*, const std::string&, TZelStrings*) {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TZelControl::EvMouseLeave(TExtObject*, const std::string&, TZelStrings*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

// The browser resized the object: the server takes the size without sending it back.
void TZelControl::EvResize(TExtObject*, const std::string&, TZelStrings* params) {
  if (!params) return;
  const int oldWidth = Width(), oldHeight = Height();
  const int w = params->GetParam("w").AsClientSize();
  const int h = params->GetParam("h").AsClientSize();
  // While this is set, ApplyBounds stores new bounds of a rendered control without marking them
  // for sending.
  FClientChange = true;
  // A size of zero or less keeps the old one: w=0 and h=80 on a control of 200 by 50 gives 200 by
  // 80.
  SetBounds(Left(), Top(), w > 0 ? w : oldWidth, h > 0 ? h : oldHeight);
  // Cleared before the handler runs, so a size that OnResize sets itself does go to the browser.
  FClientChange = false;
  if (OnResize) OnResize(this, oldWidth, oldHeight);
}

void TZelControl::EvEndDrag(TExtObject*, const std::string&, TZelStrings* params) {
  if (!params) return;
  const int x = params->GetParam("x").AsClientPosition();
  const int y = params->GetParam("y").AsClientPosition();
  FClientChange = true;
  SetBounds(x, y, Width(), Height());
  FClientChange = false;
  // The handler gets the new position, as stored by SetBounds, whereas OnResize gets the old size.
  if (OnEndDrag) OnEndDrag(this, Left(), Top());
}

// ----------------------------------------------------------------------------------------- bounds

void TZelControl::SetBounds(int left, int top, int width, int height) {
  // A web instance just records the bounds here; FlushBounds sends them later, so several changes
  // before that become one message.
  if (IsWeb())
    ApplyBounds(left, top, width, height);
  else
    TZelGUIBaseControl::SetBounds(left, top, width, height);
}

void TZelControl::ApplyBounds(int left, int top, int width, int height) {
  const TSizeConstraints& limits = std::as_const(*this).Constraints();
  // The limits come first, so the comparison below uses the size that will be stored: a width of
  // 500 limited to 300 is no change for a control already 300 wide.
  width = Constrain(width, limits.MinWidth(), limits.MaxWidth());
  height = Constrain(height, limits.MinHeight(), limits.MaxHeight());
  const bool sized = width != Width() || height != Height();
  const bool moved = left != Left() || top != Top();
  TZelGUIBaseControl::SetBounds(left, top, width, height);
  if (sized) FSizeChanged = true;
  // The browser already shows a change that it reported itself, so that one is not marked. While
  // creation is pending the browser has nothing to show yet, and every change is marked.
  if ((sized || moved) && (!FClientChange || FCreatePending)) FBoundsDirty = true;
}

void TZelControl::FlushBounds() {
  if (!FBoundsDirty && !FForceSize && !FForcePosition) return;
  FBoundsDirty = false;
  // The force flags make SendBounds send even unchanged values, so they are cleared after the call
  // and not before it.
  SendBounds(FLastSent, {Left(), Top(), Width(), Height()});
  FForceSize = FForcePosition = false;
}

// The number as text: no value list to build for the two entries every control sends.
void TZelControl::ConfigWidth(int width) { JSConfig("width", std::string_view(std::to_string(width))); }
void TZelControl::ConfigHeight(int height) { JSConfig("height", std::string_view(std::to_string(height))); }

void TZelControl::SendBounds(const TZelBounds& oldBounds, const TZelBounds& newBounds) {
  const TZelBounds old = oldBounds;  // oldBounds may be FLastSent itself
  FLastSent = newBounds;
  TExtComponent* main = JSComponent();
  if (FCreatePending || !main) return;
  const TZelContainer* parent = ParentContainer();
  const bool open = main->IsDeclaredInResponse();
  if (newBounds.Width != old.Width || newBounds.Height != old.Height || FForceSize) {
    // ConfigureLayoutConfig sets the ignore flags when the layout settings bring their own width
    // or height, which the bounds must not overwrite.
    const bool sendWidth = !FIgnoreWidth, sendHeight = !FIgnoreHeight;
    if (open) {
      if (sendWidth) ConfigWidth(newBounds.Width);
      if (sendHeight) ConfigHeight(newBounds.Height);
    } else if (sendWidth || sendHeight) {
      // An existing object gets both sides in one call, with undefined for a side that is left
      // alone: a width of 120 with the height ignored gives 120,undefined.
      JSCall("#_ssz_", std::string_view("\x01," + (sendWidth ? std::to_string(newBounds.Width) : "undefined") + "," +
                                        (sendHeight ? std::to_string(newBounds.Height) : "undefined")));
    }
  }
  if ((newBounds.Left != old.Left || newBounds.Top != old.Top || FForcePosition) &&
      !(parent && parent->SuppressesChildPositions())) {
    // The control corrects the position first, then its container, and the result is limited to
    // the parent last. FLastSent keeps the uncorrected values, so the next comparison is again
    // made against Left and Top.
    int x = newBounds.Left, y = newBounds.Top;
    AdjustPosition(x, y);
    if (parent) parent->AdjustChildPosition(x, y);
    ClampToParent(x, y);
    SendPosition(x, y);
  }
}

void TZelControl::SendPosition(int x, int y) {
  const TZelContainer* parent = ParentContainer();
  TExtComponent* main = JSComponent();
  // Makes its own checks, so a caller other than SendBounds need not repeat them.
  if (FIgnorePosition || !main || (parent && parent->SuppressesChildPositions()) || FCreatePending) return;
  if (main->IsDeclaredInResponse()) {
    JSConfig({"x", x, "y", y});
    return;
  }
  // The call names the container's inner object, or null when there is no framework container
  // around the control.
  TExtContainer* inner = parent ? parent->InnerContainer() : nullptr;
  const std::string innerName = inner ? RemoveNameDelimiters(inner->FJSName) : "null";
  JSCall("#_sps_", std::string_view("\x01," + std::to_string(x) + "," + std::to_string(y) + "," +
                                    (FJSObjects.IsMobile ? "true" : "false") + "," + innerName));
}

void TZelControl::RealignChildren() {
  // Works on the parent's children, that is, this control and its siblings, not on the children of
  // this control.
  if (auto* parent = ParentContainer()) parent->RealignOwnChildren();
}

// ---------------------------------------------------------------------------------- render phases

void TZelControl::SnapshotBounds() {
  // On an Ajax request the current bounds are taken as what the browser already shows, so only
  // changes made after this call are sent. On any other request the state stays as it is.
  if (!IsAjaxRequest()) return;
  FLastSent = {Left(), Top(), Width(), Height()};
  FSizeChanged = false;
  FBoundsDirty = false;
}

void TZelControl::PrepareLayout() {
  // Has to run before RenderCreate, which does nothing while FLayoutPending is set.
  if (FLayoutPending) ConfigureLayout();
  FLayoutPending = false;
  RealignIfResized();
}

void TZelControl::RenderCreate(bool repeat) {
  if (FLayoutPending) return;
  // The first pass creates the control; later passes send the changes that have piled up, unless
  // the call is a repeat.
  if (FCreatePending) {
    try {
      ConfigureControl();
    } catch (...) {
      // Cleared on failure too, so a control whose configuration threw is not configured a second
      // time; the exception then goes on to the caller.
      FCreatePending = false;
      throw;
    }
    FCreatePending = false;
  } else if (!repeat) {
    UpdatePending();
  }
  RealignIfResized();
}

// A rendered control whose size changed: its parent realigns when the platform did not already
// (it does so at once for aligned and anchored children, which are the ones a size moves).
void TZelControl::RealignIfResized() {
  if (!FSizeChanged || FCreatePending) return;
  FSizeChanged = false;
  if (Align() == alCustom) RealignChildren();
}

void TZelControl::RenderLoaded(bool repeat) {
  if (!FLoadedPending) return;
  // Cleared before the phase runs, so a render pass started from within it does not load the
  // control again.
  FLoadedPending = false;
  LoadCompletedPhase();
}

void TZelControl::LoadCompletedPhase() { FHelper->LoadCompleted(); }

void TZelControl::RenderBounds(bool repeat) {
  // There is no early return here; when nothing has changed or is forced, FlushBounds ends at
  // once.
  FBoundsPending = false;
  BoundsCompletedPhase();
}

void TZelControl::BoundsCompletedPhase() { FlushBounds(); }

void TZelControl::RenderItems() {
  if (!FItemsPending) return;
  // Cleared first, as in RenderLoaded, so that rendering the children cannot start this step
  // again.
  FItemsPending = false;
  RenderChildren();
}

void TZelControl::RenderFinish() {
  if (FAfterRenderDone) return;
  AfterRender();
  // Set after AfterRender, not before it: SendColor, ApplyFont and SendHint must still read false
  // there in order to write into the object's creation.
  FAfterRenderDone = true;
}

void TZelControl::ConfigureControl() {
  if (!IsWeb()) return;
  TExtComponent* main = JSComponent();
  // Runs from RenderCreate with FCreatePending still true, which makes helpers such as
  // ApplyTabIndex and ApplyEnabled write creation settings where they can.
  EmitCreateScripts();
  EmitClientEvents();
  if (FScreenMask) FScreenMask->InitMask();  // a mask never asked for is off
  ApplyTabIndex();
  // Copied before AfterRender decides whether the font differs from the default and has to be
  // sent.
  if (ParentFont() && Parent()) Font().Assign(Parent()->Font());
  const std::string border = GetBorderCSS();
  if (!border.empty() && main) {
    // The component's own borders are switched off so that the CSS border is the only one drawn.
    JSConfig("border", {false});
    if (JSTypeHas(".Panel")) JSConfig("bodyBorder", {false});
    SetPendingStyle(main, "border", border, FHasFieldElement);
    FLastBorderStyle = FBorderStyle;
  }
  // Leaves the colour to AfterRender; a control in clWindow that was never recoloured sends none.
  if (Color() != clWindow) FColorChanged = true;
  if (RTL()) {
    for (size_t i = 0; i < FJSObjects.Count(); ++i)
      if (FJSObjects[i].Object && FJSObjects[i].Object->IsDeclaredInResponse())
        JSConfig("rtl", "true", FJSObjects[i].Object);
  }
  if (TExtObject* target = EventTarget()) {
    if (!FUI.Get().empty()) JSConfig("ui", {FUI.Get()}, target);
    if (!FIconCls.Get().empty()) JSConfig("iconCls", {FIconCls.Get()}, target);
  }
  if (FManualDestroy)
    for (size_t i = 0; i < FJSObjects.Count(); ++i)
      if (FJSObjects[i].Object) JSConfig("manualDestroy", {true}, FJSObjects[i].Object);
  // What follows configures the main object; the steps above also serve controls that have only
  // sub-objects, or none.
  if (!main) return;
  if (!Visible()) JSConfig("hidden", {true});
  if (!Enabled()) ApplyEnabled(false, EventTarget());
  if (!FCls.Get().empty()) JSConfig("cls", {FCls.Get()});
  // Must come before the bounds are sent, because it decides whether the width and height of the
  // bounds still count.
  ConfigureLayoutConfig();
  if (FResizable) {
    std::string options;
    if (FResizePinned) options += "pinned:true,";
    if (FResizeDynamic) options += "dynamic:true,";
    if (FResizeTransparent) options += "transparent:true,";
    // Drops the last comma: pinned and dynamic give {pinned:true,dynamic:true}, and no option at
    // all gives {}.
    if (!options.empty()) options.pop_back();
    JSConfig("resizable", std::string_view("{" + options + "}"));
  }
  if (DraggableEnabled()) {
    JSConfig("constrain", {true});
    JSConfig("draggable", "{}");
    // Tells DraggableChanged that the set-up is done, so later changes just switch dragging on or
    // off.
    FDraggable->Initialized = true;
  }
  const TSizeConstraints& c = std::as_const(*this).Constraints();
  if (c.MaxWidth() > 0) JSConfig("maxWidth", {c.MaxWidth()});
  if (c.MinWidth() > 0) JSConfig("minWidth", {c.MinWidth()});
  if (c.MaxHeight() > 0) JSConfig("maxHeight", {c.MaxHeight()});
  if (c.MinHeight() > 0) JSConfig("minHeight", {c.MinHeight()});
  AddListeners();
}

void TZelControl::ConfigureLayoutConfig() {
  const TzelLayotConfig& lc = LayoutConfigValues();
  if (!lc.Anchor().empty()) JSConfig("anchor", {lc.Anchor()});
  if (lc.Flex() != 0) JSConfig("flex", {lc.Flex()});
  if (!lc.Region().empty()) JSConfig("region", {lc.Region()});
  if (!lc.Margin().empty()) JSConfig("margin", {lc.Margin()});
  if (lc.Split()) JSConfig("split", {true});
  if (lc.RowSpan() != 0) JSConfig("rowspan", {lc.RowSpan()});
  if (lc.ColSpan() != 0) JSConfig("colspan", {lc.ColSpan()});
  if (lc.ColumnWidth() > 0) JSConfig("columnWidth", {lc.ColumnWidth()});
  // A width given here as text takes the place of the one in the bounds; the flag keeps SendBounds
  // from sending the latter. The height works in the same way.
  if (!lc.Width().empty()) {
    JSConfig("width", {lc.Width()});
    FIgnoreWidth = true;
  }
  if (!lc.Height().empty()) {
    JSConfig("height", {lc.Height()});
    FIgnoreHeight = true;
  }
}

void TZelControl::UpdatePending() {
  if (!IsWeb()) return;
  if (FCursorChanged) SendCursor();
  if (WebFont().Changed()) {
    ApplyFont(nullptr, 0, false);
    // Cleared after ApplyFont has gone through the objects, since it reads these change marks for
    // each of them.
    WebFont().ClearChanged();
  }
  if (FTabChanged) ApplyTabIndex();
  // The mark stays while there is no state value or no object, so the value is tried again in a
  // later pass.
  if (FStateChanged && HasStateValue() && JSComponent()) {
    FStateChanged = false;
    JSAssign("stateValue", {GetStateValue()});
  }
}

void TZelControl::AfterRender() {
  if (!IsWeb()) return;
  // Colour, cursor and font come before EmitPendingStyles because they may still add pending style
  // lines; a line added after that call would miss the object's creation.
  if (FColorChanged) {
    FColorChanged = false;
    for (size_t i = 0; i < FJSObjects.Count(); ++i)
      if (FJSObjects[i].Object && (FJSObjects[i].Options & TJSObjectList::kStyleOption))
        SendColor(FJSObjects[i].Object);
  }
  if (FCursorChanged) SendCursor();
  // Forced, because the client knows nothing of this control's font yet; a default font is left to
  // the client's own style.
  if (!Font().IsDefault()) ApplyFont(nullptr, 0, true);
  WebFont().ClearChanged();
  EmitPendingStyles();
  SendHint();
}

void TZelControl::EmitCreateScripts() {
  TExtThread* session = CurrentSession();
  const std::string form = FormRegistryName();
  TExtObject* main = JSComponent();
  if (!session || form.empty()) return;
  const bool selfForm = SelfForm() != nullptr;
  // An unnamed control goes by its main object's name plus "_C"; the client finds it in the
  // registry under that name.
  const std::string name = Name().empty() && main ? RemoveNameDelimiters(main->FJSName) + "_C" : Name();
  // A form enters its objects with null in place of a control name, since the registry is its own.
  const std::string control = selfForm ? "null" : QuoteJS(name);
  const bool clientEvents = FClientEvents && FClientEvents->Enabled();
  for (size_t i = 0; i < FJSObjects.Count(); ++i) {
    const TJSObjectList::TEntry& entry = FJSObjects[i];
    if (!entry.Object) continue;
    const bool isMain = entry.Name == "@";
    std::string afterCreate;
    if (clientEvents) {
      // A line for a sub-object starts with its entry name: for an entry "store" it is
      // store.afterCreate=..., for the main object just afterCreate=.... The script becomes the
      // last argument of _cdo_. If several lines match, the last one counts.
      const std::string key = isMain ? "afterCreate" : entry.Name + ".afterCreate";
      for (const std::string& line : FClientEvents->ZelEvents()) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && SameText(Trim(line.substr(0, eq)), key))
          afterCreate = "," + FlattenScript(line.substr(eq + 1), false);
      }
    }
    const std::string objName = RemoveNameDelimiters(entry.Object->FJSName);
    // Placed at the object's marker, so that the call follows the object's creation in the
    // response.
    InsertAtComponentMarker(*session, entry.Object->FJSName,
                            "_cdo_(" + control + "," + objName + "," + (isMain ? "null" : QuoteJS(entry.Name)) + "," +
                                form + afterCreate + ");");
  }
}

void TZelControl::EmitClientEvents() {
  TExtThread* session = CurrentSession();
  const std::string form = FormRegistryName();
  // Client events never asked for have no lines to emit.
  if (!session || !FClientEvents || !FClientEvents->Enabled() || Name().empty() || form.empty()) return;
  const bool selfForm = SelfForm() != nullptr;
  const std::string control = selfForm ? "null" : QuoteJS(Name());
  auto emit = [&](const std::vector<std::string>& lines, bool zel) {
    for (const std::string& raw : lines) {
      const size_t eq = raw.find('=');
      // Blank lines and lines without an equals sign are passed over.
      if (Trim(raw).empty() || eq == std::string::npos) continue;
      const std::string key = Trim(raw.substr(0, eq));
      // Split at the last dot, so entry names may contain dots: a.b.OnClick means the event click
      // of the entry a.b, and OnClick alone that of the main object.
      const size_t dot = key.rfind('.');
      const std::string entry = dot == std::string::npos ? "@" : key.substr(0, dot);
      const std::string event = ClientEventName(dot == std::string::npos ? key : key.substr(dot + 1));
      TExtObject* obj = FJSObjects.Object(entry);
      // Events for an entry without a client object are dropped.
      if (!obj) continue;
      const std::string fn = FlattenScript(raw.substr(eq + 1), false);
      // Already sent by EmitCreateScripts as part of the _cdo_ call.
      if (zel && event == "aftercreate") continue;
      // Has to be known before the object is initialized, so it goes into the configuration and
      // not into a later call; for an object no longer open it is left out.
      if (zel && event == "beforeinit") {
        if (obj->IsDeclaredInResponse()) JSConfig("beforeinit", std::string_view(fn), obj);
        continue;
      }
      const std::string sub = entry == "@" ? "null" : QuoteJS(entry);
      // The two kinds of events differ on the client only in the function that binds them: _coe_
      // for the first list below, _coxe_ for the second.
      InsertAtComponentMarker(*session, obj->FJSName,
                              std::string(zel ? "_coxe_(" : "_coe_(") + form + "," + control + "," + sub + "," +
                                  QuoteJS(event) + "," + fn + ");");
    }
  };
  emit(FClientEvents->ExtEvents(), false);
  emit(FClientEvents->ZelEvents(), true);
}

}  // namespace zel
