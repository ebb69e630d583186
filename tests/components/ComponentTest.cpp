// Owners, names, free notification and Assign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/components/TestClasses.h"

namespace zel::test {
namespace {

TEST(Component, OwnerHoldsAndFindsByNameCaseInsensitive) {
  TWidget owner;
  TWidget& a = owner.Insert(std::make_unique<TWidget>(&owner));
  a.SetName("Button1");
  EXPECT_EQ(a.Owner(), &owner);
  EXPECT_EQ(owner.FindComponent("BUTTON1"), &a);
  EXPECT_EQ(owner.FindComponent("Button2"), nullptr);

  auto b = std::make_unique<TWidget>(&owner);
  EXPECT_THROW(b->SetName("button1"), EZelComponentError);  // the owner already has one
  EXPECT_THROW(b->SetName("1abc"), EZelComponentError);     // not an identifier
  b->SetName("Button2");
  owner.Insert(std::move(b));
  EXPECT_EQ(owner.ComponentCount(), 2u);
  TWidget& c = owner.Insert(std::make_unique<TWidget>(&owner));
  c.SetName("PanelA");  // names differing in the case of their last letter are the same name
  EXPECT_EQ(owner.FindComponent("panela"), &c);
  EXPECT_EQ(owner.FindComponent("PanelB"), nullptr);
  EXPECT_THROW(owner.Insert(std::make_unique<TWidget>(&owner)).SetName("PANELa"), EZelComponentError);

  std::unique_ptr<TComponent> released = owner.RemoveComponent(a);
  ASSERT_TRUE(released);
  EXPECT_EQ(released->Owner(), nullptr);
  EXPECT_EQ(owner.FindComponent("Button1"), nullptr);
}

// An owner with many components looks names up through an index: renames, removals and
// duplicates must behave exactly as in a small owner.
TEST(Component, ManyOwnedComponentsKeepNamesUniqueThroughRenamesAndRemovals) {
  TWidget owner;
  std::vector<TWidget*> widgets;
  for (int i = 0; i < 200; ++i) {
    TWidget& w = owner.Insert(std::make_unique<TWidget>(&owner));
    w.SetName("W" + std::to_string(i));
    widgets.push_back(&w);
  }
  EXPECT_EQ(owner.FindComponent("w150"), widgets[150]);
  EXPECT_THROW(widgets[3]->SetName("W150"), EZelComponentError);

  widgets[150]->SetName("Renamed");
  EXPECT_EQ(owner.FindComponent("W150"), nullptr);
  EXPECT_EQ(owner.FindComponent("RENAMED"), widgets[150]);
  widgets[3]->SetName("W150");  // the old name is free again
  EXPECT_EQ(owner.FindComponent("W150"), widgets[3]);

  owner.RemoveComponent(*widgets[3]).reset();
  EXPECT_EQ(owner.FindComponent("W150"), nullptr);
  auto late = std::make_unique<TWidget>(&owner);
  late->SetName("W150");
  TWidget& inserted = owner.Insert(std::move(late));
  EXPECT_EQ(owner.FindComponent("w150"), &inserted);
  auto clash = std::make_unique<TWidget>(nullptr);
  clash->SetName("W7");
  EXPECT_THROW(owner.Insert(std::move(clash)), EZelComponentError);
}

TEST(Component, FreeNotificationClearsReferencesToADestroyedPeer) {
  TWidget owner;
  TWidget& a = owner.Insert(std::make_unique<TWidget>(&owner));
  {
    TWidget other;  // not owned by anyone: only the free notification tells `a`
    a.SetBuddy(&other);
    EXPECT_EQ(a.Buddy(), &other);
  }
  EXPECT_EQ(a.Buddy(), nullptr);

  // A sibling removed from the owner is announced to the owner's other components.
  TWidget& b = owner.Insert(std::make_unique<TWidget>(&owner));
  a.SetBuddy(&b);
  owner.RemoveComponent(b).reset();
  EXPECT_EQ(a.Buddy(), nullptr);

  // Destroying the owner destroys both ends of a reference without touching freed memory.
  auto tree = std::make_unique<TWidget>();
  TWidget& x = tree->Insert(std::make_unique<TWidget>(tree.get()));
  TWidget& y = tree->Insert(std::make_unique<TWidget>(tree.get()));
  x.SetBuddy(&y);
  y.SetBuddy(&x);
  tree.reset();
}

TEST(Persistent, AssignCopiesPublishedValuesNestedObjectsAndCollections) {
  TWidget source;
  source.SetWidth(7);
  source.SetCaption("hi");
  source.SetLines({"a", "b"});
  source.Font().SetStyle({fsBold});
  source.Points().Add().SetX(3);
  source.OnClick = [](TComponent*) {};

  TTestForm target;  // a descendant takes the shared part
  target.Assign(source);
  EXPECT_EQ(target.Width(), 7);
  EXPECT_EQ(target.Caption(), "hi");
  EXPECT_EQ(target.Lines(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(target.Font().Style().Contains(fsBold));
  ASSERT_EQ(target.Points().Count(), 1u);
  EXPECT_EQ(target.Points()[0].X(), 3);
  EXPECT_FALSE(target.OnClick);  // handlers are not values

  TFont font;
  EXPECT_THROW(font.Assign(source), EZelAssignError);
}

}  // namespace
}  // namespace zel::test
