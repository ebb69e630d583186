// Containers and layout: TZelContainer (a control that accepts children and owns an inner client
// container), TZelCustomContainerPanel (the plain panel-like container), and the layout attributes
// (TZelCustomLayoutAttribs with its published subsets: TZelLayoutAttribs, a container's own layout,
// and TzelLayotConfig, every control's place in its parent's client layout).
//
// Two alignment modes: server (default) aligns the children with the platform's dock rules and
// sends absolute bounds; client lets an Ext layout named by Layout place them, and the server turns
// each child's Align and LayoutConfig into Ext configuration instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "components/zelGUIClasses.h"

namespace zel {

enum TZelAlignmentControl { zelAlignmentServer, zelAlignmentClient };

class TZelCustomLayoutAttribs : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Align() const { return FAlign; }
  void SetAlign(const std::string& v) { FAlign = v; }
  const std::string& Pack() const { return FPack; }
  void SetPack(const std::string& v) { FPack = v; }
  const std::string& Padding() const { return FPadding; }
  void SetPadding(const std::string& v) { FPadding = v; }
  const std::string& Anchor() const { return FAnchor; }
  void SetAnchor(const std::string& v) { FAnchor = v; }
  // A leading "%" moves to the end: "%50" is kept as "50%".
  const std::string& Width() const { return FWidth; }
  void SetWidth(const std::string& v);
  const std::string& Height() const { return FHeight; }
  void SetHeight(const std::string& v);
  int Flex() const { return FFlex; }
  void SetFlex(int v) { FFlex = v; }
  int AnchorWidth() const { return FAnchorWidth; }
  void SetAnchorWidth(int v) { FAnchorWidth = v; }
  int AnchorHeight() const { return FAnchorHeight; }
  void SetAnchorHeight(int v) { FAnchorHeight = v; }
  bool Split() const { return FSplit; }
  void SetSplit(bool v) { FSplit = v; }
  // Margin and Region are kept trimmed and lower-cased. Margin set after render is sent at once.
  const std::string& Margin() const { return FMargin; }
  void SetMargin(const std::string& v);
  const std::string& Region() const { return FRegion; }
  void SetRegion(const std::string& v);
  const std::string& BodyPadding() const { return FBodyPadding; }
  void SetBodyPadding(const std::string& v) { FBodyPadding = v; }
  bool DockWhenAligned() const { return FDockWhenAligned; }
  void SetDockWhenAligned(bool v) { FDockWhenAligned = v; }
  bool IgnorePosition() const { return FIgnorePosition; }
  void SetIgnorePosition(bool v) { FIgnorePosition = v; }
  int ColSpan() const { return FColSpan; }
  void SetColSpan(int v) { FColSpan = v; }
  int RowSpan() const { return FRowSpan; }
  void SetRowSpan(int v) { FRowSpan = v; }
  int Columns() const { return FColumns; }
  void SetColumns(int v) { FColumns = v; }
  double ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(double v) { FColumnWidth = v; }

  // Called when Margin changes (the control sends it after render).
  std::function<void()> OnMarginChange;

 private:
  std::string FAlign, FPack, FPadding, FAnchor, FWidth, FHeight, FMargin, FRegion, FBodyPadding;
  int FFlex = 0, FAnchorWidth = 0, FAnchorHeight = 0, FColSpan = 0, FRowSpan = 0, FColumns = 0;
  bool FSplit = false, FDockWhenAligned = true, FIgnorePosition = true;
  double FColumnWidth = 0;
};

// A container's LayoutAttribs: Align, Pack, Padding, Columns.
class TZelLayoutAttribs : public TZelCustomLayoutAttribs {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Every control's LayoutConfig: its place in a client layout.
class TzelLayotConfig : public TZelCustomLayoutAttribs {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TZelContainer : public TZelControl {
 public:
  explicit TZelContainer(TComponent* owner, std::string_view extClass = "Ext.container.Container",
                         TMirrorFactory newMirror = nullptr);
  ~TZelContainer() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TZelContainer* AsContainer() override { return this; }

  // --- Layout
  const std::string& Layout() const { return FLayout; }
  void SetLayout(const std::string& value);  // trimmed, lower-cased
  virtual std::string DefaultLayout() const { return {}; }
  // Made on first use, as the control's LayoutConfig.
  TZelLayoutAttribs& LayoutAttribs();
  TZelAlignmentControl AlignmentControl() const { return FAlignmentControl; }
  // Stores the own value; turns ParentAlignmentControl off when it differs from the effective one.
  void SetAlignmentControl(TZelAlignmentControl value);
  bool ParentAlignmentControl() const { return FParentAlignmentControl; }
  void SetParentAlignmentControl(bool value) { FParentAlignmentControl = value; }
  // The parent's mode while ParentAlignmentControl is on and there is a parent container.
  TZelAlignmentControl EffectiveAlignment() const;
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value);
  bool TabOrderDirty() const { return FTabOrderDirty; }
  void ClearTabOrderDirty() { FTabOrderDirty = false; }
  void MarkTabOrderDirty() { FTabOrderDirty = true; }
  // Runs once at the start of the container's first render.
  TCompactFunction<void()> OnBeforeRender;
  // The component whose owned components this container renders instead of its own.
  void SetFrameOwner(TComponent* frameOwner) { FFrameOwner = frameOwner; }

  // --- Children
  size_t ChildCount() const { return ControlCount(); }
  TControl* Child(size_t i) const { return Controls(i); }
  // After a child's parent changed to this container: add its main object to the inner container.
  virtual void AttachChild(TZelControl& child);
  // Before a child's parent changes away from this container.
  virtual void DetachChild(TZelControl& child, bool hasNewParent);
  TExtContainer* InnerContainer() const override;
  // Moves a child's position from this container's client coordinates to its client object's
  // (a frame drawn inside the container, such as a group box's, shifts them).
  virtual void AdjustChildPosition(int& x, int& y) const {}
  // Server mode: the children are aligned inside the client rectangle now; their new bounds are
  // sent by the next bounds phase.
  void RealignOwnChildren();
  // Before its first render a web container defers alignment (each arriving child would realign
  // all the others); an aligned child that arrives or changes flushes it, so that the container's
  // children have their aligned sizes when anchored children are placed in them.
  void FlushAlign();

  // --- Render loops over the components this container renders
  void SnapshotBounds() override;
  void PrepareLayout() override;
  void RenderLoaded(bool repeat) override;
  void RenderBounds(bool repeat) override;
  void RenderFinish() override;

 protected:
  void ConfigureControl() override;
  void UpdatePending() override;
  void ConfigureLayoutConfig() override;
  void ApplyCursor(const std::string& css) override;
  // A client layout places the children itself: the server aligns them only in server mode.
  void Resized() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Calls phase on every component this container renders, in creation order (the owned ones of
  // its frame owner, or its own; JS forms other than itself and the container itself skipped); an
  // exception is reported for that component and the loop goes on.
  void ForEachRendered(const char* phase, const std::function<void(IZelCoreNotify&)>& call);
  // Sets the session's re-render request when the number of components changed during a loop.
  void NoteComponentCount(size_t before) const;

 private:
  void ConfigureContainerLayout();

  std::string FLayout;
  std::unique_ptr<TZelLayoutAttribs> FLayoutAttribs;  // null until asked for
  TZelAlignmentControl FAlignmentControl = zelAlignmentServer;
  bool FParentAlignmentControl = true;
  bool FAutoScroll = false;
  bool FTabOrderDirty = false;
  bool FBeforeRenderDone = false;
  TComponent* FFrameOwner = nullptr;
};

// A panel-like container: main object Ext.container.Container, 256 x 128, button-face colour,
// absolute default layout.
class TZelCustomContainerPanel : public TZelContainer {
 public:
  explicit TZelCustomContainerPanel(TComponent* owner, std::string_view extClass = "Ext.container.Container",
                                    TMirrorFactory newMirror = nullptr);
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  std::string DefaultLayout() const override { return "absolute"; }
};

}  // namespace zel
