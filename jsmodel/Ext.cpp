/*
 * Turns property writes and method calls on server-side mirrors of Ext JS components into
 * JavaScript text for JSCode. Property setters store the value, then write a config entry through
 * ConfigValue or ConfigEnum, or an assignment through AssignValue; a few write a method call
 * instead when the object is not declared in the response. Method wrappers go through Call. The
 * classes form a chain from TExtUtilObservable over TExtAbstractComponent and TExtComponent to
 * TExtContainer, and class-name checks and defaults follow it. Nothing here reads a value back
 * from the browser.
 */
#include "jsmodel/Ext.h"

#include <algorithm>

#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/JSFormat.h"

namespace zel {


// The table is indexed by the enumerator's number, so its order must match the enum's declaration:
// 0 gives xtBox and 12 gives xtGrid. A new xtype needs its name at the same position here. The
// index is used without a range check, so Value must be a declared enumerator. The returned view
// points at a string literal and stays valid for the life of the program.
std::string_view XtypeIdentifier(TExtAbstractComponentXtype Value) {
  static constexpr std::string_view kNames[] = {
      "xtBox", "xtButton", "xtButtonGroup", "xtColorPalette", "xtComponent", "xtContainer", "xtCycle",
      "xtDataView", "xtDatePicker", "xtEditor", "xtEditorGrid", "xtFlash", "xtGrid", "xtListView",
      "xtPaging", "xtPanel", "xtProgress", "xtPropertyGrid", "xtSlider", "xtSpacer", "xtSplitButton",
      "xtStatusBar", "xtTabPanel", "xtTreePanel", "xtViewport", "xtWindow", "xtToolbar", "xtTBButton",
      "xtTBFill", "xtTBItem", "xtTBSeparator", "xtTBSpacer", "xtTBSplit", "xtTBText", "xtMenu",
      "xtColorMenu", "xtDateMenu", "xtMenuBaseItem", "xtMenuCheckItem", "xtMenuItem", "xtMenuSeparator",
      "xtMenuTextItem", "xtForm", "xtCheckbox", "xtCheckboxGroup", "xtCombo", "xtDateField",
      "xtDisplayField", "xtField", "xtFieldSet", "xtHidden", "xtHtmlEditor", "xtLabel", "xtNumberField",
      "xtRadio", "xtRadioGroup", "xtTextArea", "xtTextField", "xtTimeField", "xtTrigger", "xtChart",
      "xtBarChart", "xtCartesianChart", "xtColumnChart", "xtLineChart", "xtPieChart",
  };
  return kNames[static_cast<size_t>(Value)];
}
// Follows the same positional rule as XtypeIdentifier: 0 is rgCenter, 3 is rgSouth. The names keep
// their prefix because ConfigEnum passes them through EnumToJS before they are written.
std::string_view RegionIdentifier(TExtComponentRegion Value) {
  static constexpr std::string_view kNames[] = {
      "rgCenter", "rgNorth", "rgEast", "rgSouth", "rgWest",
  };
  return kNames[static_cast<size_t>(Value)];
}
// Position decides here too: 4 is lyBorder, 7 is lyFit. A layout given as text does not pass
// through this table; SetLayoutString writes it under the same layout key.
std::string_view LayoutIdentifier(TExtContainerLayout Value) {
  static constexpr std::string_view kNames[] = {
      "lyAuto", "lyAbsolute", "lyAccordion", "lyAnchor", "lyBorder", "lyCard", "lyColumn", "lyFit", "lyForm",
      "lyHbox", "lyMenu", "lyTable", "lyToolbar", "lyVbox",
  };
  return kNames[static_cast<size_t>(Value)];
}
// ---------------------------------------------------------------------------------------------
// Emission shared by the wrappers

namespace {

// One method argument: a list by its name, a plain function value as a function text, any other
// value as FormatValues writes it.
std::string ArgumentText(const TJSValue& Arg) {
  // AsObject is called only for the object kind. Other kinds, and an object value that holds null,
  // leave obj null and are formatted as they came.
  TExtObject* obj = Arg.GetKind() == TJSValue::Kind::Object ? Arg.AsObject() : nullptr;
  if (!obj) return FormatValues({Arg});
  // Tested before the object and flag pair is built, so a list argument is a reference by name,
  // while the config setters hand their lists to FormatValues.
  if (dynamic_cast<TExtObjectList*>(obj)) return obj->FJSName;
  // The flag is true only when the class name is exactly that of TExtFunction. Observables build
  // on TExtFunction as well, so a test by inheritance would take every component for a function.
  return FormatValues({obj, obj->ClassName() == TExtFunction::kClassName});
}

}  // namespace

// The base creation runs first, so the slots are armed on an object whose base part is already
// created.
void TExtUtilObservable::Create() {
  TExtFunction::Create();
  ApplyDefaults();
}

// Writes one config entry without object name, comma or semicolon: key width with 300 becomes
// width:300. For object properties Value holds two elements, the object and a flag, which together
// stand for one value.
void TExtUtilObservable::ConfigValue(std::string_view Key, const TJSValues& Value) {
  // One buffer: every property set on a mirror in its constructor passes through here.
  const std::string values = FormatValues(Value);
  std::string entry;
  // Reserves exactly what is appended, so the buffer is allocated at most once: width and 300 need
  // 5 + 1 + 3 = 9 characters.
  entry.reserve(Key.size() + 1 + values.size());
  entry += Key;
  entry += ':';
  entry += values;
  JSCode(entry);
}

// The quotes are added here around whatever EnumToJS returns, and FormatValues is not involved, so
// Identifier should come from one of the name tables above and not from free text.
void TExtUtilObservable::ConfigEnum(std::string_view Key, std::string_view Identifier) {
  JSCode(std::string(Key) + ":\"" + EnumToJS(Identifier) + "\"");
}

// Writes a complete statement addressed to the client object, unlike ConfigValue. For a mirror
// named O1, key rendered with true becomes O1.rendered=true; and the class name travels along to
// JSCode.
void TExtUtilObservable::AssignValue(std::string_view Key, const TJSValues& Value, std::string_view ClassName) {
  JSCode(FJSName + "." + std::string(Key) + "=" + FormatValues(Value) + ";", ClassName);
}

// For a mirror named O1, member setSize with 100 and 50 gives O1.setSize(100,50); and an empty
// Args gives O1.setSize(); with the parentheses kept. Each wrapper passes the class that declares
// it as ClassName, even when it is called on a derived mirror.
void TExtUtilObservable::Call(std::string_view ClassName, std::string_view Member, const TJSValues& Args) {
  std::string call = FJSName;
  call += '.';
  call += Member;
  call += '(';
  // Marks the length just behind the opening parenthesis. The comma test compares against it
  // instead of counting arguments, so leading arguments with empty text leave no comma, while an
  // empty one after a written argument still adds its comma.
  const size_t first = call.size();
  for (const TJSValue& arg : Args) {
    std::string text = ArgumentText(arg);
    if (call.size() > first) call += ',';  // after the first non-empty argument
    call += text;
  }
  call += ");";
  JSCode(call, ClassName);
}

// Writes the destroy call for the client object only; the server mirror and its fields stay as
// they are.
void TExtAbstractComponent::DestroyJS() { JSCode(FJSName + ".destroy();"); }


// ---------------------------------------------------------------------------------------------
// TExtUtilObservable

bool TExtUtilObservable::IsOwnClassName(std::string_view name) const {
  // Each class compares its own name and then asks its parent, so a mirror also answers to the
  // names of its ancestors. A new class in the chain has to pass the question on in the same way,
  // or the names above it would stop matching.
  return name == kClassName || TExtObject::IsOwnClassName(name);
}

// Root of the defaults chain in these classes. Each derived version calls its parent's first and
// then arms its own slots with the owner, so inherited slots are armed before the derived ones.
void TExtUtilObservable::ApplyDefaults() {
  FListeners.Arm(this);
}

// Model for the setters that take an object: the field is stored, DeleteFromGarbage is called, and
// only then is the entry written, with the flag false for a plain object. Null skips only the
// DeleteFromGarbage call; the entry is still written.
void TExtUtilObservable::SetListeners(TExtObject* Value) {
  FListeners = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("listeners", {Value, false});
}

TExtUtilObservable* TExtUtilObservable::ObservableCapture(const TJSValues& Args) {
  Call(kClassName, "Observable.capture", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::ObservableObserveClass(const TJSValues& Args) {
  Call(kClassName, "Observable.observeClass", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::ObservableReleaseCapture(const TJSValues& Args) {
  Call(kClassName, "Observable.releaseCapture", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::AddEvents(const TJSValues& Args) {
  Call(kClassName, "addEvents", Args);
  return this;
}

// A handler can stand beside the event name in Args: ArgumentText writes a plain TExtFunction as
// function text, so it needs no separate step.
TExtUtilObservable* TExtUtilObservable::AddListener(const TJSValues& Args) {
  Call(kClassName, "addListener", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::EnableBubble(const TJSValues& Args) {
  Call(kClassName, "enableBubble", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::FireEvent(const TJSValues& Args) {
  Call(kClassName, "fireEvent", Args);
  return this;
}

// The returned pointer is this mirror, whatever the browser finds, so it must not be tested as the
// answer. This holds for all method wrappers here: the return value serves chaining, and the
// client's result does not come back through it.
TExtUtilObservable* TExtUtilObservable::HasListener(const TJSValues& Args) {
  Call(kClassName, "hasListener", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::On(const TJSValues& Args) {
  Call(kClassName, "on", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::PurgeListeners(const TJSValues& Args) {
  Call(kClassName, "purgeListeners", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::RelayEvents(const TJSValues& Args) {
  Call(kClassName, "relayEvents", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::RemoveListener(const TJSValues& Args) {
  Call(kClassName, "removeListener", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::ResumeEvents(const TJSValues& Args) {
  Call(kClassName, "resumeEvents", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::SuspendEvents(const TJSValues& Args) {
  Call(kClassName, "suspendEvents", Args);
  return this;
}

TExtUtilObservable* TExtUtilObservable::Un(const TJSValues& Args) {
  Call(kClassName, "un", Args);
  return this;
}

// ---------------------------------------------------------------------------------------------
// TExtAbstractComponent

bool TExtAbstractComponent::IsOwnClassName(std::string_view name) const {
  return name == kClassName || TExtUtilObservable::IsOwnClassName(name);
}

void TExtAbstractComponent::ApplyDefaults() {
  TExtUtilObservable::ApplyDefaults();
  FHtmlObject.Arm(this);
  FPlugins.Arm(this);
  FInitialConfig.Arm(this);
  FOwnerCt.Arm(this);
  FRefOwner.Arm(this);
  FStyleExtObject.Arm(this);
  FBubbleEvents.Arm(this);
  FPluginsArray.Arm(this);
  FStateEvents.Arm(this);
}

void TExtAbstractComponent::SetAllowDomMove(bool Value) {
  FAllowDomMove = Value;
  ConfigValue("allowDomMove", {Value});
}

void TExtAbstractComponent::SetApplyTo(std::string_view Value) {
  FApplyTo = Value;
  ConfigValue("applyTo", {Value});
}

void TExtAbstractComponent::SetAutoEl(std::string_view Value) {
  FAutoEl = Value;
  ConfigValue("autoEl", {Value});
}

void TExtAbstractComponent::SetAutoShow(bool Value) {
  FAutoShow = Value;
  ConfigValue("autoShow", {Value});
}

// Lists follow the same steps as SetListeners, but with the flag true where a plain object passes
// false.
void TExtAbstractComponent::SetBubbleEvents(TExtObjectList* Value) {
  FBubbleEvents = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("bubbleEvents", {Value, true});
}

void TExtAbstractComponent::SetClearCls(std::string_view Value) {
  FClearCls = Value;
  ConfigValue("clearCls", {Value});
}

void TExtAbstractComponent::SetCls(std::string_view Value) {
  FCls = Value;
  ConfigValue("cls", {Value});
}

void TExtAbstractComponent::SetContentEl(std::string_view Value) {
  FContentEl = Value;
  ConfigValue("contentEl", {Value});
}

void TExtAbstractComponent::SetCtCls(std::string_view Value) {
  FCtCls = Value;
  ConfigValue("ctCls", {Value});
}

void TExtAbstractComponent::SetData(TExtObject* Value) {
  FData = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("data", {Value, false});
}

// Takes one of two routes. If the component is declared in the response, the value becomes a
// config entry, disabled:true; otherwise a call is written, O1.setDisabled(true); for a mirror
// named O1. FDisabled is updated on both. The explicit TJSValues selects the method overload;
// passing the bare bool would call this setter again without end.
void TExtAbstractComponent::SetDisabled(bool Value) {
  FDisabled = Value;
  if (IsDeclaredInResponse())
    ConfigValue("disabled", {Value});
  else
    SetDisabled(TJSValues{Value});
}

void TExtAbstractComponent::SetDisabledClass(std::string_view Value) {
  FDisabledClass = Value;
  ConfigValue("disabledClass", {Value});
}

void TExtAbstractComponent::SetFieldLabel(std::string_view Value) {
  FFieldLabel = Value;
  ConfigValue("fieldLabel", {Value});
}

// Writes a config entry in every case, without the second route of SetDisabled. For a component
// that is already on the client, Hide, Show and SetVisible write method calls.
void TExtAbstractComponent::SetHidden(bool Value) {
  FHidden = Value;
  ConfigValue("hidden", {Value});
}

void TExtAbstractComponent::SetHideLabel(bool Value) {
  FHideLabel = Value;
  ConfigValue("hideLabel", {Value});
}

void TExtAbstractComponent::SetHideMode(std::string_view Value) {
  FHideMode = Value;
  ConfigValue("hideMode", {Value});
}

void TExtAbstractComponent::SetHideParent(bool Value) {
  FHideParent = Value;
  ConfigValue("hideParent", {Value});
}

void TExtAbstractComponent::SetHtml(std::string_view Value) {
  FHtml = Value;
  ConfigValue("html", {Value});
}

// Writes the same html key as SetHtml but keeps the value in a field of its own. Neither setter
// clears the other's field, so both can hold a value at once.
void TExtAbstractComponent::SetHtmlObject(TExtObject* Value) {
  FHtmlObject = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("html", {Value, false});
}

// Changes the id in the component's config only. Call and AssignValue address the client object by
// FJSName, which stays as it was.
void TExtAbstractComponent::SetId(std::string_view Value) {
  FId = Value;
  ConfigValue("id", {Value});
}

void TExtAbstractComponent::SetItemCls(std::string_view Value) {
  FItemCls = Value;
  ConfigValue("itemCls", {Value});
}

void TExtAbstractComponent::SetItemId(std::string_view Value) {
  FItemId = Value;
  ConfigValue("itemId", {Value});
}

void TExtAbstractComponent::SetLabelSeparator(std::string_view Value) {
  FLabelSeparator = Value;
  ConfigValue("labelSeparator", {Value});
}

void TExtAbstractComponent::SetLabelStyle(std::string_view Value) {
  FLabelStyle = Value;
  ConfigValue("labelStyle", {Value});
}

void TExtAbstractComponent::SetOverCls(std::string_view Value) {
  FOverCls = Value;
  ConfigValue("overCls", {Value});
}

void TExtAbstractComponent::SetPlugins(TExtObject* Value) {
  FPlugins = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("plugins", {Value, false});
}

// Shares the plugins key with SetPlugins; the list goes out with the flag true, the single object
// there with false.
void TExtAbstractComponent::SetPluginsArray(TExtObjectList* Value) {
  FPluginsArray = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("plugins", {Value, true});
}

void TExtAbstractComponent::SetPtype(std::string_view Value) {
  FPtype = Value;
  ConfigValue("ptype", {Value});
}

void TExtAbstractComponent::SetRef(std::string_view Value) {
  FRef = Value;
  ConfigValue("ref", {Value});
}

void TExtAbstractComponent::SetRenderTo(std::string_view Value) {
  FRenderTo = Value;
  ConfigValue("renderTo", {Value});
}

void TExtAbstractComponent::SetStateEvents(TExtObjectList* Value) {
  FStateEvents = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("stateEvents", {Value, true});
}

void TExtAbstractComponent::SetStateId(std::string_view Value) {
  FStateId = Value;
  ConfigValue("stateId", {Value});
}

void TExtAbstractComponent::SetStateful(bool Value) {
  FStateful = Value;
  ConfigValue("stateful", {Value});
}

void TExtAbstractComponent::SetStyle(std::string_view Value) {
  FStyle = Value;
  ConfigValue("style", {Value});
}

void TExtAbstractComponent::SetTpl(std::string_view Value) {
  FTpl = Value;
  ConfigValue("tpl", {Value});
}

void TExtAbstractComponent::SetTplWriteMode(std::string_view Value) {
  FTplWriteMode = Value;
  ConfigValue("tplWriteMode", {Value});
}

// FXtype keeps the enumerator; the text is derived from it only while the entry is being written.
void TExtAbstractComponent::SetXtype(TExtAbstractComponentXtype Value) {
  FXtype = Value;
  ConfigEnum("xtype", XtypeIdentifier(Value));
}

// Assigns the client object's disabled property directly, as in O1.disabled=true; and so does not
// run the setDisabled method. The value has its own field, and FDisabled does not follow it.
void TExtAbstractComponent::SetDisabled_(bool Value) {
  FDisabled_ = Value;
  AssignValue("disabled", {Value}, kClassName);
}

void TExtAbstractComponent::SetEl(TExtObject* Value) {
  FEl = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("el", {Value, false});
}

void TExtAbstractComponent::SetHidden_(bool Value) {
  FHidden_ = Value;
  AssignValue("hidden", {Value}, kClassName);
}

void TExtAbstractComponent::SetInitialConfig(TExtObject* Value) {
  FInitialConfig = Value;
  if (Value) Value->DeleteFromGarbage(true);
  AssignValue("initialConfig", {Value, false}, kClassName);
}

// Sets the ownerCt property on the client and nothing more: the item lists of Value are not
// touched, and no add call is written. Use the container's Add or one of its item setters to place
// a child.
void TExtAbstractComponent::SetOwnerCt(TExtContainer* Value) {
  FOwnerCt = Value;
  if (Value) Value->DeleteFromGarbage(true);
  AssignValue("ownerCt", {Value, false}, kClassName);
}

void TExtAbstractComponent::SetRefOwner(TExtContainer* Value) {
  FRefOwner = Value;
  if (Value) Value->DeleteFromGarbage(true);
  AssignValue("refOwner", {Value, false}, kClassName);
}

// Only assigns the flag. It does not make the component render; Render writes that call.
void TExtAbstractComponent::SetRendered(bool Value) {
  FRendered = Value;
  AssignValue("rendered", {Value}, kClassName);
}

void TExtAbstractComponent::SetSplit(bool Value) {
  FSplit = Value;
  ConfigValue("split", {Value});
}

void TExtAbstractComponent::SetCollapseMode(std::string_view Value) {
  FCollapseMode = Value;
  ConfigValue("collapseMode", {Value});
}

void TExtAbstractComponent::SetMinWidth(int Value) {
  FMinWidth = Value;
  ConfigValue("minWidth", {Value});
}

void TExtAbstractComponent::SetMaxWidth(int Value) {
  FMaxWidth = Value;
  ConfigValue("maxWidth", {Value});
}

void TExtAbstractComponent::SetMinSize(int Value) {
  FMinSize = Value;
  ConfigValue("minSize", {Value});
}

void TExtAbstractComponent::SetMaxSize(int Value) {
  FMaxSize = Value;
  ConfigValue("maxSize", {Value});
}

void TExtAbstractComponent::SetCmargins(std::string_view Value) {
  FCmargins = Value;
  ConfigValue("cmargins", {Value});
}

void TExtAbstractComponent::SetClosable(bool Value) {
  FClosable = Value;
  ConfigValue("closable", {Value});
}

void TExtAbstractComponent::SetAnchor(std::string_view Value) {
  FAnchor = Value;
  ConfigValue("anchor", {Value});
}

// Object form of the style key that SetStyle writes from text; as with html, the two fields are
// independent.
void TExtAbstractComponent::SetStyleExtObject(TExtObject* Value) {
  FStyleExtObject = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("style", {Value, false});
}

TExtAbstractComponent* TExtAbstractComponent::ApplyToMarkup(const TJSValues& Args) {
  Call(kClassName, "applyToMarkup", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Bubble(const TJSValues& Args) {
  Call(kClassName, "bubble", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::CloneConfig(const TJSValues& Args) {
  Call(kClassName, "cloneConfig", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Disable(const TJSValues& Args) {
  Call(kClassName, "disable", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Enable(const TJSValues& Args) {
  Call(kClassName, "enable", Args);
  return this;
}

// The search runs in the browser, so the pointer returned is this mirror and not the parent that
// was found. Calls chained to it act on this component.
TExtAbstractComponent* TExtAbstractComponent::FindParentBy(const TJSValues& Args) {
  Call(kClassName, "findParentBy", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::FindParentByType(const TJSValues& Args) {
  Call(kClassName, "findParentByType", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Focus(const TJSValues& Args) {
  Call(kClassName, "focus", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::GetBubbleTarget(const TJSValues& Args) {
  Call(kClassName, "getBubbleTarget", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::GetEl(const TJSValues& Args) {
  Call(kClassName, "getEl", Args);
  return this;
}

// The return type is this class, so a chain begun on a container can continue only with methods
// declared here or further up. Put the container's own methods first in such a chain.
TExtAbstractComponent* TExtAbstractComponent::GetId(const TJSValues& Args) {
  Call(kClassName, "getId", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::GetItemId(const TJSValues& Args) {
  Call(kClassName, "getItemId", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::GetXType(const TJSValues& Args) {
  Call(kClassName, "getXType", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::GetXTypes(const TJSValues& Args) {
  Call(kClassName, "getXTypes", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Hide(const TJSValues& Args) {
  Call(kClassName, "hide", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::IsVisible(const TJSValues& Args) {
  Call(kClassName, "isVisible", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::IsXType(const TJSValues& Args) {
  Call(kClassName, "isXType", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Mon(const TJSValues& Args) {
  Call(kClassName, "mon", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Mun(const TJSValues& Args) {
  Call(kClassName, "mun", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::NextSibling(const TJSValues& Args) {
  Call(kClassName, "nextSibling", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::PreviousSibling(const TJSValues& Args) {
  Call(kClassName, "previousSibling", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::RemoveClass(const TJSValues& Args) {
  Call(kClassName, "removeClass", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Render(const TJSValues& Args) {
  Call(kClassName, "render", Args);
  return this;
}

// The bool overload uses this for its call route. Called directly, it writes the client call but
// leaves FDisabled unchanged.
TExtAbstractComponent* TExtAbstractComponent::SetDisabled(const TJSValues& Args) {
  Call(kClassName, "setDisabled", Args);
  return this;
}

// Does not update FHidden, so after this call the field may differ from what the browser shows.
TExtAbstractComponent* TExtAbstractComponent::SetVisible(const TJSValues& Args) {
  Call(kClassName, "setVisible", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Show(const TJSValues& Args) {
  Call(kClassName, "show", Args);
  return this;
}

TExtAbstractComponent* TExtAbstractComponent::Update(const TJSValues& Args) {
  Call(kClassName, "update", Args);
  return this;
}

// ---------------------------------------------------------------------------------------------
// TExtComponent

bool TExtComponent::IsOwnClassName(std::string_view name) const {
  return name == kClassName || TExtAbstractComponent::IsOwnClassName(name);
}

// Adds no slots of its own and only keeps the chain connected; TExtContainer arms further ones.
void TExtComponent::ApplyDefaults() {
  TExtAbstractComponent::ApplyDefaults();
}

void TExtComponent::SetAutoHeight(bool Value) {
  FAutoHeight = Value;
  ConfigValue("autoHeight", {Value});
}

// Uses the two routes of SetDisabled: autoScroll:true as a config entry, or
// O1.setAutoScroll(true); as a call.
void TExtComponent::SetAutoScroll(bool Value) {
  FAutoScroll = Value;
  if (IsDeclaredInResponse())
    ConfigValue("autoScroll", {Value});
  else
    SetAutoScroll(TJSValues{Value});
}

void TExtComponent::SetAutoWidth(bool Value) {
  FAutoWidth = Value;
  ConfigValue("autoWidth", {Value});
}

void TExtComponent::SetBoxMaxHeight(int Value) {
  FBoxMaxHeight = Value;
  ConfigValue("boxMaxHeight", {Value});
}

void TExtComponent::SetBoxMaxWidth(int Value) {
  FBoxMaxWidth = Value;
  ConfigValue("boxMaxWidth", {Value});
}

void TExtComponent::SetBoxMinHeight(int Value) {
  FBoxMinHeight = Value;
  ConfigValue("boxMinHeight", {Value});
}

void TExtComponent::SetBoxMinWidth(int Value) {
  FBoxMinWidth = Value;
  ConfigValue("boxMinWidth", {Value});
}

void TExtComponent::SetFlex(int Value) {
  FFlex = Value;
  ConfigValue("flex", {Value});
}

// With 200 this gives height:200 when the component is declared in the response, otherwise
// O1.setHeight(200); for a mirror named O1. The TJSValues wrapper is again what keeps the int
// setter from calling itself.
void TExtComponent::SetHeight(int Value) {
  FHeight = Value;
  if (IsDeclaredInResponse())
    ConfigValue("height", {Value});
  else
    SetHeight(TJSValues{Value});
}

void TExtComponent::SetMargins(std::string_view Value) {
  FMargins = Value;
  ConfigValue("margins", {Value});
}

void TExtComponent::SetPageX(int Value) {
  FPageX = Value;
  ConfigValue("pageX", {Value});
}

void TExtComponent::SetPageY(int Value) {
  FPageY = Value;
  ConfigValue("pageY", {Value});
}

void TExtComponent::SetRegion(TExtComponentRegion Value) {
  FRegion = Value;
  ConfigEnum("region", RegionIdentifier(Value));
}

void TExtComponent::SetTabTip(std::string_view Value) {
  FTabTip = Value;
  ConfigValue("tabTip", {Value});
}

// FWidth takes the value before the route is chosen, so it holds the last width given to this
// setter whichever text was written.
void TExtComponent::SetWidth(int Value) {
  FWidth = Value;
  if (IsDeclaredInResponse())
    ConfigValue("width", {Value});
  else
    SetWidth(TJSValues{Value});
}

// The config key depends on FIsMobile: 10 becomes left:10 on mobile and x:10 otherwise. There is
// no call route as in SetWidth; SetPosition writes the calls that move an existing component.
void TExtComponent::SetX(int Value) {
  FX = Value;
  ConfigValue(FIsMobile ? "left" : "x", {Value});
}

// Counterpart of SetX, with top and y. Both have to test the same flag, so that the two
// coordinates of a component use one naming scheme.
void TExtComponent::SetY(int Value) {
  FY = Value;
  ConfigValue(FIsMobile ? "top" : "y", {Value});
}

TExtComponent* TExtComponent::GetBox(const TJSValues& Args) {
  Call(kClassName, "getBox", Args);
  return this;
}

// Writes a getHeight call for the browser. The height known to the server is in FHeight, which
// this method neither reads nor refreshes.
TExtComponent* TExtComponent::GetHeight(const TJSValues& Args) {
  Call(kClassName, "getHeight", Args);
  return this;
}

TExtComponent* TExtComponent::GetOuterSize(const TJSValues& Args) {
  Call(kClassName, "getOuterSize", Args);
  return this;
}

TExtComponent* TExtComponent::GetPosition(const TJSValues& Args) {
  Call(kClassName, "getPosition", Args);
  return this;
}

TExtComponent* TExtComponent::GetResizeEl(const TJSValues& Args) {
  Call(kClassName, "getResizeEl", Args);
  return this;
}

TExtComponent* TExtComponent::GetSize(const TJSValues& Args) {
  Call(kClassName, "getSize", Args);
  return this;
}

TExtComponent* TExtComponent::GetWidth(const TJSValues& Args) {
  Call(kClassName, "getWidth", Args);
  return this;
}

TExtComponent* TExtComponent::SetAutoScroll(const TJSValues& Args) {
  Call(kClassName, "setAutoScroll", Args);
  return this;
}

TExtComponent* TExtComponent::SetHeight(const TJSValues& Args) {
  Call(kClassName, "setHeight", Args);
  return this;
}

TExtComponent* TExtComponent::SetPagePosition(const TJSValues& Args) {
  Call(kClassName, "setPagePosition", Args);
  return this;
}

// On mobile the position is split into two calls: 10 and 20 become O1.setLeft(10); followed by
// O1.setTop(20); where other clients get O1.setPosition(10,20); in one. Any arguments after the
// second also go to setTop. FX and FY are not updated.
TExtComponent* TExtComponent::SetPosition(const TJSValues& Args) {
  if (FIsMobile) {
    // The minimum keeps the split point inside the list. With empty Args both ranges are empty and
    // both calls go out without arguments; with one argument only setTop is left without.
    Call(kClassName, "setLeft", TJSValues(Args.begin(), Args.begin() + std::min<size_t>(Args.size(), 1)));
    Call(kClassName, "setTop", TJSValues(Args.begin() + std::min<size_t>(Args.size(), 1), Args.end()));
  } else {
    Call(kClassName, "setPosition", Args);
  }
  return this;
}

// Writes width and height in one call but, unlike the int setters SetWidth and SetHeight, stores
// neither in FWidth or FHeight.
TExtComponent* TExtComponent::SetSize(const TJSValues& Args) {
  Call(kClassName, "setSize", Args);
  return this;
}

TExtComponent* TExtComponent::SetWidth(const TJSValues& Args) {
  Call(kClassName, "setWidth", Args);
  return this;
}

TExtComponent* TExtComponent::SyncSize(const TJSValues& Args) {
  Call(kClassName, "syncSize", Args);
  return this;
}

TExtComponent* TExtComponent::UpdateBox(const TJSValues& Args) {
  Call(kClassName, "updateBox", Args);
  return this;
}

// ---------------------------------------------------------------------------------------------
// TExtContainer

bool TExtContainer::IsOwnClassName(std::string_view name) const {
  return name == kClassName || TExtComponent::IsOwnClassName(name);
}

// FItems, FItemsArray and FItems_ are three separate slots behind three setters, so each one is
// armed on its own.
void TExtContainer::ApplyDefaults() {
  TExtComponent::ApplyDefaults();
  FDefaults.Arm(this);
  FLayoutObject.Arm(this);
  FLayoutConfig.Arm(this);
  FBubbleEvents.Arm(this);
  FItems.Arm(this);
  FItemsArray.Arm(this);
  FItems_.Arm(this);
}

void TExtContainer::SetActiveItem(std::string_view Value) {
  FActiveItem = Value;
  ConfigValue("activeItem", {Value});
}

// Writes activeItem from a number, where SetActiveItem writes the same key from text. The values
// live in two fields, and setting one does not reset the other.
void TExtContainer::SetActiveItemNumber(int Value) {
  FActiveItemNumber = Value;
  ConfigValue("activeItem", {Value});
}

void TExtContainer::SetAutoDestroy(bool Value) {
  FAutoDestroy = Value;
  ConfigValue("autoDestroy", {Value});
}

void TExtContainer::SetBubbleEvents(TExtObjectList* Value) {
  FBubbleEvents = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("bubbleEvents", {Value, true});
}

void TExtContainer::SetBufferResize(bool Value) {
  FBufferResize = Value;
  ConfigValue("bufferResize", {Value});
}

// One client key with two value types: SetBufferResize(true) gives bufferResize:true, while 50
// here gives bufferResize:50.
void TExtContainer::SetBufferResizeNumber(int Value) {
  FBufferResizeNumber = Value;
  ConfigValue("bufferResize", {Value});
}

// Uses the same name table as SetXtype, so a change to XtypeIdentifier affects both keys.
void TExtContainer::SetDefaultType(TExtAbstractComponentXtype Value) {
  FDefaultType = Value;
  ConfigEnum("defaultType", XtypeIdentifier(Value));
}

void TExtContainer::SetDefaults(TExtObject* Value) {
  FDefaults = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("defaults", {Value, false});
}

// Function form of the defaults key. The flag is true here so that the value is written as a
// function, where SetDefaults passes false for an object.
void TExtContainer::SetDefaultsFunction(TExtFunction* Value) {
  FDefaultsFunction = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("defaults", {Value, true});
}

void TExtContainer::SetForceLayout(bool Value) {
  FForceLayout = Value;
  ConfigValue("forceLayout", {Value});
}

void TExtContainer::SetHideBorders(bool Value) {
  FHideBorders = Value;
  ConfigValue("hideBorders", {Value});
}

// Writes the whole list as one config entry, whereas Add writes a method call on the client
// object.
void TExtContainer::SetItems(TExtObjectList* Value) {
  FItems = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("items", {Value, true});
}

void TExtContainer::SetItemsArray(TExtObjectList* Value) {
  FItemsArray = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("items", {Value, true});
}

void TExtContainer::SetLayout(TExtContainerLayout Value) {
  FLayout = Value;
  ConfigEnum("layout", LayoutIdentifier(Value));
}

// Object form of the layout key; FLayout keeps whatever enumerator SetLayout stored before.
void TExtContainer::SetLayoutObject(TExtObject* Value) {
  FLayoutObject = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("layout", {Value, false});
}

void TExtContainer::SetLayoutConfig(TExtObject* Value) {
  FLayoutConfig = Value;
  if (Value) Value->DeleteFromGarbage(true);
  ConfigValue("layoutConfig", {Value, false});
}

void TExtContainer::SetMonitorResize(bool Value) {
  FMonitorResize = Value;
  ConfigValue("monitorResize", {Value});
}

void TExtContainer::SetResizeEvent(std::string_view Value) {
  FResizeEvent = Value;
  ConfigValue("resizeEvent", {Value});
}

// Replaces the client's items property by plain assignment, as in O1.items= followed by the list.
// No add or doLayout call is written with it, and FItems stays unchanged.
void TExtContainer::SetItems_(TExtObjectList* Value) {
  FItems_ = Value;
  if (Value) Value->DeleteFromGarbage(true);
  AssignValue("items", {Value, true}, kClassName);
}

void TExtContainer::SetColspan(int Value) {
  FColspan = Value;
  ConfigValue("colspan", {Value});
}

void TExtContainer::SetRowspan(int Value) {
  FRowspan = Value;
  ConfigValue("rowspan", {Value});
}

// Third way to write the layout key. The text goes through FormatValues as given and not through
// EnumToJS, so it must already be the name the client knows, without the ly prefix of the table.
void TExtContainer::SetLayoutString(std::string_view Value) {
  FLayoutString = Value;
  ConfigValue("layout", {Value});
}

// Held as a double, so a fraction such as 0.5 survives, which the int properties like FWidth could
// not keep.
void TExtContainer::SetColumnWidth(double Value) {
  FColumnWidth = Value;
  ConfigValue("columnWidth", {Value});
}

// Writes only the add call: the server-side item lists are not extended, and no doLayout call
// follows by itself. Chain DoLayout when the client has to lay the container out again.
TExtContainer* TExtContainer::Add(const TJSValues& Args) {
  Call(kClassName, "add", Args);
  return this;
}

TExtContainer* TExtContainer::Cascade(const TJSValues& Args) {
  Call(kClassName, "cascade", Args);
  return this;
}

TExtContainer* TExtContainer::DoLayout(const TJSValues& Args) {
  Call(kClassName, "doLayout", Args);
  return this;
}

// Returns this container and not the matches, which exist only in the browser; FindBy, FindById
// and FindByType behave the same way.
TExtContainer* TExtContainer::Find(const TJSValues& Args) {
  Call(kClassName, "find", Args);
  return this;
}

TExtContainer* TExtContainer::FindBy(const TJSValues& Args) {
  Call(kClassName, "findBy", Args);
  return this;
}

TExtContainer* TExtContainer::FindById(const TJSValues& Args) {
  Call(kClassName, "findById", Args);
  return this;
}

TExtContainer* TExtContainer::FindByType(const TJSValues& Args) {
  Call(kClassName, "findByType", Args);
  return this;
}

TExtContainer* TExtContainer::Get(const TJSValues& Args) {
  Call(kClassName, "get", Args);
  return this;
}

TExtContainer* TExtContainer::GetComponent(const TJSValues& Args) {
  Call(kClassName, "getComponent", Args);
  return this;
}

TExtContainer* TExtContainer::GetLayout(const TJSValues& Args) {
  Call(kClassName, "getLayout", Args);
  return this;
}

TExtContainer* TExtContainer::GetLayoutTarget(const TJSValues& Args) {
  Call(kClassName, "getLayoutTarget", Args);
  return this;
}

// Arguments are written in the order given, and Ext's insert expects the index before the
// component.
TExtContainer* TExtContainer::Insert(const TJSValues& Args) {
  Call(kClassName, "insert", Args);
  return this;
}

// Writes the client call only. FItems and the other server-side lists still hold what they held
// before, and the mirror of the removed component is not changed here.
TExtContainer* TExtContainer::Remove(const TJSValues& Args) {
  Call(kClassName, "remove", Args);
  return this;
}

TExtContainer* TExtContainer::RemoveAll(const TJSValues& Args) {
  Call(kClassName, "removeAll", Args);
  return this;
}

}  // namespace zel
