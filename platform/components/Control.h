// TControl: a visual component with a parent, children, bounds and the desktop layout rules.
//
// Two trees meet here. The OWNER tree (TComponent) decides who frees a control; the PARENT tree
// decides where it is shown and how it is laid out. A parent only lists its children: destroying a
// parent leaves its remaining children without a parent, destroying a child takes it out of its
// parent's list.
//
// Layout. A parent aligns its visible children inside ClientRect() minus Padding(): first the alTop
// children from the top edge down, then alBottom from the bottom edge up, alLeft, alRight, and
// alClient in the space that is left (several alClient children share that same space). Children of
// the same alignment go in order of position (top to bottom for alTop, bottom to top for alBottom,
// left to right for alLeft, right to left for alRight), children at the same position in child
// order. With AlignWithMargins a docked child keeps its Margins from the edges and its neighbours.
// Children with alNone or alCustom follow their Anchors when the parent's client size differs from
// the one recorded when the child's bounds were last set (other than by the parent's alignment):
//   akLeft alone keeps the left edge; akRight alone keeps the distance to the right edge;
//   akLeft + akRight keeps both (the child stretches); neither keeps the relative centre.
// Top and bottom likewise. Constraints limit every size. Each new bounds go through the child's
// virtual SetBounds, so a subclass sees every layout change.
//
// Font, colour, hints and right-to-left follow the parent while their Parent... flag is on; setting
// the value itself turns the flag off.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Colors.h"
#include "platform/components/Component.h"
#include "platform/components/Font.h"
#include "platform/components/Persistent.h"
#include "platform/core/Set.h"

namespace zel {

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// Size limits of a control; 0 is no limit.
class TSizeConstraints : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  int MinWidth() const { return minWidth_; }
  int MaxWidth() const { return maxWidth_; }
  int MinHeight() const { return minHeight_; }
  int MaxHeight() const { return maxHeight_; }
  void SetMinWidth(int value);
  void SetMaxWidth(int value);
  void SetMinHeight(int value);
  void SetMaxHeight(int value);

  // Width limited by MaxWidth, then raised to MinWidth; height likewise.
  void Constrain(int& width, int& height) const;

  std::function<void()> OnChange;

 private:
  void Change(int& field, int value);
  int minWidth_ = 0, maxWidth_ = 0, minHeight_ = 0, maxHeight_ = 0;
};

// Four distances (a control's Margins, a parent's Padding).
class TMargins : public TPersistent {
 public:
  explicit TMargins(int defaultValue = 0);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Right() const { return right_; }
  int Bottom() const { return bottom_; }
  void SetLeft(int value);
  void SetTop(int value);
  void SetRight(int value);
  void SetBottom(int value);
  // The value each side starts with; a side equal to it is not written to a description.
  int DefaultValue() const { return default_; }

  std::function<void()> OnChange;

 private:
  void Change(int& field, int value);
  int default_;
  int left_, top_, right_, bottom_;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // --- Parent tree ---------------------------------------------------------------------------------
  TControl* Parent() const { return parent_; }
  // Throws EZelComponentError "Error: Self can not be parent" for this control itself,
  // "TZelControl can not accept child controls." for a parent that does not accept children, and
  // "Error: a control can not be placed inside its own child" for one of its descendants. Overrides
  // call the inherited one.
  virtual void SetParent(TControl* parent);
  size_t ControlCount() const { return controls_.size(); }
  // In the order the children arrived.
  TControl* Controls(size_t index) const { return controls_.at(index); }
  bool AcceptsControls() const { return acceptsControls_; }

  // The reader gives the control of the enclosing block as the parent.
  void SetParentComponent(TComponent* parent) override;
  TComponent* GetParentComponent() const override { return parent_; }
  TControl* AsBaseControl() final { return this; }
  // A description nests in this control's block the controls parented to it that the root owns; the
  // root's block also holds everything else the root owns that no written control nests.
  void GetChildren(std::vector<const TComponent*>& children, const TComponent& root) const override;

  // --- Bounds --------------------------------------------------------------------------------------
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  // Width limited by MaxWidth then raised to MinWidth, height likewise, then stored. A size change
  // calls Resized(); a change of an aligned or anchored control asks the parent to realign.
  // Overrides (which may record what to send) call the inherited one.
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  // (0, 0, Width, Height).
  virtual TRect ClientRect() const { return {0, 0, width_, height_}; }

  // --- Alignment -----------------------------------------------------------------------------------
  TAlign Align() const { return align_; }
  virtual void SetAlign(TAlign value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors value);
  // Constraints, Margins and Padding are nearly always left at their defaults, so each is made on
  // first non-const use; until then the const getters answer a shared object holding the defaults.
  TSizeConstraints& Constraints();
  const TSizeConstraints& Constraints() const;
  bool AlignWithMargins() const { return alignWithMargins_; }
  void SetAlignWithMargins(bool value);
  TMargins& Margins();
  const TMargins& Margins() const;
  // Shrinks the area this control's children are aligned in.
  TMargins& Padding();
  const TMargins& Padding() const;

  // Lays the children out (see the top of this file). Deferred while aligning is disabled or the
  // control is being loaded (Loaded() realigns).
  void Realign();
  // Nesting counter; the EnableAlign that brings it back to zero realigns when a realign was asked
  // for meanwhile.
  void DisableAlign();
  void EnableAlign();
  bool AlignDisabled() const { return alignDisabled_ > 0; }

  // --- Visual state --------------------------------------------------------------------------------
  bool Visible() const { return visible_; }
  // A change realigns the parent.
  virtual void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);

  TFont& Font() { return *font_; }
  const TFont& Font() const { return *font_; }
  // Copies the values into this control's font (turns ParentFont off when anything changed).
  virtual void SetFont(const TFont& value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  TColor Color() const { return color_; }
  virtual void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);

  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& value);
  const std::string& Text() const { return RareText(text_); }
  virtual void SetText(const std::string& value);
  const std::string& Hint() const { return RareText(hint_); }
  virtual void SetHint(const std::string& value);
  bool ShowHint() const { return showHint_; }
  virtual void SetShowHint(bool value);
  bool ParentShowHint() const { return parentShowHint_; }
  virtual void SetParentShowHint(bool value);
  int Cursor() const { return cursor_; }
  virtual void SetCursor(int value);
  bool RTL() const { return rtl_; }
  virtual void SetRTL(bool value);
  bool ParentRTL() const { return parentRTL_; }
  virtual void SetParentRTL(bool value);
  int TabOrder() const { return tabOrder_; }
  virtual void SetTabOrder(int value);
  bool TabStop() const { return tabStop_; }
  virtual void SetTabStop(bool value);

  // Renames; a Caption or Text that still equals the old name takes the new one, unless the control
  // or its owner is being loaded.
  void SetName(const std::string& name) override;

 protected:
  // A subclass that needs its own font class (a web font) hands it over here.
  TControl(TComponent* owner, std::unique_ptr<TFont> font);

  void SetAcceptsControls(bool value) { acceptsControls_ = value; }
  // Run on the parent after a child joined its list / before a child leaves it (the list itself is
  // kept by SetParent); the base does nothing.
  virtual void InsertControl(TControl& child) {}
  virtual void RemoveControl(TControl& child) {}
  // Asks the parent to realign (the base: Parent()->Realign(), which waits while its aligning is
  // disabled).
  virtual void RequestAlign();
  // The size changed; the base realigns the children.
  virtual void Resized();
  // The font (own or taken from the parent) or the colour changed.
  virtual void FontChanged() {}
  virtual void ColorChanged() {}

  void Loaded() override;

 private:
  struct AnchorBase {  // bounds and parent client size when the bounds were last set from outside
    TRect Bounds;
    int ParentWidth = 0, ParentHeight = 0;
  };

  static const std::string& RareText(const std::unique_ptr<std::string>& text);
  static void StoreRareText(std::unique_ptr<std::string>& text, const std::string& value);

  void RecordAnchorBase();
  void AlignChildren();
  void AnchorChild(TControl& child);
  bool IsAlignedOrAnchored() const;
  void FontChangeHandler();
  void AdoptParentFont();
  void AdoptParentColor();
  void SetOwnFlag(bool TControl::*flag, bool TControl::*follows, bool value);
  void SetFollowParent(bool TControl::*flag, bool TControl::*follows, bool value);
  void AdoptParentFlag(bool TControl::*flag, bool TControl::*follows);

  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  bool acceptsControls_ = false;

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  AnchorBase anchorBase_;
  std::unique_ptr<TSizeConstraints> constraints_;  // null: no limits
  bool alignWithMargins_ = false;
  std::unique_ptr<TMargins> margins_;   // null: 3 on every side
  std::unique_ptr<TMargins> padding_;   // null: 0 on every side
  int alignDisabled_ = 0;
  bool alignPending_ = false;
  bool aligning_ = false;

  bool visible_ = true;
  bool enabled_ = true;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool adoptingFont_ = false;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  std::string caption_;
  // Text and Hint are empty on most controls: null until set to something else.
  std::unique_ptr<std::string> text_, hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  int cursor_ = 0;
  bool rtl_ = false;
  bool parentRTL_ = true;
  int tabOrder_ = -1;
  bool tabStop_ = true;
};

}  // namespace zel
