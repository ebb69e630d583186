// Containers: the layout a container sends, how a child's Align and LayoutConfig turn into client
// layout configuration, and attaching and detaching children after render.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/StrUtils.h"
#include "tests/component_model/ComponentModelFixture.h"

namespace zel {
namespace {

using test::ComponentModelTest;

// Runs a table of container layouts through one loop, then checks alignment and reparenting in
// separate tests. Each table row names a container class, an alignment mode and a layout, lets
// Setup adjust the container and its child, and lists text that the rendered script must or must
// not contain. The loop works on a form that is already rendered, so its script holds just what a
// row adds. The later tests compare bounds and, for moved children, the exact script.
struct TLayoutCase {
  const char* Name;
  const char* ExtClass;  // of the container
  TZelAlignmentControl Mode;
  // An empty string means SetLayout is not called, so the container keeps the layout it was
  // created with.
  const char* Layout;
  // Runs after the bounds, mode and layout are set and before rendering, so a row can override
  // what the loop has set up.
  std::function<void(TZelContainer&, TZelControl&)> Setup;
  // An "@" in these strings is replaced by the child's client object name, which is known only
  // once the child exists.
  std::vector<std::string> Present;
  // Searched for as written, without replacing "@". A short fragment such as "x:7" therefore rules
  // out that text anywhere in the script.
  std::vector<std::string> Absent;
};

TEST_F(ComponentModelTest, LayoutsAndChildLayoutConfiguration) {
  const std::vector<TLayoutCase> cases = {
      {"attributes make a layout object", "Ext.container.Container", zelAlignmentClient, "vbox",
       [](TZelContainer& box, TZelControl&) {
         box.LayoutAttribs().SetAlign("stretch");
         box.LayoutAttribs().SetPack("start");
       },
       {"layout:{type:\"vbox\",align:\"stretch\",pack:\"start\"}"}, {}},
      {"a layout object is sent as it stands", "Ext.container.Container", zelAlignmentClient, "{type:\"hbox\"}",
       [](TZelContainer& box, TZelControl&) { box.LayoutAttribs().SetAlign("middle"); },
       {"layout:{type:\"hbox\"}"}, {"middle"}},
      {"absolute keeps positions", "Ext.container.Container", zelAlignmentClient, "absolute",
       [](TZelContainer&, TZelControl&) {}, {"layout:\"absolute\"", "x:7,y:8"}, {}},
      {"other layouts drop positions", "Ext.container.Container", zelAlignmentClient, "hbox",
       [](TZelContainer&, TZelControl&) {}, {"layout:\"hbox\"", "width:50,height:20"}, {"x:7"}},
      {"unless the child keeps its position", "Ext.container.Container", zelAlignmentClient, "hbox",
       [](TZelContainer&, TZelControl& c) { c.LayoutConfig().SetIgnorePosition(false); }, {"x:7,y:8"}, {}},
      {"docked in a panel without region", "Ext.panel.Panel", zelAlignmentClient, "border",
       [](TZelContainer&, TZelControl& c) { c.SetAlign(alTop); },
       {"dock:\"top\"", ".remove(@,false);", ".addDocked(@);", "height:20"}, {"width:50"}},
      {"with a region only the dock", "Ext.panel.Panel", zelAlignmentClient, "border",
       [](TZelContainer&, TZelControl& c) {
         c.SetAlign(alTop);
         // The region is trimmed and put in lower case on its way to the client: " North " is
         // expected as "north".
         c.LayoutConfig().SetRegion(" North ");
       },
       {"dock:\"top\"", "region:\"north\"", "height:20"}, {"addDocked", "width:50"}},
      {"fit ignores the bounds", "Ext.container.Container", zelAlignmentClient, "fit",
       [](TZelContainer&, TZelControl&) {}, {"layout:\"fit\""}, {"width:50", "height:20", "x:7"}},
      {"anchor with two values ignores both sizes", "Ext.container.Container", zelAlignmentClient, "anchor",
       [](TZelContainer&, TZelControl& c) { c.LayoutConfig().SetAnchor("100% 50%"); },
       {"anchor:\"100% 50%\""}, {"width:50", "height:20"}},
      {"percent width", "Ext.container.Container", zelAlignmentClient, "hbox",
       [](TZelContainer&, TZelControl& c) { c.LayoutConfig().SetWidth("%30"); }, {"width:\"30%\""}, {"width:50"}},
      {"anchor size", "Ext.container.Container", zelAlignmentClient, "anchor",
       [](TZelContainer& box, TZelControl&) { box.LayoutAttribs().SetAnchorWidth(640); },
       {"anchorSize:{width:640}"}, {}},
      {"server mode sends only the default layout", "Ext.container.Container", zelAlignmentServer, "table",
       [](TZelContainer& box, TZelControl& c) {
         // In server mode neither this column count nor the "table" layout reaches the client. The
         // child is placed by the server instead: docked on top, it gets the container's width of
         // 120 and keeps its height of 20.
         box.LayoutAttribs().SetColumns(3);
         c.SetAlign(alTop);
       },
       {"layout:\"absolute\"", "width:120,height:20,x:0,y:0"}, {"table", "columns", "dock"}},
      {"auto scroll", "Ext.container.Container", zelAlignmentServer, "",
       [](TZelContainer& box, TZelControl&) { box.SetAutoScroll(true); }, {"autoScroll:true"}, {}},
      {"no auto scroll", "Ext.container.Container", zelAlignmentServer, "",
       [](TZelContainer&, TZelControl&) {}, {}, {"autoScroll"}},
  };
  // Renders the bare form first. Without this, the first row's script would also contain the
  // creation of the form, and the checks for absent text would search that too.
  Render();
  for (const TLayoutCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    NextEvent();
    auto& box = NewComponent<TZelCustomContainerPanel>(*form, tc.ExtClass);
    box.SetParent(form);
    box.SetBounds(0, 0, 120, 90);
    box.SetAlignmentControl(tc.Mode);
    if (*tc.Layout) box.SetLayout(tc.Layout);
    TZelControl& child = AddControl("", &box);
    child.SetBounds(7, 8, 50, 20);
    tc.Setup(box, child);
    const std::string text = Render();
    const std::string name = ObjectName(child);
    for (const std::string& p : tc.Present)
      EXPECT_NE(text.find(ReplaceAll(p, "@", name)), std::string::npos) << p << "\n" << text;
    for (const std::string& a : tc.Absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    // Child and container go before the next row, so that row starts from the bare form again.
    FreeComponent(&child);
    FreeComponent(&box);
  }
}

// Before the first render a container aligns only when an aligned child arrives or changes: an
// anchored child placed in an alClient container is placed against the container's aligned size.
TEST_F(ComponentModelTest, AnchoredChildOfAnAlignedContainerKeepsItsPlaceAtTheFirstRender) {
  auto& outer = AddContainer<TZelCustomContainerPanel>("Outer", form);
  outer.SetBounds(0, 0, 200, 100);
  auto& inner = AddContainer<TZelCustomContainerPanel>("Inner", &outer);
  inner.SetAlign(alClient);
  // The inner container must have its aligned size already, before any render, because the
  // corner's anchors are measured against it below.
  EXPECT_EQ(Bounds(inner), (TZelBounds{0, 0, 200, 100}));
  TZelControl& corner = AddControl("Corner", &inner);
  corner.SetBounds(150, 70, 40, 20);
  // The corner ends 10 short of both edges: 200 - 150 - 40 = 10 and 100 - 70 - 20 = 10.
  corner.SetAnchors({akRight, akBottom});
  Render();
  EXPECT_EQ(Bounds(corner), (TZelBounds{150, 70, 40, 20}));
  NextEvent();
  outer.SetBounds(0, 0, 260, 130);
  Render();
  // The inner container has followed the outer one to 260x130. Keeping the distances of 10 gives a
  // left of 260 - 10 - 40 = 210 and a top of 130 - 10 - 20 = 100.
  EXPECT_EQ(Bounds(corner), (TZelBounds{210, 100, 40, 20}));
}

TEST_F(ComponentModelTest, AlignmentModeFollowsTheParentUntilSetOtherwise) {
  auto& outer = AddContainer<TZelCustomContainerPanel>("Outer", form);
  auto& inner = AddContainer<TZelCustomContainerPanel>("Inner", &outer);
  outer.SetAlignmentControl(zelAlignmentClient);
  EXPECT_EQ(inner.EffectiveAlignment(), zelAlignmentClient);
  // Setting a mode of its own also turns off following the parent, even though the parent still
  // uses client alignment.
  inner.SetAlignmentControl(zelAlignmentServer);
  EXPECT_FALSE(inner.ParentAlignmentControl());
  EXPECT_EQ(inner.EffectiveAlignment(), zelAlignmentServer);
}

TEST_F(ComponentModelTest, ChildrenMovedAfterRenderAreRemovedAddedAndRealigned) {
  auto& left = AddContainer<TZelCustomContainerPanel>("Left", form);
  auto& right = AddContainer<TZelCustomContainerPanel>("Right", form);
  left.SetBounds(0, 0, 100, 100);
  right.SetBounds(100, 0, 200, 100);
  TZelControl& c = AddControl("C", &left);
  c.SetAlign(alClient);
  Render();
  EXPECT_EQ(Bounds(c), (TZelBounds{0, 0, 100, 100}));
  NextEvent();
  c.SetParent(&right);
  const std::string moved = Render();
  EXPECT_EQ(Bounds(c), (TZelBounds{0, 0, 200, 100}));
  // A move between two live containers sends only an add, with no remove from the old one.
  // Position 0,0 is the same in both containers, so just the new size follows. O8 is Left, O10 is
  // Right and O18 is C.
  EXPECT_EQ(moved, "O10.add(O18);_ssz_(O18,200,100);");
  NextEvent();
  c.SetParent(nullptr);
  // Without a new parent the child is taken out but not destroyed on the client, and then hidden.
  // That is why it can come back below.
  EXPECT_EQ(Render(), "O10.remove(O18,false);O18.hide();");
  NextEvent();
  c.SetParent(&left);
  // The returning child has to be shown again after the add, and it shrinks from 200 to Left's
  // width of 100.
  EXPECT_EQ(Render(), "O8.add(O18);O18.show();_ssz_(O18,100,100);");
  EXPECT_TRUE(form->TabOrderChangedSinceRecompute());
}

}  // namespace
}  // namespace zel
