// Controls: the parent tree, destruction in either order, the alignment rules against bounds worked
// out by hand, anchors on resize, fonts and colours that follow the parent, and a control tree read
// from a description and written back.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/ClassBuilder.h"
#include "platform/components/Control.h"
#include "platform/components/Reader.h"
#include "platform/components/Writer.h"

namespace zel {

// Exercises controls without any web rendering, through a panel that takes children and a label
// that records the layout and inheritance calls it gets. A small tree helper gives a root
// component ownership of the controls, while the parent links made by SetParent decide layout and
// inherited values. Most layout tests set a parent's size, dock or anchor children, change
// something and compare bounds with worked numbers. The description tests load trees from text,
// write them back and resize the result. PrintTo makes a failed comparison of rectangles readable,
// and it sits outside the unnamed namespace so that the test library can find it by the argument's
// type.
void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(left " << r.Left << ", top " << r.Top << ", width " << r.Width() << ", height " << r.Height() << ")";
}

namespace {

// A control that accepts children, and one that does not.
class TTestPanel : public TControl {
 public:
  // Accepting children has to be switched on. A control without this, such as TTestLabel below,
  // refuses a child with an error when SetParent is called.
  explicit TTestPanel(TComponent* owner) : TControl(owner) { SetAcceptsControls(true); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestPanel>("TTestPanel", TControl::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TTestLabel : public TControl {
 public:
  using TControl::TControl;
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestLabel>("TTestLabel", TControl::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // What a subclass sees of the layout: every SetBounds call and every Resized.
  std::vector<TRect> BoundsCalls;
  // Grows only when the size changes; a plain move adds an entry to BoundsCalls but leaves this
  // alone.
  int ResizedCount = 0;
  int FontChanges = 0;
  int ColorChanges = 0;
  void SetBounds(int left, int top, int width, int height) override {
    // Records the bounds as they were asked for, before the base class applies constraints, and
    // converts the size to right and bottom edges.
    BoundsCalls.push_back({left, top, left + width, top + height});
    TControl::SetBounds(left, top, width, height);
  }

 protected:
  void Resized() override {
    ++ResizedCount;
    TControl::Resized();
  }
  void FontChanged() override { ++FontChanges; }
  void ColorChanged() override { ++ColorChanges; }
};

// TRect stores edges, while the tests think in sizes: Box(0, 260, 400, 40) becomes left 0, top
// 260, right 400, bottom 300.
TRect Box(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// A form-like root that owns every control of a test.
struct Tree {
  TComponent root;
  template <class T>
  T& Add(TControl* parent, const std::string& name = "") {
    // The root takes ownership, so the returned reference is valid until the component is removed
    // from the root and destroyed, or the Tree goes away.
    T& c = root.Insert(std::make_unique<T>(&root));
    if (!name.empty()) c.SetName(name);
    // Parent and owner are separate: a null parent leaves the control owned by the root but
    // outside any control's child list.
    if (parent) c.SetParent(parent);
    return c;
  }
};

// --- Parent tree and destruction ------------------------------------------------------------------

TEST(ControlTree, RefusesParentsThatWouldBreakTheTree) {
  Tree t;
  auto& panel = t.Add<TTestPanel>(nullptr);
  auto& inner = t.Add<TTestPanel>(&panel);
  auto& label = t.Add<TTestLabel>(&inner);
  auto& other = t.Add<TTestLabel>(nullptr);
  struct Case {
    TControl* child;
    TControl* parent;
    const char* message;
  } cases[] = {
      {&panel, &panel, "Error: Self can not be parent"},
      {&other, &label, "TZelControl can not accept child controls."},
      {&panel, &inner, "Error: a control can not be placed inside its own child"},
  };
  for (const Case& c : cases) {
    // Remembered because a refused SetParent must leave the child where it was, not halfway
    // between two parents.
    TControl* before = c.child->Parent();
    try {
      c.child->SetParent(c.parent);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EZelComponentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(c.child->Parent(), before) << c.message;
  }
  // The refused calls must not leave an entry in a child list either: the label has none, and
  // inner still has only the label.
  EXPECT_EQ(label.ControlCount(), 0u);
  EXPECT_EQ(inner.ControlCount(), 1u);
}

TEST(ControlTree, MovingAChildUpdatesBothListsInArrivalOrder) {
  Tree t;
  auto& a = t.Add<TTestPanel>(nullptr);
  auto& b = t.Add<TTestPanel>(nullptr);
  auto& x = t.Add<TTestLabel>(&a);
  auto& y = t.Add<TTestLabel>(&a);
  auto& z = t.Add<TTestLabel>(&a);
  // Takes the middle child out, so the checks show that x and z close up and keep their order.
  y.SetParent(&b);
  ASSERT_EQ(a.ControlCount(), 2u);
  EXPECT_EQ(a.Controls(0), &x);
  EXPECT_EQ(a.Controls(1), &z);
  ASSERT_EQ(b.ControlCount(), 1u);
  EXPECT_EQ(y.Parent(), &b);
  y.SetParent(nullptr);
  EXPECT_EQ(b.ControlCount(), 0u);
  EXPECT_EQ(y.Parent(), nullptr);
}

TEST(ControlTree, DestroyingTheParentFirstLeavesTheChildrenWithoutParent) {
  Tree t;
  auto& panel = t.Add<TTestPanel>(nullptr);
  auto& label = t.Add<TTestLabel>(&panel);
  label.SetAlign(alClient);
  // RemoveComponent hands back ownership, and reset destroys the panel at once, while the label is
  // still alive and owned by the root.
  t.root.RemoveComponent(panel).reset();
  EXPECT_EQ(label.Parent(), nullptr);
  // The child is still usable and can join another parent.
  auto& other = t.Add<TTestPanel>(nullptr);
  label.SetParent(&other);
  EXPECT_EQ(other.ControlCount(), 1u);
}

TEST(ControlTree, DestroyingAChildFirstTakesItOutAndRealignsTheParent) {
  Tree t;
  auto& panel = t.Add<TTestPanel>(nullptr);
  panel.SetBounds(0, 0, 200, 100);
  auto& top = t.Add<TTestLabel>(&panel);
  top.SetHeight(30);
  top.SetAlign(alTop);
  auto& client = t.Add<TTestLabel>(&panel);
  client.SetAlign(alClient);
  EXPECT_EQ(client.BoundsRect(), Box(0, 30, 200, 70));
  // No layout call is made by the test here. Destroying the top child must itself make the panel
  // realign, so the client child gets the 30 back.
  t.root.RemoveComponent(top).reset();
  ASSERT_EQ(panel.ControlCount(), 1u);
  EXPECT_EQ(client.BoundsRect(), Box(0, 0, 200, 100));
}

TEST(ControlTree, AnOwnerFreesNestedControlsInEitherOrder) {
  // Parents inserted into the owner before and after their children; ASan reports any use of a
  // freed parent or child.
  for (bool parentFirst : {true, false}) {
    auto root = std::make_unique<TComponent>();
    auto panel = std::make_unique<TTestPanel>(root.get());
    auto inner = std::make_unique<TTestPanel>(root.get());
    auto label = std::make_unique<TTestLabel>(root.get());
    // The parent links are made before the root owns anything. Moving the unique pointers later
    // does not move the controls, so the links stay valid.
    inner->SetParent(panel.get());
    label->SetParent(inner.get());
    label->SetAlign(alClient);
    inner->SetAlign(alClient);
    if (parentFirst) {
      root->InsertComponent(std::move(panel));
      root->InsertComponent(std::move(inner));
      root->InsertComponent(std::move(label));
    } else {
      root->InsertComponent(std::move(label));
      root->InsertComponent(std::move(inner));
      root->InsertComponent(std::move(panel));
    }
    // The root now destroys its components in an order that depends on how they were inserted, so
    // a parent may go before or after its children.
    root.reset();
  }
}

// --- Alignment --------------------------------------------------------------------------------------

struct ChildSpec {
  TAlign align;
  TRect bounds;  // before aligning
  bool visible = true;
  bool withMargins = false;
  // Zero means no limit. The rows fill these by position, as maximum width, minimum width, maximum
  // height: "30, 0, 100" limits the width to 30 and the height to 100.
  int maxWidth = 0, minWidth = 0, maxHeight = 0;
};

struct AlignCase {
  const char* name;
  int padding;  // every side of the parent
  std::vector<ChildSpec> children;
  // Same index as in children, whatever order the children dock in.
  std::vector<TRect> expected;  // per child
};

// Top and bottom children dock first, then left and right, and client children get the rest. In
// the first row, 50 on top and 40 at the bottom leave a height of 210; 60 on the left and 70 on
// the right leave the client 400 - 60 - 70 = 270 wide.
TEST(ControlAlign, DocksChildrenInsideA400x300Parent) {
  // The margins row uses the default margin of 3. The top child starts at 3,3 and is 394 wide, and
  // the next child begins at 3 + 50 + 3 = 56. After the left child's 40, the client starts at
  // 43,59 with 400 - 40 - 6 = 354 by 244 - 6 = 238.
  const AlignCase cases[] = {
      {"one of each",
       0,
       {{alTop, Box(0, 0, 10, 50)},
        {alBottom, Box(0, 0, 10, 40)},
        {alLeft, Box(0, 0, 60, 10)},
        {alRight, Box(0, 0, 70, 10)},
        {alClient, Box(0, 0, 10, 10)}},
       {Box(0, 0, 400, 50), Box(0, 260, 400, 40), Box(0, 50, 60, 210), Box(330, 50, 70, 210), Box(60, 50, 270, 210)}},
      {"top and bottom before left and right whatever the child order",
       0,
       {{alClient, Box(0, 0, 10, 10)}, {alLeft, Box(0, 0, 30, 10)}, {alTop, Box(0, 0, 10, 20)}},
       {Box(30, 20, 370, 280), Box(0, 20, 30, 280), Box(0, 0, 400, 20)}},
      {"two alTop go by their top",
       0,
       {{alTop, Box(0, 100, 10, 20)}, {alTop, Box(0, 0, 10, 30)}},
       {Box(0, 30, 400, 20), Box(0, 0, 400, 30)}},
      {"two alTop at the same top go in child order",
       0,
       {{alTop, Box(0, 0, 10, 20)}, {alTop, Box(0, 0, 10, 30)}},
       {Box(0, 0, 400, 20), Box(0, 20, 400, 30)}},
      {"two alBottom: the lower one docks first",
       0,
       {{alBottom, Box(0, 200, 10, 20)}, {alBottom, Box(0, 250, 10, 30)}},
       {Box(0, 250, 400, 20), Box(0, 270, 400, 30)}},
      {"two alRight: the one further right docks first",
       0,
       {{alRight, Box(300, 0, 20, 10)}, {alRight, Box(350, 0, 30, 10)}},
       {Box(350, 0, 20, 300), Box(370, 0, 30, 300)}},
      {"two alLeft by their left, two alClient share what is left",
       0,
       {{alLeft, Box(50, 0, 20, 10)}, {alLeft, Box(0, 0, 30, 10)}, {alClient, Box(0, 0, 1, 1)}, {alClient, Box(0, 0, 1, 1)}},
       {Box(30, 0, 20, 300), Box(0, 0, 30, 300), Box(50, 0, 350, 300), Box(50, 0, 350, 300)}},
      {"invisible children keep their bounds and take no space",
       0,
       {{alTop, Box(5, 5, 100, 50), false}, {alTop, Box(0, 0, 10, 30)}, {alClient, Box(0, 0, 1, 1)}, {alLeft, Box(7, 8, 9, 10), false}},
       {Box(5, 5, 100, 50), Box(0, 0, 400, 30), Box(0, 30, 400, 270), Box(7, 8, 9, 10)}},
      {"margins only with AlignWithMargins",
       0,
       {{alTop, Box(0, 0, 10, 50), true, true}, {alLeft, Box(0, 0, 40, 10), true, false}, {alClient, Box(0, 0, 1, 1), true, true}},
       {Box(3, 3, 394, 50), Box(0, 56, 40, 244), Box(43, 59, 354, 238)}},
      {"the parent's padding shrinks the area",
       10,
       {{alTop, Box(0, 0, 10, 50)}, {alRight, Box(0, 0, 30, 10)}, {alClient, Box(0, 0, 1, 1)}},
       {Box(10, 10, 380, 50), Box(360, 60, 30, 230), Box(10, 60, 350, 230)}},
      {"constraints limit the docked size; right docked still ends at the edge",
       0,
       {{alTop, Box(0, 0, 10, 50), true, false, 200},
        {alRight, Box(0, 0, 40, 10), true, false, 30, 0, 100},
        {alClient, Box(0, 0, 1, 1), true, false, 100}},
       {Box(0, 0, 200, 50), Box(370, 50, 30, 100), Box(0, 50, 100, 250)}},
      {"a minimum larger than the space overflows",
       0,
       {{alLeft, Box(0, 0, 350, 10)}, {alClient, Box(0, 0, 1, 1), true, false, 0, 100}},
       {Box(0, 0, 350, 300), Box(350, 0, 100, 300)}},
      {"docked sizes larger than the parent leave the client no width",
       0,
       {{alLeft, Box(0, 0, 300, 10)}, {alRight, Box(0, 0, 200, 10)}, {alClient, Box(0, 0, 1, 1)}},
       {Box(0, 0, 300, 300), Box(200, 0, 200, 300), Box(300, 0, 0, 300)}},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    auto& parent = t.Add<TTestPanel>(nullptr);
    parent.SetBounds(0, 0, 400, 300);
    parent.Padding().SetLeft(c.padding);
    parent.Padding().SetTop(c.padding);
    parent.Padding().SetRight(c.padding);
    parent.Padding().SetBottom(c.padding);
    // The children are set up with aligning off, so that their starting positions decide the order.
    parent.DisableAlign();
    std::vector<TTestLabel*> children;
    for (const ChildSpec& s : c.children) {
      auto& child = t.Add<TTestLabel>(&parent);
      child.Constraints().SetMaxWidth(s.maxWidth);
      child.Constraints().SetMinWidth(s.minWidth);
      child.Constraints().SetMaxHeight(s.maxHeight);
      // These positions matter for children that share an edge: of two alTop children at tops 100
      // and 0, the second docks first although it was added later.
      child.SetBounds(s.bounds.Left, s.bounds.Top, s.bounds.Width(), s.bounds.Height());
      child.SetVisible(s.visible);
      child.SetAlignWithMargins(s.withMargins);
      child.SetAlign(s.align);
      children.push_back(&child);
    }
    // The one layout pass of the row happens here, with the children complete and still at their
    // starting positions.
    parent.EnableAlign();
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->BoundsRect(), c.expected[i]) << "child " << i;
  }
}

TEST(ControlBounds, ConstraintsLimitEverySize) {
  const struct {
    int minWidth, maxWidth, minHeight, maxHeight;
    TRect asked, stored;
  } cases[] = {
      {0, 0, 0, 0, Box(1, 2, 500, 400), Box(1, 2, 500, 400)},    // 0: no limit
      {0, 100, 0, 50, Box(1, 2, 500, 400), Box(1, 2, 100, 50)},  // cut to the maximum
      {60, 0, 30, 0, Box(1, 2, 10, 5), Box(1, 2, 60, 30)},       // raised to the minimum
      {80, 50, 0, 0, Box(0, 0, 70, 10), Box(0, 0, 80, 10)},      // the minimum wins over a smaller maximum
  };
  for (const auto& c : cases) {
    Tree t;
    auto& control = t.Add<TTestLabel>(nullptr);
    control.Constraints().SetMinWidth(c.minWidth);
    control.Constraints().SetMaxWidth(c.maxWidth);
    control.Constraints().SetMinHeight(c.minHeight);
    control.Constraints().SetMaxHeight(c.maxHeight);
    control.SetBounds(c.asked.Left, c.asked.Top, c.asked.Width(), c.asked.Height());
    EXPECT_EQ(control.BoundsRect(), c.stored);
  }
  // A new limit applies to the current size at once.
  Tree t;
  auto& control = t.Add<TTestLabel>(nullptr);
  control.SetBounds(0, 0, 300, 200);
  // The stored width of 300 is cut to 120 without another SetBounds from the test; the height has
  // no limit and stays 200.
  control.Constraints().SetMaxWidth(120);
  EXPECT_EQ(control.BoundsRect(), Box(0, 0, 120, 200));
}

// Margins, Padding and Constraints are made on first change: until then they read as their
// defaults, and the first change still realigns like any later one.
TEST(ControlAlign, UntouchedSubObjectsActAsDefaultsAndTheirFirstChangeRealigns) {
  struct Case {
    const char* name;
    void (*change)(TTestPanel& parent, TTestLabel& top);
    TRect expectedTop, expectedClient;
  };
  // The first row is the base: the top child takes 3 + 50 + 3 = 56. A bottom margin of 10 makes
  // that 63 and leaves the client 237. A left padding of 20 moves the top child to 23 and narrows
  // it to 400 - 20 - 6 = 374. A maximum height of 30 makes it 3 + 30 + 3 = 36, leaving 264.
  const Case cases[] = {
      {"nothing changed", [](TTestPanel&, TTestLabel&) {}, Box(3, 3, 394, 50), Box(0, 56, 400, 244)},
      {"the top child's bottom margin", [](TTestPanel&, TTestLabel& top) { top.Margins().SetBottom(10); },
       Box(3, 3, 394, 50), Box(0, 63, 400, 237)},
      {"the parent's left padding", [](TTestPanel& parent, TTestLabel&) { parent.Padding().SetLeft(20); },
       Box(23, 3, 374, 50), Box(20, 56, 380, 244)},
      {"the top child's maximum height",
       [](TTestPanel&, TTestLabel& top) { top.Constraints().SetMaxHeight(30); }, Box(3, 3, 394, 30),
       Box(0, 36, 400, 264)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    auto& parent = t.Add<TTestPanel>(nullptr);
    parent.SetBounds(0, 0, 400, 300);
    auto& top = t.Add<TTestLabel>(&parent);
    top.SetBounds(0, 0, 10, 50);
    top.SetAlignWithMargins(true);
    top.SetAlign(alTop);
    auto& client = t.Add<TTestLabel>(&parent);
    client.SetAlign(alClient);

    // Reading through a const reference selects the const accessors. The defaults are thus checked
    // without asking for a changeable sub-object before the row makes its first change.
    const TControl& view = top;
    EXPECT_EQ(view.Margins().Left(), 3);
    EXPECT_EQ(view.Margins().Bottom(), 3);
    EXPECT_EQ(std::as_const(parent).Padding().Top(), 0);
    EXPECT_EQ(view.Constraints().MaxHeight(), 0);

    c.change(parent, top);
    EXPECT_EQ(top.BoundsRect(), c.expectedTop);
    EXPECT_EQ(client.BoundsRect(), c.expectedClient);
  }
}

TEST(ControlAlign, RealignsWhenAChildChangesAndWaitsWhileDisabled) {
  Tree t;
  auto& parent = t.Add<TTestPanel>(nullptr);
  parent.SetBounds(0, 0, 400, 300);
  auto& top = t.Add<TTestLabel>(&parent);
  top.SetAlign(alTop);
  top.SetHeight(40);
  auto& client = t.Add<TTestLabel>(&parent);
  client.SetAlign(alClient);
  EXPECT_EQ(client.BoundsRect(), Box(0, 40, 400, 260));

  top.SetHeight(60);  // a docked child's new size moves its neighbours
  EXPECT_EQ(client.BoundsRect(), Box(0, 60, 400, 240));
  // A hidden child gives up its space but keeps its alignment, so making it visible again docks it
  // as before.
  top.SetVisible(false);
  EXPECT_EQ(client.BoundsRect(), Box(0, 0, 400, 300));
  top.SetVisible(true);
  top.SetAlign(alLeft);
  EXPECT_EQ(top.BoundsRect(), Box(0, 0, 400, 300));  // its width was the full width while on top
  top.SetWidth(50);
  EXPECT_EQ(client.BoundsRect(), Box(50, 0, 350, 300));

  // Nested disabling: only the last EnableAlign lays out, once.
  parent.DisableAlign();
  parent.DisableAlign();
  top.SetWidth(80);
  parent.EnableAlign();
  // The width of 80 is already set, but one DisableAlign is still open, so the client keeps the
  // bounds from the earlier width of 50.
  EXPECT_EQ(client.BoundsRect(), Box(50, 0, 350, 300));
  // Cleared so that the count below covers only the final EnableAlign, which must lay the client
  // out exactly once.
  client.BoundsCalls.clear();
  parent.EnableAlign();
  EXPECT_EQ(client.BoundsRect(), Box(80, 0, 320, 300));
  EXPECT_EQ(client.BoundsCalls.size(), 1u);
  parent.EnableAlign();  // unbalanced: ignored
  EXPECT_FALSE(parent.AlignDisabled());
}

TEST(ControlAlign, EveryLayoutChangeGoesThroughTheChildsSetBoundsAndResizedOnlyOnSizeChanges) {
  Tree t;
  auto& parent = t.Add<TTestPanel>(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  auto& child = t.Add<TTestLabel>(&parent);
  child.SetBounds(10, 10, 50, 20);
  // Setup has already called SetBounds and Resized, so both records start afresh before the call
  // under test.
  child.BoundsCalls.clear();
  child.ResizedCount = 0;
  child.SetAlign(alBottom);
  // Docking at the bottom keeps the height of 20, so the top is 100 - 20 = 80. It arrives as one
  // SetBounds call with the final rectangle, not as separate steps for position and size.
  EXPECT_EQ(child.BoundsCalls, std::vector<TRect>{Box(0, 80, 200, 20)});
  EXPECT_EQ(child.ResizedCount, 1);
  // Dropping the alignment leaves the size at 200x20. The next call uses that same size at another
  // position, so the count of resizes must stay at 1.
  child.SetAlign(alNone);
  child.SetBounds(5, 5, 200, 20);  // moved only
  EXPECT_EQ(child.ResizedCount, 1);
}

TEST(ControlAlign, ResizingTheParentRealignsNestedChildren) {
  Tree t;
  auto& form = t.Add<TTestPanel>(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto& panel = t.Add<TTestPanel>(&form);
  panel.SetAlign(alClient);
  auto& button = t.Add<TTestLabel>(&panel);
  button.SetAnchors({akTop, akRight});
  // The panel already fills the 400 wide form here, so the button's right edge is 400 - 320 - 70 =
  // 10 from the panel's edge.
  button.SetBounds(320, 10, 70, 25);
  form.SetBounds(0, 0, 500, 350);
  EXPECT_EQ(panel.BoundsRect(), Box(0, 0, 500, 350));
  // The form's new size reaches the panel through its alignment and the button through the panel:
  // 500 - 10 - 70 = 420.
  EXPECT_EQ(button.BoundsRect(), Box(420, 10, 70, 25));
}

// The child starts at 20,10 with 40x20, which is 140 from the right and 70 from the bottom. Right
// and bottom anchors give 300 - 140 - 40 = 120 and 160 - 70 - 20 = 70. Without anchors the centre
// stays at a fifth of the parent: 60 of 300 and 32 of 160, so the corner lands at 40,22.
TEST(ControlAnchors, FollowTheParentsSizeFromWhenTheBoundsWereSet) {
  struct Case {
    const char* name;
    TAnchors anchors;
    int maxWidth;
    TRect grown;  // after the parent went from 200x100 to 300x160
  } cases[] = {
      {"left top stays", {akLeft, akTop}, 0, Box(20, 10, 40, 20)},
      {"right bottom keep their distance", {akRight, akBottom}, 0, Box(120, 70, 40, 20)},
      {"top right", {akTop, akRight}, 0, Box(120, 10, 40, 20)},
      {"both pairs stretch", {akLeft, akTop, akRight, akBottom}, 0, Box(20, 10, 140, 80)},
      {"none keeps the relative centre", {}, 0, Box(40, 22, 40, 20)},
      {"a stretch stops at MaxWidth", {akLeft, akRight, akTop}, 100, Box(20, 10, 100, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    auto& parent = t.Add<TTestPanel>(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    auto& child = t.Add<TTestLabel>(&parent);
    child.Constraints().SetMaxWidth(c.maxWidth);
    child.SetAnchors(c.anchors);
    // These bounds, together with the parent's size of 200x100, become the reference for both
    // resizes below.
    child.SetBounds(20, 10, 40, 20);
    parent.SetBounds(0, 0, 300, 160);
    EXPECT_EQ(child.BoundsRect(), c.grown);
    // Back to the first size: the child is where it started (no drift, constraints undone).
    parent.SetBounds(0, 0, 200, 100);
    // Placement is worked out from the stored reference, not from the last result. In the MaxWidth
    // row the stretch to 140 was cut to 100, yet the original 40 comes back.
    EXPECT_EQ(child.BoundsRect(), Box(20, 10, 40, 20));
  }
}

TEST(ControlAnchors, BoundsSetAfterAResizeAreTheNewReference) {
  Tree t;
  auto& parent = t.Add<TTestPanel>(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  auto& child = t.Add<TTestLabel>(&parent);
  child.SetAnchors({akTop, akRight});
  // The right edge is 200 - 150 - 40 = 10 from the parent's, so at a width of 300 the child moves
  // to 300 - 10 - 40 = 250.
  child.SetBounds(150, 0, 40, 20);
  parent.SetWidth(300);
  EXPECT_EQ(child.Left(), 250);
  child.SetLeft(100);  // now 160 from the right edge
  parent.SetWidth(260);
  // The distance of 160 holds from the new reference: 260 - 160 - 40 = 60. The earlier distance of
  // 10 no longer counts.
  EXPECT_EQ(child.Left(), 60);
  // A child that joins a parent records that parent's size.
  auto& other = t.Add<TTestPanel>(nullptr);
  other.SetBounds(0, 0, 100, 100);
  child.SetParent(&other);
  other.SetWidth(150);
  // The child arrived at left 60 with a width of 40, exactly at the right edge of the 100 wide
  // parent. At 150 it must still touch that edge: 150 - 40 = 110.
  EXPECT_EQ(child.Left(), 110);
}

// --- Font, colour and the other values that follow the parent ----------------------------------------

class TCountingFont : public TFont {
 public:
  std::vector<bool> Calls;  // colorOnly per notification

 protected:
  void Changed(bool colorOnly) override {
    // The flag is true when only the colour changed and false when anything else did.
    Calls.push_back(colorOnly);
    TFont::Changed(colorOnly);
  }
};

TEST(Font, SizeAndHeightConvertAt96PixelsPerInch) {
  const struct {
    int size, height;
  } pairs[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {0, 0}, {-12, 16}};
  for (const auto& p : pairs) {
    TFont f;
    f.SetSize(p.size);
    EXPECT_EQ(f.Height(), p.height) << "size " << p.size;
    TFont g;
    g.SetHeight(p.height);
    EXPECT_EQ(g.Size(), p.size) << "height " << p.height;
  }
  TFont odd;
  odd.SetHeight(-15);  // 11.25 points
  EXPECT_EQ(odd.Size(), 11);
  odd.SetHeight(-14);  // 10.5 points: halves round away from zero
  EXPECT_EQ(odd.Size(), 11);
}

TEST(Font, NotifiesOncePerEffectiveChange) {
  TCountingFont font;
  int onChange = 0;
  font.OnChange = [&](TFont&) { ++onChange; };
  TFont source;
  source.SetName("Arial");
  source.SetSize(12);
  source.SetStyle({fsBold, fsItalic});
  source.SetColor(clRed);
  // Name, size, style and colour all differ, yet the font reports them as one change. The flag is
  // false because the colour is not the only difference.
  font.Assign(source);
  EXPECT_EQ(font.Calls, std::vector<bool>{false});
  EXPECT_EQ(onChange, 1);
  EXPECT_EQ(font.Name(), "Arial");
  EXPECT_EQ(font.Height(), -16);
  EXPECT_EQ(font.Style(), (TFontStyles{fsBold, fsItalic}));
  font.Assign(source);  // nothing differs
  font.SetName("Arial");
  EXPECT_EQ(font.Calls.size(), 1u);
  source.SetColor(clBlue);
  font.Assign(static_cast<const TPersistent&>(source));  // the generic entry takes the same path
  EXPECT_EQ(font.Calls, (std::vector<bool>{false, true}));
  font.SetSize(12);  // the same height
  // This is the call behind the third notification; setting the size just before adds none,
  // because the height is already -16.
  font.SetQuality(fqClearType);
  EXPECT_EQ(font.Calls, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(onChange, 3);
}

TEST(Font, IsDefault) {
  TFont font;
  EXPECT_TRUE(font.IsDefault());
  // The name is compared without regard to case, so this still counts as the default font.
  font.SetName("TAHOMA");
  font.SetQuality(fqClearType);  // not part of the rule
  EXPECT_TRUE(font.IsDefault());
  // Each change is made alone on a fresh font, so every one of them must be enough by itself to
  // end the default state.
  const std::function<void(TFont&)> changes[] = {
      [](TFont& f) { f.SetName("Arial"); },         [](TFont& f) { f.SetSize(9); },
      [](TFont& f) { f.SetColor(clBlack); },        [](TFont& f) { f.SetStyle({fsUnderline}); },
      [](TFont& f) { f.SetPitch(fpFixed); },        [](TFont& f) { f.SetOrientation(900); },
  };
  for (const auto& change : changes) {
    TFont f;
    change(f);
    EXPECT_FALSE(f.IsDefault());
  }
}

TEST(ControlInherit, FontAndColourFollowTheParentUntilSetOwnValues) {
  Tree t;
  auto& form = t.Add<TTestPanel>(nullptr);
  auto& panel = t.Add<TTestPanel>(&form);
  auto& label = t.Add<TTestLabel>(&panel);
  // Zeroed after the tree is built, so the counts below cover only the changes made on the form.
  label.FontChanges = label.ColorChanges = 0;

  // Changing the form's font through its accessor also makes the font the form's own, which is why
  // ParentFont is false for it afterwards.
  form.Font().SetName("Arial");  // a change reaches the grandchild once
  form.SetColor(clYellow);
  EXPECT_EQ(label.Font().Name(), "Arial");
  EXPECT_EQ(label.Color(), clYellow);
  EXPECT_EQ(label.FontChanges, 1);
  EXPECT_EQ(label.ColorChanges, 1);
  EXPECT_TRUE(label.ParentFont());
  EXPECT_FALSE(form.ParentFont());
  EXPECT_FALSE(form.ParentColor());

  TFont own;
  own.SetName("Courier New");
  panel.SetFont(own);  // the panel's own font; its child follows it now
  panel.SetColor(clWhite);
  // These changes must stop at the panel, which has its own values now. The label follows the
  // panel, so they do not reach it either.
  form.Font().SetSize(14);
  form.SetColor(clRed);
  EXPECT_FALSE(panel.ParentFont());
  EXPECT_EQ(panel.Font().Name(), "Courier New");
  // SetFont takes the whole font, not just the name: the panel shows the default size of 8 from
  // own, not the form's 14.
  EXPECT_EQ(panel.Font().Size(), 8);
  EXPECT_EQ(panel.Color(), clWhite);
  EXPECT_EQ(label.Font().Name(), "Courier New");
  EXPECT_EQ(label.Color(), clWhite);

  // Following again takes the form's present values at once and passes them down, so the label
  // changes without being touched.
  panel.SetParentFont(true);
  panel.SetParentColor(true);
  EXPECT_EQ(label.Font().Name(), "Arial");
  EXPECT_EQ(label.Font().Size(), 14);
  EXPECT_EQ(label.Color(), clRed);

  // A new parent's values are taken on arrival.
  auto& other = t.Add<TTestPanel>(nullptr);
  other.Font().SetName("Verdana");
  other.SetShowHint(true);
  other.SetRTL(true);
  label.SetParent(&other);
  EXPECT_EQ(label.Font().Name(), "Verdana");
  EXPECT_TRUE(label.ShowHint());
  EXPECT_TRUE(label.RTL());
  // An explicit value ends the following, even though it is set on the child and the parent stays
  // as it is.
  label.SetShowHint(false);
  EXPECT_FALSE(label.ParentShowHint());
  // Switched off and on again so that the parent really changes twice; the label must ignore both
  // changes.
  other.SetShowHint(false);
  other.SetShowHint(true);
  EXPECT_FALSE(label.ShowHint());
}

TEST(ControlName, CaptionAndTextFollowTheNameWhileTheyEqualIt) {
  Tree t;
  auto& a = t.Add<TTestLabel>(nullptr);
  a.SetName("Label1");  // empty caption equals the empty old name
  EXPECT_EQ(a.Caption(), "Label1");
  EXPECT_EQ(a.Text(), "Label1");
  // From here the text differs from the name, so the next rename moves the caption only.
  a.SetText("typed");
  a.SetName("Label2");
  EXPECT_EQ(a.Caption(), "Label2");
  EXPECT_EQ(a.Text(), "typed");
  EXPECT_THROW(a.SetName("no good"), EZelComponentError);
  // The refused name must not have reached the caption, although the caption was still following
  // the name.
  EXPECT_EQ(a.Caption(), "Label2");
}

// --- Descriptions -----------------------------------------------------------------------------------

const char* const kTree = R"(object Form1: TTestPanel
  Left = 0
  Top = 0
  Width = 400
  Height = 300
  Padding.Left = 4
  Font.Height = -13
  Font.Name = 'Arial'
  Font.Style = [fsBold]
  ParentFont = False
  Color = clBtnFace
  ParentColor = False
  object Panel1: TTestPanel
    Left = 4
    Top = 0
    Width = 396
    Height = 41
    AlignWithMargins = True
    Margins.Left = 0
    Margins.Top = 0
    Margins.Right = 0
    Margins.Bottom = 5
    Align = alTop
    object Button1: TTestLabel
      Left = 320
      Top = 8
      Width = 70
      Height = 25
      ShowHint = True
      ParentShowHint = False
      Constraints.MinWidth = 50
      Anchors = [akTop, akRight]
      TabOrder = 2
      Caption = 'OK'
    end
  end
  object Memo1: TTestLabel
    Left = 4
    Top = 49
    Width = 396
    Height = 251
    Visible = False
    Align = alClient
    Font.Color = clRed
    Font.Height = -13
    Font.Name = 'Arial'
    Font.Style = [fsBold]
    ParentFont = False
    Text = 'notes'
  end
end
)";

TEST(ControlDescription, ATreeReadsAndWritesBack) {
  RegisterClass<TTestPanel>();
  RegisterClass<TTestLabel>();
  // The root object already exists, so the reader fills it from the outer entry and creates only
  // the nested controls.
  TTestPanel form(nullptr);
  LoadFromDescription(form, kTree);

  // The loaded form owns the nested controls at any depth, so Button1 is found on the form
  // although its parent is the panel.
  auto* panel = dynamic_cast<TTestPanel*>(form.FindComponent("Panel1"));
  auto* button = dynamic_cast<TTestLabel*>(form.FindComponent("Button1"));
  auto* memo = dynamic_cast<TTestLabel*>(form.FindComponent("Memo1"));
  ASSERT_TRUE(panel && button && memo);
  EXPECT_EQ(panel->Parent(), &form);
  EXPECT_EQ(button->Parent(), panel);
  EXPECT_EQ(memo->Parent(), &form);
  EXPECT_EQ(button->Font().Name(), "Arial");  // inherited through the panel
  EXPECT_EQ(button->Font().Size(), 10);
  EXPECT_EQ(button->Color(), clBtnFace);
  EXPECT_EQ(button->Caption(), "OK");
  EXPECT_EQ(panel->Caption(), "");  // named while loading: the name is not taken as caption
  EXPECT_EQ(memo->Font().Color(), clRed);
  EXPECT_EQ(button->Constraints().MinWidth(), 50);

  // The comparison is exact, so kTree must keep the writer's property order and leave out what the
  // writer omits, such as Button1's inherited font. Memo1 is hidden and therefore not aligned: its
  // stored top of 49 survives, where docking would give 41 + 5 = 46.
  EXPECT_EQ(WriteDescription(form), kTree);

  // The anchors and the alignment are live after loading.
  form.SetBounds(0, 0, 500, 300);
  // The form's left padding of 4 leaves 500 - 4 = 496 for the panel, whose height stays 41.
  EXPECT_EQ(panel->BoundsRect(), Box(4, 0, 496, 41));
  // The button was 396 - 320 - 70 = 6 from the panel's right edge, so it moves to 496 - 6 - 70 =
  // 420.
  EXPECT_EQ(button->BoundsRect(), Box(420, 8, 70, 25));
}

TEST(ControlDescription, AModuleNestsEachControlOnceUnderItsParent) {
  RegisterClass<TTestPanel>();
  RegisterClass<TTestLabel>();
  Tree t;
  t.root.SetName("Module1");
  auto& panel = t.Add<TTestPanel>(nullptr, "Panel1");
  t.Add<TTestLabel>(nullptr, "Loose");
  // The root owns this button just as it owns the panel, so a writer that simply listed owned
  // components would write it twice: at the top level and inside the panel.
  t.Add<TTestLabel>(&panel, "Button1");
  const std::string text = WriteDescription(t.root);
  EXPECT_EQ(text.find("object Button1"), text.rfind("object Button1")) << text;
  // Two spaces are used per level, so four show that the button is inside the panel. It also
  // proves the button was written at all, which the comparison above cannot: both searches give
  // the same result when nothing is found.
  EXPECT_NE(text.find("\n    object Button1: TTestLabel"), std::string::npos) << text;

  TComponent copy;
  LoadFromDescription(copy, text);
  auto* panelCopy = dynamic_cast<TControl*>(copy.FindComponent("Panel1"));
  auto* buttonCopy = dynamic_cast<TControl*>(copy.FindComponent("Button1"));
  auto* looseCopy = dynamic_cast<TControl*>(copy.FindComponent("Loose"));
  ASSERT_TRUE(panelCopy && buttonCopy && looseCopy);
  EXPECT_EQ(buttonCopy->Parent(), panelCopy);
  // The root is a plain component, not a control, so top-level controls are owned by it but have
  // no parent.
  EXPECT_EQ(panelCopy->Parent(), nullptr);
  EXPECT_EQ(looseCopy->Parent(), nullptr);
  EXPECT_EQ(WriteDescription(copy), text);
}

TEST(ControlDescription, AlignmentWaitsForTheEndOfReading) {
  // The panel was stored 100 wide; it fills the form only once everything is read, so the button
  // inside it keeps its distance to the panel's stored right edge.
  RegisterClass<TTestPanel>();
  RegisterClass<TTestLabel>();
  TTestPanel form(nullptr);
  LoadFromDescription(form, R"(object Form1: TTestPanel
  Width = 400
  Height = 300
  object Panel1: TTestPanel
    Width = 100
    Height = 50
    Align = alClient
    object Button1: TTestLabel
      Left = 80
      Width = 10
      Height = 10
      Anchors = [akTop, akRight]
    end
  end
end
)");
  auto* panel = dynamic_cast<TControl*>(form.FindComponent("Panel1"));
  auto* button = dynamic_cast<TControl*>(form.FindComponent("Button1"));
  ASSERT_TRUE(panel && button);
  EXPECT_EQ(panel->BoundsRect(), Box(0, 0, 400, 300));
  // The stored distance is 100 - 80 - 10 = 10, which gives 400 - 10 - 10 = 380. Had the panel
  // filled the form before the button was read, the distance would have been 310 and the button
  // would have stayed at 80.
  EXPECT_EQ(button->BoundsRect(), Box(380, 0, 10, 10));
}

TEST(ControlDescription, AChildOfAControlThatTakesNoChildrenIsAReadError) {
  RegisterClass<TTestPanel>();
  RegisterClass<TTestLabel>();
  TTestPanel form(nullptr);
  try {
    // B opens on the third line, inside a label that takes no children. The refusal from the
    // parent link has to come out as a read error that carries both that line and the original
    // message.
    LoadFromDescription(form, "object Form1: TTestPanel\n  object A: TTestLabel\n    object B: TTestLabel\n    end\n  end\nend\n");
    ADD_FAILURE() << "no error";
  } catch (const EZelReadError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_NE(std::string(e.what()).find("TZelControl can not accept child controls."), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zel
