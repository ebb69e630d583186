// The Ext wrappers: typed mirrors of the Ext JS classes the framework's components are built on
// (TExtUtilObservable, TExtAbstractComponent, TExtComponent, TExtContainer).
//
// Each class is mechanical. A property setter stores the value in its field (F + property name)
// and emits one of:
//   - a config entry key:value in the object's constructor (the default; key is the property name
//     with a lower-case first letter). Valid only while the object's declaration is in the answer
//     being built, otherwise the session raises the "Config Option" error;
//   - for Disabled, AutoScroll, Height and Width: the config entry while declared in this answer,
//     else a call of setDisabled / setAutoScroll / setHeight / setWidth;
//   - for Disabled_, Hidden_, InitialConfig, OwnerCt, RefOwner, Rendered and Items_: an assignment
//     statement name.key=value;
//   - for Xtype, DefaultType, Region and Layout: key:"name" (the enumeration name as the client
//     spells it: xtTBButton gives "tbbutton").
// Object-valued properties take the value out of the session's registry first: the object is now
// part of this one's config. A TExtFunction or list value is written as a function text taken from
// its recorded command (when it has one), any other object as its name.
//
// A method emits name.member(arguments); and returns the mirror, so that a getter's statement can
// be used as a value. Arguments: a list is written as its name, a plain TExtFunction as a function
// text, any other mirror as its name (or its pending getter call inside a captured function).
// Four methods share their names with property setters; the typed argument picks the property
// (SetWidth(100) is the property, SetWidth({100, true}) the method call).
//
// Default sub-objects. ApplyDefaults gives every wrapper its sub-objects ("listeners", "ownerCt",
// ...) and lists ("items", ...), but a control uses few of them, and made at once they cost most of
// a session's memory. So each one is held by a TExtDefaultObject / TExtDefaultList field that
// ApplyDefaults arms and that makes the mirror on first use, as ApplyDefaults would have made it
// (kept and freed by the wrapper). A list takes its generated name when armed, so names are the
// same as if every list had been made at once. The field reads like the pointer it stands for
// (container->FItems->Attribute, JSAddTo(..., container->FItems)); assigning a mirror replaces it.
// Likewise the string properties, nearly always left at their defaults, are TExtRareString fields.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "jsmodel/ExtObject.h"
#include "jsmodel/JSValue.h"

namespace zel {

class TExtContainer;

enum TExtAbstractComponentXtype {
  xtBox, xtButton, xtButtonGroup, xtColorPalette, xtComponent, xtContainer, xtCycle, xtDataView,
  xtDatePicker, xtEditor, xtEditorGrid, xtFlash, xtGrid, xtListView, xtPaging, xtPanel, xtProgress,
  xtPropertyGrid, xtSlider, xtSpacer, xtSplitButton, xtStatusBar, xtTabPanel, xtTreePanel, xtViewport,
  xtWindow, xtToolbar, xtTBButton, xtTBFill, xtTBItem, xtTBSeparator, xtTBSpacer, xtTBSplit, xtTBText,
  xtMenu, xtColorMenu, xtDateMenu, xtMenuBaseItem, xtMenuCheckItem, xtMenuItem, xtMenuSeparator,
  xtMenuTextItem, xtForm, xtCheckbox, xtCheckboxGroup, xtCombo, xtDateField, xtDisplayField, xtField,
  xtFieldSet, xtHidden, xtHtmlEditor, xtLabel, xtNumberField, xtRadio, xtRadioGroup, xtTextArea, xtTextField,
  xtTimeField, xtTrigger, xtChart, xtBarChart, xtCartesianChart, xtColumnChart, xtLineChart, xtPieChart
};
enum TExtComponentRegion {
  rgCenter, rgNorth, rgEast, rgSouth, rgWest
};
enum TExtContainerLayout {
  lyAuto, lyAbsolute, lyAccordion, lyAnchor, lyBorder, lyCard, lyColumn, lyFit, lyForm, lyHbox, lyMenu,
  lyTable, lyToolbar, lyVbox
};

// The identifiers of the enumeration values ("xtTBButton"), as EnumToJS reads them.
std::string_view XtypeIdentifier(TExtAbstractComponentXtype Value);
std::string_view RegionIdentifier(TExtComponentRegion Value);
std::string_view LayoutIdentifier(TExtContainerLayout Value);

// The config key of a default sub-object, as a template argument.
template <size_t N>
struct TExtKey {
  char Text[N];
  constexpr TExtKey(const char (&text)[N]) { std::copy_n(text, N, Text); }
  constexpr std::string_view View() const { return {Text, N - 1}; }
};

// The stored value of a string property that a mirror rarely sets: reads as Default until set to
// another value, and costs one pointer until then (a session holds many mirrors, each with some
// thirty such properties, nearly all of them left at their defaults).
template <TExtKey Default = "">
class TExtRareString {
 public:
  TExtRareString() = default;
  TExtRareString(const TExtRareString&) = delete;
  TExtRareString& operator=(const TExtRareString&) = delete;

  TExtRareString& operator=(std::string_view value) {
    if (value == Default.View())
      FValue.reset();
    else if (FValue)
      FValue->assign(value);
    else
      FValue = std::make_unique<std::string>(value);
    return *this;
  }
  const std::string& Get() const { return FValue ? *FValue : DefaultValue(); }
  operator const std::string&() const { return Get(); }
  bool operator==(std::string_view other) const { return std::string_view(Get()) == other; }
  friend std::ostream& operator<<(std::ostream& out, const TExtRareString& value) { return out << value.Get(); }

 private:
  static const std::string& DefaultValue() {
    static const std::string value(Default.View());
    return value;
  }
  std::unique_ptr<std::string> FValue;  // null while the value is Default
};

// The state of a default sub-object or list in one word: null, the owner while armed and not made
// (tagged in the low bit, which a mirror's address never uses), or the mirror once made or assigned.
class TExtDefaultSlot {
 public:
  void Arm(TExtObject* owner) { FWord = owner ? reinterpret_cast<uintptr_t>(owner) | kArmed : 0; }
  void Set(TExtObject* value) { FWord = reinterpret_cast<uintptr_t>(value); }
  // The owner while armed, else nullptr.
  TExtObject* ArmedOwner() const { return FWord & kArmed ? reinterpret_cast<TExtObject*>(FWord & ~kArmed) : nullptr; }
  // The mirror made or assigned, else nullptr.
  TExtObject* Object() const { return FWord & kArmed ? nullptr : reinterpret_cast<TExtObject*>(FWord); }

 private:
  static constexpr uintptr_t kArmed = 1;
  uintptr_t FWord = 0;
};

// A default sub-object reached through the property Key of its owner (CreateInternal): made on
// first use. Null until armed.
template <class T, TExtKey Key>
class TExtDefaultObject {
 public:
  TExtDefaultObject() = default;
  TExtDefaultObject(const TExtDefaultObject&) = delete;
  TExtDefaultObject& operator=(const TExtDefaultObject&) = delete;

  void Arm(TExtObject* owner) { FSlot.Arm(owner); }
  TExtDefaultObject& operator=(T* value) {
    FSlot.Set(value);
    return *this;
  }
  // The mirror, made now when it is armed and not made yet.
  T* Get() const {
    if (TExtObject* owner = FSlot.ArmedOwner()) {
      T* made = new T(owner);  // a value object of the owner: freed with it
      FSlot.Set(made);
      made->CreateInternal(owner, Key.View());
      return made;
    }
    return static_cast<T*>(FSlot.Object());
  }
  // Whether the mirror exists (without making it).
  bool Made() const { return FSlot.Object() != nullptr; }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  operator TJSValue() const { return TJSValue(Get()); }

 private:
  mutable TExtDefaultSlot FSlot;
};

// A default list under the config key Key of its owner: its name is taken when armed, the list is
// made on first use. Null until armed.
template <TExtKey Key>
class TExtDefaultList {
 public:
  TExtDefaultList() = default;
  TExtDefaultList(const TExtDefaultList&) = delete;
  TExtDefaultList& operator=(const TExtDefaultList&) = delete;

  // Takes the session's next generated name for the list.
  void Arm(TExtObject* owner) {
    FSlot.Arm(owner);
    FSequence = Session().Sequence++;
  }
  TExtDefaultList& operator=(TExtObjectList* value) {
    FSlot.Set(value);
    return *this;
  }
  TExtObjectList* Get() const {
    if (TExtObject* owner = FSlot.ArmedOwner()) {
      auto* made = new TExtObjectList(owner);  // a value object of the owner: freed with it
      FSlot.Set(made);
      made->CreateNamed(owner, Key.View(), TExtThread::NameOf(FSequence));
      return made;
    }
    return static_cast<TExtObjectList*>(FSlot.Object());
  }
  bool Made() const { return FSlot.Object() != nullptr; }
  operator TExtObjectList*() const { return Get(); }
  TExtObjectList* operator->() const { return Get(); }
  operator TJSValue() const { return TJSValue(Get()); }

 private:
  mutable TExtDefaultSlot FSlot;
  uint32_t FSequence = 0;  // the name taken when armed
};

// The root of the Ext wrappers: an object that fires events; its "listeners" config is a sub-object.
class TExtUtilObservable : public TExtFunction {
 public:
  using TExtFunction::TExtFunction;
  static constexpr std::string_view kClassName = "TExtUtilObservable";
  std::string_view ClassName() const override { return kClassName; }
  bool IsOwnClassName(std::string_view name) const override;
  std::string JSClassName() const override { return "Ext.util.Observable"; }
  // Declares the object, then sets up its defaults and sub-objects.
  void Create() override;
  void ApplyDefaults() override;

  // Properties (emission forms: see the top of this file)
  void SetListeners(TExtObject* Value);

  // Methods: name.member(arguments); each returns this mirror
  TExtUtilObservable* ObservableCapture(const TJSValues& Args = {});
  TExtUtilObservable* ObservableObserveClass(const TJSValues& Args = {});
  TExtUtilObservable* ObservableReleaseCapture(const TJSValues& Args = {});
  TExtUtilObservable* AddEvents(const TJSValues& Args = {});
  TExtUtilObservable* AddListener(const TJSValues& Args = {});
  TExtUtilObservable* EnableBubble(const TJSValues& Args = {});
  TExtUtilObservable* FireEvent(const TJSValues& Args = {});
  TExtUtilObservable* HasListener(const TJSValues& Args = {});
  TExtUtilObservable* On(const TJSValues& Args = {});
  TExtUtilObservable* PurgeListeners(const TJSValues& Args = {});
  TExtUtilObservable* RelayEvents(const TJSValues& Args = {});
  TExtUtilObservable* RemoveListener(const TJSValues& Args = {});
  TExtUtilObservable* ResumeEvents(const TJSValues& Args = {});
  TExtUtilObservable* SuspendEvents(const TJSValues& Args = {});
  TExtUtilObservable* Un(const TJSValues& Args = {});

  TExtDefaultObject<TExtObject, "listeners"> FListeners;

 protected:
  // key:value in the constructor's config.
  void ConfigValue(std::string_view Key, const TJSValues& Value);
  // key:"identifier as the client spells it".
  void ConfigEnum(std::string_view Key, std::string_view Identifier);
  // name.key=value;
  void AssignValue(std::string_view Key, const TJSValues& Value, std::string_view ClassName);
  // name.member(arguments); passed on with the declaring class's name.
  void Call(std::string_view ClassName, std::string_view Member, const TJSValues& Args);
};

// The common config of every Ext component; destroyed on the client with destroy().
class TExtAbstractComponent : public TExtUtilObservable {
 public:
  using TExtUtilObservable::TExtUtilObservable;
  static constexpr std::string_view kClassName = "TExtAbstractComponent";
  std::string_view ClassName() const override { return kClassName; }
  bool IsOwnClassName(std::string_view name) const override;
  std::string JSClassName() const override { return "Ext.AbstractComponent"; }
  void ApplyDefaults() override;
  // Emits name.destroy();
  void DestroyJS() override;

  // Properties (emission forms: see the top of this file)
  void SetAllowDomMove(bool Value);
  void SetApplyTo(std::string_view Value);
  void SetAutoEl(std::string_view Value);
  void SetAutoShow(bool Value);
  void SetBubbleEvents(TExtObjectList* Value);
  void SetClearCls(std::string_view Value);
  void SetCls(std::string_view Value);
  void SetContentEl(std::string_view Value);
  void SetCtCls(std::string_view Value);
  void SetData(TExtObject* Value);
  void SetDisabled(bool Value);
  void SetDisabledClass(std::string_view Value);
  void SetFieldLabel(std::string_view Value);
  void SetHidden(bool Value);
  void SetHideLabel(bool Value);
  void SetHideMode(std::string_view Value);
  void SetHideParent(bool Value);
  void SetHtml(std::string_view Value);
  void SetHtmlObject(TExtObject* Value);
  void SetId(std::string_view Value);
  void SetItemCls(std::string_view Value);
  void SetItemId(std::string_view Value);
  void SetLabelSeparator(std::string_view Value);
  void SetLabelStyle(std::string_view Value);
  void SetOverCls(std::string_view Value);
  void SetPlugins(TExtObject* Value);
  void SetPluginsArray(TExtObjectList* Value);
  void SetPtype(std::string_view Value);
  void SetRef(std::string_view Value);
  void SetRenderTo(std::string_view Value);
  void SetStateEvents(TExtObjectList* Value);
  void SetStateId(std::string_view Value);
  void SetStateful(bool Value);
  void SetStyle(std::string_view Value);
  void SetTpl(std::string_view Value);
  void SetTplWriteMode(std::string_view Value);
  void SetXtype(TExtAbstractComponentXtype Value);
  void SetDisabled_(bool Value);
  void SetEl(TExtObject* Value);
  void SetHidden_(bool Value);
  void SetInitialConfig(TExtObject* Value);
  void SetOwnerCt(TExtContainer* Value);
  void SetRefOwner(TExtContainer* Value);
  void SetRendered(bool Value);
  void SetSplit(bool Value);
  void SetCollapseMode(std::string_view Value);
  void SetMinWidth(int Value);
  void SetMaxWidth(int Value);
  void SetMinSize(int Value);
  void SetMaxSize(int Value);
  void SetCmargins(std::string_view Value);
  void SetClosable(bool Value);
  void SetAnchor(std::string_view Value);
  void SetStyleExtObject(TExtObject* Value);

  // Methods: name.member(arguments); each returns this mirror
  TExtAbstractComponent* ApplyToMarkup(const TJSValues& Args = {});
  TExtAbstractComponent* Bubble(const TJSValues& Args = {});
  TExtAbstractComponent* CloneConfig(const TJSValues& Args = {});
  TExtAbstractComponent* Disable(const TJSValues& Args = {});
  TExtAbstractComponent* Enable(const TJSValues& Args = {});
  TExtAbstractComponent* FindParentBy(const TJSValues& Args = {});
  TExtAbstractComponent* FindParentByType(const TJSValues& Args = {});
  TExtAbstractComponent* Focus(const TJSValues& Args = {});
  TExtAbstractComponent* GetBubbleTarget(const TJSValues& Args = {});
  TExtAbstractComponent* GetEl(const TJSValues& Args = {});
  TExtAbstractComponent* GetId(const TJSValues& Args = {});
  TExtAbstractComponent* GetItemId(const TJSValues& Args = {});
  TExtAbstractComponent* GetXType(const TJSValues& Args = {});
  TExtAbstractComponent* GetXTypes(const TJSValues& Args = {});
  TExtAbstractComponent* Hide(const TJSValues& Args = {});
  TExtAbstractComponent* IsVisible(const TJSValues& Args = {});
  TExtAbstractComponent* IsXType(const TJSValues& Args = {});
  TExtAbstractComponent* Mon(const TJSValues& Args = {});
  TExtAbstractComponent* Mun(const TJSValues& Args = {});
  TExtAbstractComponent* NextSibling(const TJSValues& Args = {});
  TExtAbstractComponent* PreviousSibling(const TJSValues& Args = {});
  TExtAbstractComponent* RemoveClass(const TJSValues& Args = {});
  TExtAbstractComponent* Render(const TJSValues& Args = {});
  TExtAbstractComponent* SetDisabled(const TJSValues& Args = {});
  TExtAbstractComponent* SetVisible(const TJSValues& Args = {});
  TExtAbstractComponent* Show(const TJSValues& Args = {});
  TExtAbstractComponent* Update(const TJSValues& Args = {});

  TExtRareString<> FApplyTo;
  TExtRareString<> FAutoEl;
  TExtDefaultList<"bubbleEvents"> FBubbleEvents;
  TExtRareString<"x-form-clear-left"> FClearCls;
  TExtRareString<> FCls;
  TExtRareString<> FContentEl;
  TExtRareString<> FCtCls;
  TExtObject* FData = nullptr;
  TExtRareString<"x-item-disabled"> FDisabledClass;
  TExtRareString<> FFieldLabel;
  TExtRareString<> FHideMode;
  TExtRareString<> FHtml;
  TExtDefaultObject<TExtObject, "html"> FHtmlObject;
  TExtRareString<> FId;
  TExtRareString<> FItemCls;
  TExtRareString<> FItemId;
  TExtRareString<":"> FLabelSeparator;
  TExtRareString<> FLabelStyle;
  TExtRareString<> FOverCls;
  TExtDefaultObject<TExtObject, "plugins"> FPlugins;
  TExtDefaultList<"plugins"> FPluginsArray;
  TExtRareString<> FPtype;
  TExtRareString<> FRef;
  TExtRareString<> FRenderTo;
  TExtDefaultList<"stateEvents"> FStateEvents;
  TExtRareString<> FStateId;
  TExtRareString<> FStyle;
  TExtRareString<> FTpl;
  TExtRareString<> FTplWriteMode;
  TExtObject* FEl = nullptr;
  TExtDefaultObject<TExtObject, "initialConfig"> FInitialConfig;
  TExtDefaultObject<TExtContainer, "ownerCt"> FOwnerCt;
  TExtDefaultObject<TExtContainer, "refOwner"> FRefOwner;
  TExtRareString<> FCollapseMode;
  TExtRareString<> FCmargins;
  TExtRareString<> FAnchor;
  TExtDefaultObject<TExtObject, "style"> FStyleExtObject;
  // Flags and numbers last, where they pack together.
  TExtAbstractComponentXtype FXtype = xtBox;
  int FMinWidth = 0;
  int FMaxWidth = 0;
  int FMinSize = 0;
  int FMaxSize = 0;
  bool FAllowDomMove = true;
  bool FAutoShow = false;
  bool FDisabled = false;
  bool FHidden = false;
  bool FHideLabel = false;
  bool FHideParent = false;
  bool FStateful = false;
  bool FDisabled_ = false;
  bool FHidden_ = false;
  bool FRendered = false;
  bool FSplit = false;
  bool FClosable = false;
};

// A component with a box: size, position, region and flex. The framework's controls are created
// as TExtComponent mirrors with an explicit Ext class name.
class TExtComponent : public TExtAbstractComponent {
 public:
  using TExtAbstractComponent::TExtAbstractComponent;
  static constexpr std::string_view kClassName = "TExtComponent";
  std::string_view ClassName() const override { return kClassName; }
  bool IsOwnClassName(std::string_view name) const override;
  std::string JSClassName() const override { return "Ext.Component"; }
  void ApplyDefaults() override;

  // Properties (emission forms: see the top of this file)
  void SetAutoHeight(bool Value);
  void SetAutoScroll(bool Value);
  void SetAutoWidth(bool Value);
  void SetBoxMaxHeight(int Value);
  void SetBoxMaxWidth(int Value);
  void SetBoxMinHeight(int Value);
  void SetBoxMinWidth(int Value);
  void SetFlex(int Value);
  void SetHeight(int Value);
  void SetMargins(std::string_view Value);
  void SetPageX(int Value);
  void SetPageY(int Value);
  void SetRegion(TExtComponentRegion Value);
  void SetTabTip(std::string_view Value);
  void SetWidth(int Value);
  void SetX(int Value);
  void SetY(int Value);

  // Methods: name.member(arguments); each returns this mirror
  TExtComponent* GetBox(const TJSValues& Args = {});
  TExtComponent* GetHeight(const TJSValues& Args = {});
  TExtComponent* GetOuterSize(const TJSValues& Args = {});
  TExtComponent* GetPosition(const TJSValues& Args = {});
  TExtComponent* GetResizeEl(const TJSValues& Args = {});
  TExtComponent* GetSize(const TJSValues& Args = {});
  TExtComponent* GetWidth(const TJSValues& Args = {});
  TExtComponent* SetAutoScroll(const TJSValues& Args = {});
  TExtComponent* SetHeight(const TJSValues& Args = {});
  TExtComponent* SetPagePosition(const TJSValues& Args = {});
  TExtComponent* SetPosition(const TJSValues& Args = {});
  TExtComponent* SetSize(const TJSValues& Args = {});
  TExtComponent* SetWidth(const TJSValues& Args = {});
  TExtComponent* SyncSize(const TJSValues& Args = {});
  TExtComponent* UpdateBox(const TJSValues& Args = {});

  bool FAutoHeight = false;
  bool FAutoScroll = false;
  bool FAutoWidth = false;
  int FBoxMaxHeight = 0;
  int FBoxMaxWidth = 0;
  int FBoxMinHeight = 0;
  int FBoxMinWidth = 0;
  int FFlex = 0;
  int FHeight = 0;
  TExtRareString<> FMargins;
  int FPageX = 0;
  int FPageY = 0;
  TExtComponentRegion FRegion = rgCenter;
  TExtRareString<> FTabTip;
  int FWidth = 0;
  int FX = 0;
  int FY = 0;
};

// A component that holds items and lays them out.
class TExtContainer : public TExtComponent {
 public:
  using TExtComponent::TExtComponent;
  static constexpr std::string_view kClassName = "TExtContainer";
  std::string_view ClassName() const override { return kClassName; }
  bool IsOwnClassName(std::string_view name) const override;
  std::string JSClassName() const override { return "Ext.container.Container"; }
  void ApplyDefaults() override;

  // Properties (emission forms: see the top of this file)
  void SetActiveItem(std::string_view Value);
  void SetActiveItemNumber(int Value);
  void SetAutoDestroy(bool Value);
  void SetBubbleEvents(TExtObjectList* Value);
  void SetBufferResize(bool Value);
  void SetBufferResizeNumber(int Value);
  void SetDefaultType(TExtAbstractComponentXtype Value);
  void SetDefaults(TExtObject* Value);
  void SetDefaultsFunction(TExtFunction* Value);
  void SetForceLayout(bool Value);
  void SetHideBorders(bool Value);
  void SetItems(TExtObjectList* Value);
  void SetItemsArray(TExtObjectList* Value);
  void SetLayout(TExtContainerLayout Value);
  void SetLayoutObject(TExtObject* Value);
  void SetLayoutConfig(TExtObject* Value);
  void SetMonitorResize(bool Value);
  void SetResizeEvent(std::string_view Value);
  void SetItems_(TExtObjectList* Value);
  void SetColspan(int Value);
  void SetRowspan(int Value);
  void SetLayoutString(std::string_view Value);
  void SetColumnWidth(double Value);

  // Methods: name.member(arguments); each returns this mirror
  TExtContainer* Add(const TJSValues& Args = {});
  TExtContainer* Cascade(const TJSValues& Args = {});
  TExtContainer* DoLayout(const TJSValues& Args = {});
  TExtContainer* Find(const TJSValues& Args = {});
  TExtContainer* FindBy(const TJSValues& Args = {});
  TExtContainer* FindById(const TJSValues& Args = {});
  TExtContainer* FindByType(const TJSValues& Args = {});
  TExtContainer* Get(const TJSValues& Args = {});
  TExtContainer* GetComponent(const TJSValues& Args = {});
  TExtContainer* GetLayout(const TJSValues& Args = {});
  TExtContainer* GetLayoutTarget(const TJSValues& Args = {});
  TExtContainer* Insert(const TJSValues& Args = {});
  TExtContainer* Remove(const TJSValues& Args = {});
  TExtContainer* RemoveAll(const TJSValues& Args = {});

  TExtRareString<> FActiveItem;
  int FActiveItemNumber = 0;
  bool FAutoDestroy = true;
  TExtDefaultList<"bubbleEvents"> FBubbleEvents;
  bool FBufferResize = false;
  int FBufferResizeNumber = 0;
  TExtAbstractComponentXtype FDefaultType = xtBox;
  TExtDefaultObject<TExtObject, "defaults"> FDefaults;
  TExtFunction* FDefaultsFunction = nullptr;
  bool FForceLayout = false;
  bool FHideBorders = false;
  TExtDefaultList<"items"> FItems;
  TExtDefaultList<"items"> FItemsArray;
  TExtContainerLayout FLayout = lyAuto;
  TExtDefaultObject<TExtObject, "layout"> FLayoutObject;
  TExtDefaultObject<TExtObject, "layoutConfig"> FLayoutConfig;
  bool FMonitorResize = false;
  TExtRareString<> FResizeEvent;
  TExtDefaultList<"items"> FItems_;
  int FColspan = 0;
  int FRowspan = 0;
  TExtRareString<> FLayoutString;
  double FColumnWidth = 0;
};

}  // namespace zel
