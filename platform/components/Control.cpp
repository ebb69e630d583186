/*
 * Keeps a tree of controls laid out and visually consistent. A bounds, visibility or docking
 * change travels up through RequestAlign to the parent's Realign, which places the docked children
 * and then the anchored ones, each through its own SetBounds; a size change there goes down again
 * through Resized. The aligning_ flag stops that loop and tells SetBounds not to take laid-out
 * bounds as a new anchor reference. Font, colour, hint and direction values travel the other way,
 * from parent to following children, whenever they change or a control gets a new parent.
 */
#include "platform/components/Control.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/components/ClassBuilder.h"

namespace zel {

// --- TSizeConstraints ----------------------------------------------------------------------------

const TClassInfo& TSizeConstraints::StaticClassInfo() {
  using T = TSizeConstraints;
  // Built once and shared by all instances. Zero is the default of each limit because Constrain
  // reads zero as no limit.
  static const TClassInfo info = TClassBuilder<T>("TSizeConstraints", TPersistent::StaticClassInfo())
                                     .Integer("MaxHeight", &T::MaxHeight, &T::SetMaxHeight, 0)
                                     .Integer("MaxWidth", &T::MaxWidth, &T::SetMaxWidth, 0)
                                     .Integer("MinHeight", &T::MinHeight, &T::SetMinHeight, 0)
                                     .Integer("MinWidth", &T::MinWidth, &T::SetMinWidth, 0)
                                     .Build();
  return info;
}

// Each setter ends here, so OnChange runs after the new value is stored and not at all when
// nothing changed. OnChange may be empty: an object that no control has hooked up just stores the
// value.
void TSizeConstraints::Change(int& field, int value) {
  if (field == value) return;
  field = value;
  if (OnChange) OnChange();
}

void TSizeConstraints::SetMinWidth(int value) { Change(minWidth_, value); }
void TSizeConstraints::SetMaxWidth(int value) { Change(maxWidth_, value); }
void TSizeConstraints::SetMinHeight(int value) { Change(minHeight_, value); }
void TSizeConstraints::SetMaxHeight(int value) { Change(maxHeight_, value); }

// The maximum is applied before the minimum, so the minimum wins when the two conflict: with
// MaxWidth 50 and MinWidth 100, a width of 80 becomes 50 and then 100. Applying it again to its
// own result changes nothing, which lets AlignChildren limit a size that SetBounds limits once
// more.
void TSizeConstraints::Constrain(int& width, int& height) const {
  if (maxWidth_ > 0 && width > maxWidth_) width = maxWidth_;
  if (minWidth_ > 0 && width < minWidth_) width = minWidth_;
  if (maxHeight_ > 0 && height > maxHeight_) height = maxHeight_;
  if (minHeight_ > 0 && height < minHeight_) height = minHeight_;
}

// --- TMargins --------------------------------------------------------------------------------------

TMargins::TMargins(int defaultValue)
    : default_(defaultValue), left_(defaultValue), top_(defaultValue), right_(defaultValue), bottom_(defaultValue) {}

const TClassInfo& TMargins::StaticClassInfo() {
  using T = TMargins;
  // The default differs per instance (3 for margins, 0 for padding), so each side is written when it
  // differs from the instance's own.
  static const TClassInfo info = TClassBuilder<T>("TMargins", TPersistent::StaticClassInfo())
                                     .Integer("Left", &T::Left, &T::SetLeft, std::nullopt)
                                     .StoredWhen([](const T& m) { return m.left_ != m.default_; })
                                     .Integer("Top", &T::Top, &T::SetTop, std::nullopt)
                                     .StoredWhen([](const T& m) { return m.top_ != m.default_; })
                                     .Integer("Right", &T::Right, &T::SetRight, std::nullopt)
                                     .StoredWhen([](const T& m) { return m.right_ != m.default_; })
                                     .Integer("Bottom", &T::Bottom, &T::SetBottom, std::nullopt)
                                     .StoredWhen([](const T& m) { return m.bottom_ != m.default_; })
                                     .Build();
  return info;
}

// Same contract as in TSizeConstraints: store first, then notify, and stay silent for an equal
// value, so that writing the same margin again causes no layout.
void TMargins::Change(int& field, int value) {
  if (field == value) return;
  field = value;
  if (OnChange) OnChange();
}

void TMargins::SetLeft(int value) { Change(left_, value); }
void TMargins::SetTop(int value) { Change(top_, value); }
void TMargins::SetRight(int value) { Change(right_, value); }
void TMargins::SetBottom(int value) { Change(bottom_, value); }

// --- TControl: construction, published part --------------------------------------------------------

const TClassInfo& TControl::StaticClassInfo() {
  using T = TControl;
  static const TClassInfo info =
      TClassBuilder<T>("TControl", TComponent::StaticClassInfo())
          .Integer("Left", &T::Left, &T::SetLeft, std::nullopt)
          .Integer("Top", &T::Top, &T::SetTop, std::nullopt)
          .Integer("Width", &T::Width, &T::SetWidth, std::nullopt)
          .Integer("Height", &T::Height, &T::SetHeight, std::nullopt)
          .Integer("Cursor", &T::Cursor, &T::SetCursor, 0)
          .String("Hint", &T::Hint, &T::SetHint, "")
          // Values that follow the parent are written whenever their Parent... flag is off, so that
          // reading gives the same value whatever the parent's is.
          .Bool("ShowHint", &T::ShowHint, &T::SetShowHint, std::nullopt)
          .StoredWhen([](const T& c) { return !c.ParentShowHint(); })
          .Bool("ParentShowHint", &T::ParentShowHint, &T::SetParentShowHint, true)
          .Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
          .Bool("Visible", &T::Visible, &T::SetVisible, true)
          .Bool("RTL", &T::RTL, &T::SetRTL, std::nullopt)
          .StoredWhen([](const T& c) { return !c.ParentRTL(); })
          .Bool("ParentRTL", &T::ParentRTL, &T::SetParentRTL, true)
          .Object("Constraints", &T::Constraints)
          .Bool("AlignWithMargins", &T::AlignWithMargins, &T::SetAlignWithMargins, false)
          .Object("Margins", &T::Margins)
          .Object("Padding", &T::Padding)
          .Enum("Align", &T::Align, &T::SetAlign, alNone,
                {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"})
          .Set("Anchors", &T::Anchors, &T::SetAnchors, TAnchors{akLeft, akTop}, {"akLeft", "akTop", "akRight", "akBottom"})
          .Object("Font", &T::Font)
          .StoredWhen([](const T& c) { return !c.ParentFont(); })
          .Bool("ParentFont", &T::ParentFont, &T::SetParentFont, true)
          .Color("Color", &T::Color, &T::SetColor, std::nullopt)
          .StoredWhen([](const T& c) { return !c.ParentColor(); })
          .Bool("ParentColor", &T::ParentColor, &T::SetParentColor, true)
          .Integer("TabOrder", &T::TabOrder, &T::SetTabOrder, -1)
          .Bool("TabStop", &T::TabStop, &T::SetTabStop, true)
          .String("Caption", &T::Caption, &T::SetCaption, "")
          .String("Text", &T::Text, &T::SetText, "")
          .Build();
  return info;
}

TControl::TControl(TComponent* owner) : TControl(owner, std::make_unique<TFont>()) {}

TControl::TControl(TComponent* owner, std::unique_ptr<TFont> font) : TComponent(owner), font_(std::move(font)) {
  // font_ is never null after this; Font() and the code that copies fonts between parent and child
  // dereference it without a check.
  if (!font_) font_ = std::make_unique<TFont>();
  // Every change of the font object, whether made through Font(), SetFont or AdoptParentFont,
  // arrives at the one handler. The lambda holds this, so the destructor detaches it.
  font_->OnChange = [this](TFont&) { FontChangeHandler(); };
}

// Cuts both directions of the parent tree before the base destructor frees the owned components.
// Those are often children of this control too; with parent_ already null, their own destructors
// do not call back into a half-destroyed parent.
TControl::~TControl() {
  // Children that outlive this control (their owner frees them later) lose their parent.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
  if (parent_) {
    TControl* parent = parent_;
    // The parent's hook runs while this control is still in its list, as it does in SetParent. By
    // now the subclass parts of this control are gone, so the hook can use it only as a TControl.
    parent->RemoveControl(*this);
    std::erase(parent->controls_, this);
    parent_ = nullptr;
    // Only a visible docked control took space from its siblings; removing another one leaves the
    // layout as it was.
    if (visible_ && align_ != alNone && align_ != alCustom) parent->Realign();
  }
  font_->OnChange = nullptr;
}

// --- Sub-objects made on first use -----------------------------------------------------------------

namespace {

// The same constants feed the objects made on first use and the shared read-only ones, so creating
// the object does not by itself change a distance.
constexpr int kMarginsDefault = 3;
constexpr int kPaddingDefault = 0;

}  // namespace

// A changed limit takes effect at once because the handler sets the current bounds again: at Width
// 200, SetMaxWidth(150) leaves 150. Lifting the limit later does not bring 200 back, since only
// the limited size is stored.
TSizeConstraints& TControl::Constraints() {
  if (!constraints_) {
    constraints_ = std::make_unique<TSizeConstraints>();
    constraints_->OnChange = [this] { SetBounds(left_, top_, width_, height_); };
  }
  return *constraints_;
}

// Code in this class that only reads goes through std::as_const to reach this overload; the
// non-const one would allocate an object for each control that is laid out.
const TSizeConstraints& TControl::Constraints() const {
  static const TSizeConstraints none;
  return constraints_ ? *constraints_ : none;
}

TMargins& TControl::Margins() {
  if (!margins_) {
    margins_ = std::make_unique<TMargins>(kMarginsDefault);
    // Margins matter to the parent's layout only for a docked child with AlignWithMargins on, so
    // other changes are just stored.
    margins_->OnChange = [this] {
      if (alignWithMargins_ && align_ != alNone && align_ != alCustom) RequestAlign();
    };
  }
  return *margins_;
}

const TMargins& TControl::Margins() const {
  static const TMargins defaults(kMarginsDefault);
  return margins_ ? *margins_ : defaults;
}

// Padding shrinks the area for this control's own children, so a change realigns this control,
// whereas a margin change goes to the parent.
TMargins& TControl::Padding() {
  if (!padding_) {
    padding_ = std::make_unique<TMargins>(kPaddingDefault);
    padding_->OnChange = [this] { Realign(); };
  }
  return *padding_;
}

const TMargins& TControl::Padding() const {
  static const TMargins defaults(kPaddingDefault);
  return padding_ ? *padding_ : defaults;
}

// --- Parent tree -----------------------------------------------------------------------------------

void TControl::SetParent(TControl* parent) {
  // All checks come before the first change, so a refused parent leaves the control where it was.
  if (parent == this) throw EZelComponentError("Error: Self can not be parent");
  if (parent == parent_) return;
  if (parent && !parent->AcceptsControls()) throw EZelComponentError("TZelControl can not accept child controls.");
  // Walks from the new parent up to its top. Finding this control there would close a cycle, and
  // both this walk and the downward passes for fonts and colours would then never end.
  for (TControl* p = parent; p; p = p->parent_)
    if (p == this) throw EZelComponentError("Error: a control can not be placed inside its own child");

  if (TControl* old = parent_) {
    // The hook sees the child still listed; the child is then taken out and unlinked before the
    // old parent realigns, so the layout no longer counts it.
    old->RemoveControl(*this);
    std::erase(old->controls_, this);
    parent_ = nullptr;
    old->Realign();
  }
  // A control without a parent keeps the bounds, font, colour and flags it had last.
  if (!parent) return;
  parent_ = parent;
  parent->controls_.push_back(this);
  // The anchors need the new parent's client size as their reference; the one recorded under the
  // old parent would shift the control at the first layout.
  RecordAnchorBase();
  // Inherited values are taken before InsertControl, so an override of that hook meets the child
  // with its final font, colour and flags.
  if (parentFont_) AdoptParentFont();
  if (parentColor_) AdoptParentColor();
  if (parentShowHint_) AdoptParentFlag(&TControl::showHint_, &TControl::parentShowHint_);
  if (parentRTL_) AdoptParentFlag(&TControl::rtl_, &TControl::parentRTL_);
  parent->InsertControl(*this);
  parent->Realign();
}

// A component that is null or not a control leaves the present parent in place.
void TControl::SetParentComponent(TComponent* parent) {
  if (TControl* control = parent ? parent->AsBaseControl() : nullptr) SetParent(control);
}

void TControl::GetChildren(std::vector<const TComponent*>& children, const TComponent& root) const {
  // The root's block: what it owns outside the parent tree first, then its own children. Other
  // controls: the children the root owns, then what they own themselves.
  if (this == &root) TComponent::GetChildren(children, root);
  // Parented children that something other than the root owns are left out at this step.
  for (const TControl* child : controls_)
    if (child->Owner() == &root) children.push_back(child);
  if (this != &root) TComponent::GetChildren(children, root);
}

// --- Bounds ----------------------------------------------------------------------------------------

void TControl::SetBounds(int left, int top, int width, int height) {
  // The size is limited first, so that the comparison below and the stored values agree: asking
  // for 300 under a MaxWidth of 200 on a control already 200 wide is no resize. Left and top are
  // stored as given.
  std::as_const(*this).Constraints().Constrain(width, height);
  const bool resized = width != width_ || height != height_;
  const bool moved = left != left_ || top != top_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // Bounds set by the parent's own alignment are not a new reference for the anchors.
  if (!parent_ || !parent_->aligning_) RecordAnchorBase();
  if (resized) Resized();
  // When the parent's own alignment set these bounds, the base RequestAlign ends at the aligning_
  // check in Realign. A control with alNone and the default anchors never asks, since its position
  // affects no sibling.
  if ((resized || moved) && IsAlignedOrAnchored()) RequestAlign();
}

// Without a parent only the bounds are recorded; SetParent records again once there is a client
// size to measure against.
void TControl::RecordAnchorBase() {
  anchorBase_.Bounds = BoundsRect();
  if (parent_) {
    const TRect area = parent_->ClientRect();
    anchorBase_.ParentWidth = area.Width();
    anchorBase_.ParentHeight = area.Height();
  }
}

bool TControl::IsAlignedOrAnchored() const {
  return (align_ != alNone && align_ != alCustom) || anchors_ != TAnchors{akLeft, akTop};
}

// --- Alignment -------------------------------------------------------------------------------------

void TControl::SetAlign(TAlign value) {
  if (value == align_) return;
  align_ = value;
  // On leaving a docked state the place it was docked at becomes the anchor reference. Without
  // this the next layout would move the control back to bounds recorded before it was docked.
  if (value == alNone || value == alCustom) RecordAnchorBase();
  RequestAlign();
}

// The new anchors count from the present bounds, so nothing moves now; they show at the parent's
// next size change.
void TControl::SetAnchors(TAnchors value) {
  if (value == anchors_) return;
  anchors_ = value;
  RecordAnchorBase();
}

void TControl::SetAlignWithMargins(bool value) {
  if (value == alignWithMargins_) return;
  alignWithMargins_ = value;
  if (align_ != alNone && align_ != alCustom) RequestAlign();
}

void TControl::DisableAlign() { ++alignDisabled_; }

void TControl::EnableAlign() {
  // An EnableAlign without a matching DisableAlign is ignored, which keeps the counter from going
  // negative.
  if (alignDisabled_ == 0) return;
  if (--alignDisabled_ == 0 && alignPending_) Realign();
}

void TControl::RequestAlign() {
  if (parent_) parent_->Realign();
}

void TControl::Resized() { Realign(); }

void TControl::Loaded() {
  // The inherited call has to come first: if IsLoading() were still true, Realign would only note
  // the request and lay out nothing.
  TComponent::Loaded();
  Realign();
}

void TControl::Realign() {
  if (aligning_) return;  // a child's bounds set by this very alignment
  if (alignDisabled_ > 0 || IsLoading()) {
    alignPending_ = true;
    return;
  }
  alignPending_ = false;
  if (controls_.empty()) return;
  aligning_ = true;
  try {
    AlignChildren();
  } catch (...) {
    // Left set, the flag would make each later Realign return at once and freeze the layout of
    // this control for good.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

namespace {

// The order in which children of one alignment take their place: by position from the edge they
// dock to, equal positions in child order (the sort is stable).
bool DocksBefore(TAlign align, const TControl& a, const TControl& b) {
  // Bottom and right compare the far edges, largest first: of two alBottom children ending at 100
  // and 80, the one ending at 100 docks first. alClient falls to the default, where no child
  // precedes another and child order stands.
  switch (align) {
    case alTop: return a.Top() < b.Top();
    case alBottom: return a.Top() + a.Height() > b.Top() + b.Height();
    case alLeft: return a.Left() < b.Left();
    case alRight: return a.Left() + a.Width() > b.Left() + b.Width();
    default: return false;
  }
}

}  // namespace

// Each docked child cuts its strip off the remaining area. In a 200 by 100 client without padding,
// an alTop child 20 high gets (0, 0, 200, 20), an alLeft child 50 wide then gets (0, 20, 50, 80),
// and alClient the rest, (50, 20, 150, 80), as left, top, width, height.
void TControl::AlignChildren() {
  const TRect client = ClientRect();
  const TMargins& padding = std::as_const(*this).Padding();
  TRect area{client.Left + padding.Left(), client.Top + padding.Top(), client.Right - padding.Right(),
             client.Bottom - padding.Bottom()};

  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    // Collected into a list of their own because the sort must not disturb controls_, whose order
    // decides ties.
    std::vector<TControl*> docked;
    for (TControl* c : controls_)
      if (c->visible_ && c->align_ == align) docked.push_back(c);
    std::stable_sort(docked.begin(), docked.end(),
                     [align](const TControl* a, const TControl* b) { return DocksBefore(align, *a, *b); });
    for (TControl* c : docked) {
      const bool useMargins = c->alignWithMargins_;
      const TMargins& margins = std::as_const(*c).Margins();
      const int ml = useMargins ? margins.Left() : 0, mt = useMargins ? margins.Top() : 0;
      const int mr = useMargins ? margins.Right() : 0, mb = useMargins ? margins.Bottom() : 0;
      // The size the docking asks for, limited by the child's constraints before it is placed, so
      // that right and bottom docked children end at their edge.
      int w = align == alLeft || align == alRight ? c->width_ : std::max(0, area.Width() - ml - mr);
      int h = align == alTop || align == alBottom ? c->height_ : std::max(0, area.Height() - mt - mb);
      std::as_const(*c).Constraints().Constrain(w, h);
      // With the area ending at 100, a bottom margin of 3 and a height of 20, an alBottom child
      // starts at 77. With a top margin of 3 as well, the area then ends at 74.
      int l = area.Left + ml, t = area.Top + mt;
      if (align == alBottom) t = area.Bottom - mb - h;
      if (align == alRight) l = area.Right - mr - w;
      c->SetBounds(l, t, w, h);
      // The strip is measured from the size the child holds after SetBounds, not the one asked
      // for, because that call is virtual.
      switch (align) {
        case alTop: area.Top += mt + c->height_ + mb; break;
        case alBottom: area.Bottom -= mt + c->height_ + mb; break;
        case alLeft: area.Left += ml + c->width_ + mr; break;
        case alRight: area.Right -= ml + c->width_ + mr; break;
        default: break;  // alClient children share the space that is left
      }
    }
  }
  std::vector<TControl*> anchored;
  for (TControl* c : controls_)
    if (c->visible_ && (c->align_ == alNone || c->align_ == alCustom)) anchored.push_back(c);
  for (TControl* c : anchored) AnchorChild(*c);
}

// Computes from the recorded reference, never from the child's current bounds. Layout does not
// overwrite that reference, so repeated resizes add up no rounding errors, and a parent that
// returns to its old size returns the child to its old place. The client size counts here without
// padding.
void TControl::AnchorChild(TControl& child) {
  const AnchorBase& base = child.anchorBase_;
  const TRect client = ClientRect();
  // One axis: the start and the size after the parent's size went from oldSize to newSize.
  auto follow = [](int start, int size, int oldSize, int newSize, bool nearEdge, bool farEdge, int& outStart,
                   int& outSize) {
    // For a parent going from 100 to 150, delta is 50. A child at 10 with size 80 and both edges
    // anchored grows to 130, keeping 10 on each side; a child at 70 with only the far edge moves
    // to 120.
    const int delta = newSize - oldSize;
    outStart = start;
    outSize = size;
    if (nearEdge && farEdge) {
      outSize = size + delta;
    } else if (farEdge) {
      outStart = start + delta;
    } else if (!nearEdge && oldSize > 0) {
      // The centre keeps its relative place.
      const double centre = (start + size / 2.0) * newSize / oldSize;
      // A child at 10 with size 20 has its centre at 20; when the parent doubles from 100 to 200
      // the centre goes to 40 and the start to 30. The oldSize check above rules out a division by
      // zero.
      outStart = static_cast<int>(std::lround(centre - size / 2.0));
    }
  };
  int l, t, w, h;
  follow(base.Bounds.Left, base.Bounds.Width(), base.ParentWidth, client.Width(), child.anchors_.Contains(akLeft),
         child.anchors_.Contains(akRight), l, w);
  follow(base.Bounds.Top, base.Bounds.Height(), base.ParentHeight, client.Height(), child.anchors_.Contains(akTop),
         child.anchors_.Contains(akBottom), t, h);
  // A stretched child can come out negative when the parent shrinks by more than the child's size;
  // it is held at 0 and grows back later from the untouched reference.
  child.SetBounds(l, t, std::max(0, w), std::max(0, h));
}

// --- Visual state ------------------------------------------------------------------------------------

void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  // Layout skips hidden children, so hiding a docked one gives its space to the others, and
  // showing it takes the space back.
  RequestAlign();
}

void TControl::SetEnabled(bool value) { enabled_ = value; }

void TControl::SetFont(const TFont& value) { font_->Assign(value); }

void TControl::SetParentFont(bool value) {
  if (value == parentFont_) return;
  parentFont_ = value;
  // Turning the flag off changes no font: the control keeps the values it last took from the
  // parent.
  if (value) AdoptParentFont();
}

// Assign reports through the same OnChange as a change by the user of the control. adoptingFont_
// tells the handler which it is; without it, taking the parent's font would switch ParentFont off.
// It is reset on an exception too, or later own changes would pass for inherited ones.
void TControl::AdoptParentFont() {
  if (!parent_) return;
  adoptingFont_ = true;
  try {
    font_->Assign(*parent_->font_);
  } catch (...) {
    adoptingFont_ = false;
    throw;
  }
  adoptingFont_ = false;
}

// Each following child's Assign can run that child's handler in turn, which is how a change
// reaches deeper levels. A child with its own font stops it for its branch.
void TControl::FontChangeHandler() {
  if (!adoptingFont_) parentFont_ = false;
  FontChanged();
  for (TControl* child : controls_)
    if (child->parentFont_) child->AdoptParentFont();
}

void TControl::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  parentColor_ = false;
  ColorChanged();
  for (TControl* child : controls_)
    if (child->parentColor_) child->AdoptParentColor();
}

void TControl::SetParentColor(bool value) {
  if (value == parentColor_) return;
  parentColor_ = value;
  if (value) AdoptParentColor();
}

// An equal colour ends the descent here, so ColorChanged runs only on controls whose colour really
// changes.
void TControl::AdoptParentColor() {
  if (!parent_ || parent_->color_ == color_) return;
  color_ = parent_->color_;
  ColorChanged();
  for (TControl* child : controls_)
    if (child->parentColor_) child->AdoptParentColor();
}

void TControl::SetCaption(const std::string& value) { caption_ = value; }
void TControl::SetText(const std::string& value) { StoreRareText(text_, value); }
void TControl::SetHint(const std::string& value) { StoreRareText(hint_, value); }

const std::string& TControl::RareText(const std::unique_ptr<std::string>& text) {
  static const std::string empty;
  return text ? *text : empty;
}

void TControl::StoreRareText(std::unique_ptr<std::string>& text, const std::string& value) {
  if (value.empty())
    text.reset();
  else if (text)
    *text = value;
  else
    text = std::make_unique<std::string>(value);
}

void TControl::SetShowHint(bool value) { SetOwnFlag(&TControl::showHint_, &TControl::parentShowHint_, value); }
void TControl::SetParentShowHint(bool value) { SetFollowParent(&TControl::showHint_, &TControl::parentShowHint_, value); }
void TControl::SetCursor(int value) { cursor_ = value; }
void TControl::SetRTL(bool value) { SetOwnFlag(&TControl::rtl_, &TControl::parentRTL_, value); }
void TControl::SetParentRTL(bool value) { SetFollowParent(&TControl::rtl_, &TControl::parentRTL_, value); }

// ShowHint and RTL: a value of its own turns following off; children that follow take it.
void TControl::SetOwnFlag(bool TControl::*flag, bool TControl::*follows, bool value) {
  // Cleared before the comparison, so setting the value the control already inherited still makes
  // it the control's own.
  this->*follows = false;
  if (this->*flag == value) return;
  this->*flag = value;
  for (TControl* child : controls_)
    if (child->*follows) child->AdoptParentFlag(flag, follows);
}

void TControl::SetFollowParent(bool TControl::*flag, bool TControl::*follows, bool value) {
  if (this->*follows == value) return;
  this->*follows = value;
  if (value) AdoptParentFlag(flag, follows);
}

// Member pointers let one routine serve both ShowHint and RTL. It passes the value on to following
// children even when it is unchanged here. Without a parent nothing happens yet; SetParent takes
// the value later.
void TControl::AdoptParentFlag(bool TControl::*flag, bool TControl::*follows) {
  if (!parent_) return;
  this->*flag = parent_->*flag;
  for (TControl* child : controls_)
    if (child->*follows) child->AdoptParentFlag(flag, follows);
}

void TControl::SetTabOrder(int value) { tabOrder_ = value; }
void TControl::SetTabStop(bool value) { tabStop_ = value; }

void TControl::SetName(const std::string& name) {
  // A copy is needed, since Name() refers to the string that the rename below replaces.
  const std::string old = Name();
  TComponent::SetName(name);
  const bool loading = IsLoading() || (Owner() && Owner()->IsLoading());
  if (loading || old == Name()) return;
  // An empty old name matches an empty caption, so a new control first named Button1 also gets
  // Button1 as its Caption, and as its Text when that is empty.
  if (caption_ == old) SetCaption(Name());
  if (Text() == old) SetText(Name());
}

}  // namespace zel
