/*
 * Implements an owning list whose items all come from the factory given at construction, so Assign
 * fills a copy with this collection's own item type and leaves each item to copy its counterpart's
 * contents.
 */
#include "platform/components/Collection.h"

#include <stdexcept>

namespace zel {

const TClassInfo& TCollectionItem::StaticClassInfo() {
  static const TClassInfo info("TCollectionItem", &TPersistent::StaticClassInfo());
  return info;
}

const TClassInfo& TCollection::StaticClassInfo() {
  static const TClassInfo info("TCollection", &TPersistent::StaticClassInfo());
  return info;
}

TCollection::TCollection(TItemFactory makeItem) : makeItem_(std::move(makeItem)) {}

TCollectionItem& TCollection::Add() {
  items_.push_back(makeItem_());
  return *items_.back();
}

void TCollection::Delete(size_t index) {
  if (index >= items_.size()) throw std::out_of_range("Collection index out of range");
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (!other) throw EZelAssignError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
  if (other == this) return;
  // The copies are built aside and moved in last: if the factory or an item's Assign throws, the
  // old items are still in place.
  std::vector<std::unique_ptr<TCollectionItem>> copies;
  for (const auto& item : other->items_) {
    copies.push_back(makeItem_());
    copies.back()->Assign(*item);
  }
  items_ = std::move(copies);
}

}  // namespace zel
