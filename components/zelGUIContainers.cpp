/*
 * Renders containers and their children to an Ext client, and decides who places the children. In
 * server mode the server aligns them itself; in client mode their alignment and layout settings
 * become Ext configuration plus flags that keep the server from sending the bounds the layout
 * controls. Each render phase is an override that does the control's own work and runs the same
 * phase on the components the container renders, through one fault-tolerant loop. Alignment stays
 * disabled from construction until the first configuration, which enables it once the children are
 * created. Attaching and detaching move the client objects to match and keep hidden, detached ones
 * ready to be shown again.
 */
#include "components/zelGUIContainers.h"

#include <exception>

#include "components/zelGUIOwnerForm.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/ZelJSText.h"
#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "session/zelGUISession.h"

namespace zel {

namespace {

// "%50" is kept as "50%".
std::string PercentLast(const std::string& value) {
  std::string v = Trim(value);
  // The size test lets a lone "%" through unchanged. " %50 " is trimmed to "%50" and becomes
  // "50%", while "50%" and "120" are only trimmed.
  if (v.size() > 1 && v[0] == '%') v = v.substr(1) + "%";
  return v;
}

bool IsDockAlign(TAlign a) { return a == alTop || a == alBottom || a == alLeft || a == alRight; }

const char* DockName(TAlign a) {
  // Callers check IsDockAlign first, so the default branch stands for alRight; another alignment
  // passed here would also be named "right".
  switch (a) {
    case alTop: return "top";
    case alBottom: return "bottom";
    case alLeft: return "left";
    default: return "right";
  }
}

// A component's render phase failed: the session reports it for that component and the loop
// goes on. Without a full session (tests of the JS model) the error is dropped.
void ReportRenderError(const char* phase, TComponent* component, const std::exception& e) {
  // CurrentSession may be null or a plainer session type; the cast gives null in both cases.
  auto* session = dynamic_cast<TZelGUISession*>(CurrentSession());
  if (!session) return;
  const std::string who = component ? component->Name() + " : " + component->ClassName() : std::string();
  const std::string text = std::string(phase) + " [" + who + "]: " + e.what();
  session->OnError(e, text);
}

}  // namespace

// ======================================================================== TZelCustomLayoutAttribs

void TZelCustomLayoutAttribs::SetWidth(const std::string& v) { FWidth = PercentLast(v); }
void TZelCustomLayoutAttribs::SetHeight(const std::string& v) { FHeight = PercentLast(v); }

void TZelCustomLayoutAttribs::SetMargin(const std::string& v) {
  const std::string value = LowerCase(Trim(v));
  // The comparison comes after normalising, so setting " 5 " over "5" does not fire the callback.
  // The new value is stored before the call, so the handler can read it back from Margin.
  if (value == FMargin) return;
  FMargin = value;
  if (OnMarginChange) OnMarginChange();
}

void TZelCustomLayoutAttribs::SetRegion(const std::string& v) { FRegion = LowerCase(Trim(v)); }

const TClassInfo& TZelCustomLayoutAttribs::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelCustomLayoutAttribs>("TZelCustomLayoutAttribs", TPersistent::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TZelLayoutAttribs::StaticClassInfo() {
  using T = TZelLayoutAttribs;
  // Only these four attributes are published for a container's own layout. AnchorWidth and
  // AnchorHeight, which ConfigureContainerLayout also reads, are set from code through their
  // setters.
  static const TClassInfo info = TClassBuilder<T>("TZelLayoutAttribs", TZelCustomLayoutAttribs::StaticClassInfo())
                                     .String("Align", &T::Align, &T::SetAlign, "")
                                     .String("Pack", &T::Pack, &T::SetPack, "")
                                     .String("Padding", &T::Padding, &T::SetPadding, "")
                                     .Integer("Columns", &T::Columns, &T::SetColumns, 0)
                                     .Build();
  return info;
}

const TClassInfo& TzelLayotConfig::StaticClassInfo() {
  using T = TzelLayotConfig;
  // The defaults given here match the member initialisers in TZelCustomLayoutAttribs, such as true
  // for IgnorePosition and DockWhenAligned. Change both together, or a fresh object no longer
  // agrees with its published defaults.
  static const TClassInfo info = TClassBuilder<T>("TzelLayotConfig", TZelCustomLayoutAttribs::StaticClassInfo())
                                     .Integer("Flex", &T::Flex, &T::SetFlex, 0)
                                     .String("Padding", &T::Padding, &T::SetPadding, "")
                                     .String("BodyPadding", &T::BodyPadding, &T::SetBodyPadding, "")
                                     .Bool("IgnorePosition", &T::IgnorePosition, &T::SetIgnorePosition, true)
                                     .String("Anchor", &T::Anchor, &T::SetAnchor, "")
                                     .String("Height", &T::Height, &T::SetHeight, "")
                                     .String("Width", &T::Width, &T::SetWidth, "")
                                     .Bool("Split", &T::Split, &T::SetSplit, false)
                                     .String("Region", &T::Region, &T::SetRegion, "")
                                     .String("Margin", &T::Margin, &T::SetMargin, "")
                                     .Integer("RowSpan", &T::RowSpan, &T::SetRowSpan, 0)
                                     .Double("ColumnWidth", &T::ColumnWidth, &T::SetColumnWidth, 0.0)
                                     .Integer("ColSpan", &T::ColSpan, &T::SetColSpan, 0)
                                     .Bool("DockWhenAligned", &T::DockWhenAligned, &T::SetDockWhenAligned, true)
                                     .Build();
  return info;
}

// ============================================================== child layout (TZelControl's part)

// The place of this control in its parent's client layout: suppression flags and config entries.
void TZelControl::ConfigureLayout() {
  // Applies only under a parent in client mode that names a layout; otherwise the server's own
  // bounds stand. The parent's mode is the effective one, so it may be inherited from further up.
  TZelContainer* parent = ParentContainer();
  TExtComponent* main = JSComponent();
  if (!IsWeb() || !parent || !main || parent->EffectiveAlignment() != zelAlignmentClient) return;
  const std::string layout = Trim(parent->Layout());
  if (layout.empty()) return;
  const TzelLayotConfig& lc = LayoutConfigValues();
  const TAlign align = Align();
  // In an absolute layout the child's own coordinates are its place, so they are kept there even
  // when IgnorePosition is on.
  if (layout != "absolute" && lc.IgnorePosition()) FIgnorePosition = true;
  // Config entries belong to the object's creation, so they are written only while it is being
  // declared in the current response.
  if (lc.ColumnWidth() > 0 && main->IsDeclaredInResponse()) JSConfig("columnWidth", {lc.ColumnWidth()});
  if (lc.DockWhenAligned() && IsDockAlign(align)) {
    if (main->IsDeclaredInResponse()) JSConfig("dock", {DockName(align)});
    TExtContainer* inner = parent->InnerContainer();
    // In a border layout a named region takes precedence over docking, and the child stays an
    // ordinary item. Ext's plain container class has no docked items, so the calls below are
    // limited to inner containers of other classes, such as panels.
    if ((layout != "border" || lc.Region().empty()) && inner &&
        !ContainsText(inner->EffectiveClassName(), "container.Container")) {
      // AttachChild has already added the child as an ordinary item. It is taken out first, with
      // false so that Ext does not destroy it, and then added again as a docked item.
      JSCall("remove", {main, false}, inner);
      // A docked bar is stretched along its edge by the client, so only its thickness still comes
      // from the server: the height for top and bottom, the width for left and right.
      if (align == alTop || align == alBottom)
        FIgnoreWidth = true;
      else
        FIgnoreHeight = true;
      JSCall("addDocked", {main}, inner);
    }
  }
  if (layout == "fit") {
    // Fit makes the item fill the container, so none of its bounds are sent. A child with a dock
    // alignment is exempt, because its thickness must still reach the client.
    if (!IsDockAlign(align)) FIgnoreWidth = FIgnoreHeight = FIgnorePosition = true;
  } else if (layout == "anchor") {
    const std::string anchor = Trim(lc.Anchor());
    if (!anchor.empty()) {
      FIgnoreWidth = true;
      // An anchor holds a width part and optionally a height part separated by a space. "100%"
      // suppresses only the width, while "100% 50%" suppresses both; trimming first keeps a stray
      // outer space from counting as a separator.
      if (anchor.find(' ') != std::string::npos) FIgnoreHeight = true;
    }
  } else if (layout == "border") {
    // SetRegion has already trimmed and lower-cased the value, so plain comparison is enough.
    // North and south keep their own height, west and east their own width, and center takes
    // whatever is left.
    const std::string& region = lc.Region();
    if (region == "center") FIgnoreWidth = FIgnoreHeight = true;
    if (region == "north" || region == "south") FIgnoreWidth = true;
    if (region == "west" || region == "east") FIgnoreHeight = true;
  }
}

// ================================================================================== TZelContainer

TZelContainer::TZelContainer(TComponent* owner, std::string_view extClass, TMirrorFactory newMirror)
    : TZelControl(owner, extClass, newMirror ? newMirror : [] { return static_cast<TExtComponent*>(new TExtContainer()); }) {
  SetAcceptsControls(true);
  // Until its first render a web container aligns nothing: every child's arrival would realign all
  // the others, and the first render aligns them once.
  if (IsWeb()) DisableAlign();
}

TZelLayoutAttribs& TZelContainer::LayoutAttribs() {
  // Reading through this accessor creates the object. ConfigureContainerLayout tests
  // FLayoutAttribs directly instead, so rendering a container without attributes allocates
  // nothing.
  if (!FLayoutAttribs) FLayoutAttribs = std::make_unique<TZelLayoutAttribs>();
  return *FLayoutAttribs;
}

TZelContainer::~TZelContainer() {
  // Children that stay (owned elsewhere) leave with the client container: nothing is sent for them.
  for (size_t i = 0; i < ControlCount(); ++i)
    if (IZelCoreNotify* notify = Controls(i)->CoreNotify())
      if (TZelControl* child = notify->AsControl()) child->FParentDestroying = true;
}

const TClassInfo& TZelContainer::StaticClassInfo() {
  using T = TZelContainer;
  // Layout has no fixed default because DefaultLayout is virtual. The StoredWhen test compares
  // against the instance's own default, so a panel left at "absolute" is not stored.
  static const TClassInfo info =
      TClassBuilder<T>("TZelContainer", TZelControl::StaticClassInfo())
          .String("Layout", &T::Layout, &T::SetLayout, std::nullopt)
          .StoredWhen([](const T& c) { return c.Layout() != c.DefaultLayout(); })
          .Object("LayoutAttribs", &T::LayoutAttribs)
          .Enum("AlignmentControl", &T::AlignmentControl, &T::SetAlignmentControl, zelAlignmentServer,
                {"zelAlignmentServer", "zelAlignmentClient"})
          .Bool("ParentAlignmentControl", &T::ParentAlignmentControl, &T::SetParentAlignmentControl, true)
          .Bool("AutoScroll", &T::AutoScroll, &T::SetAutoScroll, false)
          .Build();
  return info;
}

void TZelContainer::SetLayout(const std::string& value) { FLayout = LowerCase(Trim(value)); }

TZelAlignmentControl TZelContainer::EffectiveAlignment() const {
  // Recursion climbs until it meets a container with its own mode or one without a parent
  // container. Changing the mode of a top container therefore switches every descendant that still
  // inherits.
  if (FParentAlignmentControl)
    if (const TZelContainer* parent = ParentContainer()) return parent->EffectiveAlignment();
  return FAlignmentControl;
}

void TZelContainer::SetAlignmentControl(TZelAlignmentControl value) {
  // The test must run before the assignment, since the effective mode can be the own value. Under
  // a client-mode parent, setting server stops the inheritance, while setting client stores the
  // value and keeps following the parent.
  if (value != EffectiveAlignment()) FParentAlignmentControl = false;
  FAlignmentControl = value;
}

void TZelContainer::SetAutoScroll(bool value) {
  if (value == FAutoScroll) return;
  FAutoScroll = value;
  TExtContainer* inner = InnerContainer();
  // Before the first render the value is only stored, and ConfigureControl writes it as
  // configuration.
  if (IsWeb() && Rendered() && inner) JSCall("setAutoScroll", {value}, inner);
}

// Null when the main object is not a TExtContainer, which a custom mirror factory can cause;
// callers test for it.
TExtContainer* TZelContainer::InnerContainer() const { return dynamic_cast<TExtContainer*>(JSComponent()); }

void TZelContainer::RealignOwnChildren() {
  if (ControlCount() == 0 || EffectiveAlignment() != zelAlignmentServer) return;
  Realign();
}

void TZelContainer::FlushAlign() {
  // Enabling and disabling again leaves the disable count as it was, so the constructor's
  // DisableAlign is still open for ConfigureControl to close.
  if (IsWeb() && Configuring() && AlignDisabled()) {
    EnableAlign();  // realigns when a realign was asked for meanwhile
    DisableAlign();
  } else {
    Realign();
  }
}

void TZelContainer::Resized() {
  if (EffectiveAlignment() == zelAlignmentServer) TZelControl::Resized();
}

// ------------------------------------------------------------------------------------- children

void TZelContainer::AttachChild(TZelControl& child) {
  if (!IsWeb() || !child.IsWeb()) return;
  TExtContainer* inner = InnerContainer();
  TExtComponent* object = child.JSComponent();
  // The client add comes first, so that any realignment below works with a child that already
  // belongs to the inner container.
  if (inner && object) inner->Add({object});
  if (Configuring() && child.Align() != alNone && child.Align() != alCustom) FlushAlign();
  // Undoes the hide sent by DetachChild. The flag is cleared only when the child is visible, so a
  // child made invisible meanwhile stays hidden on the client.
  if (child.Visible() && child.FHideByDetach && object) {
    child.FHideByDetach = false;
    child.JSCall("show", std::string_view());
  }
  if (Rendered()) {
    RealignOwnChildren();
    FTabOrderDirty = true;
    if (IZelOwnerForm* form = OwnerForm()) form->TabOrderChanged();
  }
}

void TZelContainer::DetachChild(TZelControl& child, bool hasNewParent) {
  if (!IsWeb() || !child.IsWeb()) return;
  TExtContainer* inner = InnerContainer();
  TExtComponent* object = child.JSComponent();
  // Only a live child left without a parent is removed and hidden here. With a new parent, that
  // container's AttachChild adds the object; when either side is being destroyed, there is nothing
  // to keep. Passing false keeps the client object alive for a later attach.
  if (!child.Destroying() && !hasNewParent && inner && object && !Destroying()) {
    JSCall("remove", {object, false}, inner);
    child.JSCall("hide", std::string_view());
    child.FHideByDetach = true;
  }
  if (Rendered()) {
    FTabOrderDirty = true;
    if (IZelOwnerForm* form = OwnerForm()) form->TabOrderChanged();
  }
}

void TZelContainer::Notification(TComponent* component, TOperation operation) {
  TZelControl::Notification(component, operation);
  // Any rendered component's removal asks the session for another render pass, since loops already
  // under way may have worked with the old set.
  if (operation == opRemove && IsWeb() && component && component->CoreNotify())
    if (TExtThread* session = CurrentSession()) session->FReRenderRequest = true;
}

// ---------------------------------------------------------------------------------- render loops

void TZelContainer::ForEachRendered(const char* phase, const std::function<void(IZelCoreNotify&)>& call) {
  // By index over the owner's list: a phase may create components (appended, so visited too) or
  // free some. The index advances past a component only while it still holds it.
  const TComponent* source = FFrameOwner ? FFrameOwner : this;
  // Null for a container that is not a form, in which case every JS form in the list is skipped.
  // The container itself must be skipped too: its frame owner's list may include it, and calling
  // the phase on it would recurse.
  const IZelOwnerForm* self = AsOwnerForm();
  size_t i = 0;
  while (i < source->ComponentCount()) {
    TComponent* c = source->Components(i);
    IZelCoreNotify* notify = c == this ? nullptr : c->CoreNotify();
    IZelOwnerForm* form = notify ? notify->AsOwnerForm() : nullptr;
    if (notify && !(form && form != self && form->IsJSForm())) {
      try {
        call(*notify);
      } catch (const std::exception& e) {
        ReportRenderError(phase, c, e);
      }
    }
    // The pointer is only compared here, as the component may be gone. With A, B, C and B freed at
    // index 1, C moves to index 1, the index stays, and C is visited next.
    if (i < source->ComponentCount() && source->Components(i) == c) ++i;
  }
}

void TZelContainer::NoteComponentCount(size_t before) const {
  const TComponent* source = FFrameOwner ? FFrameOwner : this;
  if (source->ComponentCount() != before)
    if (TExtThread* session = CurrentSession()) session->FReRenderRequest = true;
}

void TZelContainer::SnapshotBounds() {
  TZelControl::SnapshotBounds();
  ForEachRendered("SnapshotBounds", [](IZelCoreNotify& c) { c.SnapshotBounds(); });
}

void TZelContainer::PrepareLayout() {
  TZelControl::PrepareLayout();
  // Counted after the container's own preparation, so only components added or freed by the
  // children's phase trigger the re-render request.
  const size_t before = (FFrameOwner ? FFrameOwner : this)->ComponentCount();
  ForEachRendered("PrepareLayout", [](IZelCoreNotify& c) {
    c.PrepareLayout();
    c.RenderItems();
  });
  NoteComponentCount(before);
}

void TZelContainer::ConfigureControl() {
  if (!FBeforeRenderDone) {
    // The flag is set before the call, so a handler that throws or leads back here does not run a
    // second time.
    FBeforeRenderDone = true;
    if (OnBeforeRender) OnBeforeRender();
  }
  // The children are created before the container's own configuration and alignment, so the
  // realignment below sees the whole set at once.
  ForEachRendered("RenderCreate", [](IZelCoreNotify& c) { c.RenderCreate(true); });
  TZelControl::ConfigureControl();
  TExtContainer* inner = InnerContainer();
  if (FAutoScroll && inner && inner->IsDeclaredInResponse()) JSConfig("autoScroll", {true}, inner);
  // Closes the DisableAlign of the constructor. It has to precede RealignOwnChildren, whose
  // Realign would otherwise still be held back.
  if (IsWeb()) EnableAlign();
  RealignOwnChildren();
  FTabOrderDirty = false;
  ConfigureContainerLayout();
}

void TZelContainer::UpdatePending() {
  TZelControl::UpdatePending();
  const size_t before = (FFrameOwner ? FFrameOwner : this)->ComponentCount();
  ForEachRendered("RenderCreate", [](IZelCoreNotify& c) { c.RenderCreate(false); });
  NoteComponentCount(before);
}

void TZelContainer::RenderLoaded(bool repeat) {
  const bool first = LayoutPending() || Configuring() || !repeat;
  // From this phase on the children go first and the container follows, the reverse of
  // SnapshotBounds and PrepareLayout.
  ForEachRendered("RenderLoaded", [first](IZelCoreNotify& c) { c.RenderLoaded(first); });
  TZelControl::RenderLoaded(repeat);
}

void TZelContainer::RenderBounds(bool repeat) {
  ForEachRendered("RenderBounds", [repeat](IZelCoreNotify& c) { c.RenderBounds(repeat); });
  TZelControl::RenderBounds(repeat);
}

void TZelContainer::RenderFinish() {
  ForEachRendered("RenderFinish", [](IZelCoreNotify& c) { c.RenderFinish(); });
  TZelControl::RenderFinish();
}

// The container's own layout at its first render.
void TZelContainer::ConfigureContainerLayout() {
  TExtContainer* inner = InnerContainer();
  if (!inner || !inner->IsDeclaredInResponse()) return;
  // Server mode sends the class's default layout and ignores Layout, because the children arrive
  // with bounds the server has computed.
  if (EffectiveAlignment() == zelAlignmentServer) {
    const std::string layout = DefaultLayout();
    if (!layout.empty()) JSConfig("layout", {layout}, inner);
    return;
  }
  std::string layout = Trim(FLayout);
  if (layout.empty()) return;
  static const TZelLayoutAttribs defaults;  // never changed: what a container without its own reads
  const TZelLayoutAttribs& a = FLayoutAttribs ? *FLayoutAttribs : defaults;
  if (a.AnchorWidth() != 0 || a.AnchorHeight() != 0) {
    std::string size;
    if (a.AnchorWidth() != 0) size += "width:" + std::to_string(a.AnchorWidth()) + ",";
    if (a.AnchorHeight() != 0) size += "height:" + std::to_string(a.AnchorHeight()) + ",";
    // Each part ends in a comma, so the last one is cut off; the enclosing test guarantees there
    // is one. An AnchorWidth of 800 alone gives {width:800}.
    size.pop_back();
    JSConfig("anchorSize", std::string_view("{" + size + "}"), inner);
  }
  std::string attribs;
  if (!a.Align().empty()) attribs += "align:" + QuoteJS(a.Align()) + ",";
  if (!a.Pack().empty()) attribs += "pack:" + QuoteJS(a.Pack()) + ",";
  if (!a.Padding().empty()) attribs += "padding:" + QuoteJS(a.Padding()) + ",";
  if (a.Columns() != 0) attribs += "columns:" + std::to_string(a.Columns()) + ",";
  if (!attribs.empty()) attribs.pop_back();
  // A layout that starts with a brace is already an object literal and is used as written, without
  // the attributes. A plain name with attributes is turned into one: "table" with Columns 3 yields
  // a type entry, then columns:3, then the full-width tableAttrs.
  if (!attribs.empty() && layout[0] != '{') {
    if (layout == "table") attribs += ",tableAttrs:{style:{width:\"100%\"}}";
    layout = "{type:" + QuoteJS(layout) + "," + attribs + "}";
  }
  // A literal goes out as script text through the string_view overload, while a bare name goes as
  // a string value.
  if (layout[0] == '{')
    JSConfig("layout", std::string_view(layout), inner);
  else
    JSConfig("layout", {layout}, inner);
}

// A container also hands its inner container the padding of its own layout configuration.
void TZelContainer::ConfigureLayoutConfig() {
  TZelControl::ConfigureLayoutConfig();
  TExtContainer* inner = InnerContainer();
  if (!inner || !inner->IsDeclaredInResponse()) return;
  const TzelLayotConfig& lc = LayoutConfigValues();
  if (!lc.Padding().empty()) JSConfig("padding", {lc.Padding()}, inner);
  if (!lc.BodyPadding().empty()) JSConfig("bodyPadding", {lc.BodyPadding()}, inner);
}

void TZelContainer::ApplyCursor(const std::string& css) {
  TZelControl::ApplyCursor(css);
  if (JSComponent()) SetSubElProp("cursor", css, 3, "body");
}

// ====================================================================== TZelCustomContainerPanel

TZelCustomContainerPanel::TZelCustomContainerPanel(TComponent* owner, std::string_view extClass,
                                                   TMirrorFactory newMirror)
    : TZelContainer(owner, extClass, newMirror) {
  // Equals this class's DefaultLayout, so an untouched panel does not count its layout as changed.
  SetLayout("absolute");
  SetParentColor(false);
  TZelControl::SetColor(clBtnFace);
  TZelControl::SetBounds(Left(), Top(), 256, 128);
}

const TClassInfo& TZelCustomContainerPanel::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TZelCustomContainerPanel>("TZelCustomContainerPanel", TZelContainer::StaticClassInfo()).Build();
  return info;
}

}  // namespace zel
