// Collections: a published list of items of one persistent class, written in a description as
// "Name = <item ... end item ... end>" ("<>" when empty). The collection owns its items.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/components/Persistent.h"

namespace zel {

class TCollectionItem : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TCollection : public TPersistent {
 public:
  using TItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;
  explicit TCollection(TItemFactory makeItem);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TCollectionItem& Add();
  size_t Count() const { return items_.size(); }
  TCollectionItem& Item(size_t index) { return *items_.at(index); }
  const TCollectionItem& Item(size_t index) const { return *items_.at(index); }
  void Delete(size_t index);
  void Clear() { items_.clear(); }

  // Replaces the items with copies of the source collection's items.
  void Assign(const TPersistent& source) override;

 private:
  TItemFactory makeItem_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

// A collection whose items are of class TItem.
template <class TItem>
class TCollectionOf : public TCollection {
 public:
  TCollectionOf() : TCollection([] { return std::make_unique<TItem>(); }) {}
  TItem& Add() { return static_cast<TItem&>(TCollection::Add()); }
  TItem& operator[](size_t index) { return static_cast<TItem&>(Item(index)); }
  const TItem& operator[](size_t index) const { return static_cast<const TItem&>(Item(index)); }
};

}  // namespace zel
