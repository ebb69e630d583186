/*
 * Edits the pending answer text in place, finding component code by the comments that creation
 * scripts leave in it. Both edits start from an object's declaration anchor and do nothing when a
 * landmark they need is absent. They depend on the markers, so they have to run before cleaning
 * strips them.
 */
#include "jsmodel/ComponentMarkers.h"

#include "jsmodel/ExtThread.h"

namespace zel {

std::string ComponentMarker(std::string_view Name) { return "/*[" + std::string(Name) + "]*/"; }

void InsertAtComponentMarker(TExtThread& Session, std::string_view Name, std::string_view Text) {
  TResponseText& response = Session.Response;
  auto declaration = response.FindAnchor(Name);
  if (!declaration) return;
  if (auto marker = response.Find(ComponentMarker(Name), *declaration)) response.Insert(*marker, Text);
}

void HoistComponentBlock(TExtThread& Session, std::string_view Name, std::string_view BeforeName) {
  TResponseText& response = Session.Response;
  const std::string beforeHead = "/*var*/ " + std::string(BeforeName) + "=new";
  auto before = response.Find(beforeHead);
  auto declaration = response.FindAnchor(Name);
  // An anchor ahead of the container's declaration means the item already exists first, so nothing
  // has to move.
  if (!before || !declaration || *declaration < *before) return;
  auto blockStart = response.FindLastBefore("/*var*/ " + std::string(Name) + "=new", *declaration);
  auto blockEnd = response.Find(kBlockEndMarker, *declaration);
  if (!blockStart || !blockEnd || *blockStart < *before) return;
  std::string block = response.Cut(*blockStart, *blockEnd);
  // The cut lies behind BeforeName's declaration, but look it up again rather than trust a
  // position across an edit.
  if (auto target = response.Find(beforeHead)) response.Insert(*target, block);
}

}  // namespace zel
