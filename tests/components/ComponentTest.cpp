// Owners, names, free notification and Assign.
#include <gtest/gtest.h>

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

  std::unique_ptr<TComponent> released = owner.RemoveComponent(a);
  ASSERT_TRUE(released);
  EXPECT_EQ(released->Owner(), nullptr);
  EXPECT_EQ(owner.FindComponent("Button1"), nullptr);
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
