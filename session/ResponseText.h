// The answer under construction: the JavaScript text a session sends back for one request.
//
// The JS model builds the answer by appending statements and by splicing configuration entries into
// constructor calls that were written earlier, next to a declaration anchor: the comment
// "/*" + name + "*/" where name is a generated object name ("O", U+0004, hex digits, U+0004).
// Kept as one flat string, every splice would search and move the whole answer, which makes an
// answer of N declarations cost N squared. So the text is held as a row of segments, and:
//   - every appended piece that starts with U+0003 (a declaration) opens a new segment;
//   - an index maps each anchor name to the segment that holds it, kept up to date by every
//     operation that adds or removes text, so a splice costs the size of one segment.
// The flattened text (Text()) is always exactly the concatenation of the segments; searches see that
// flat text, including matches that run across a segment boundary.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel {

class TResponseText {
 public:
  // A place in the text: segment and offset within it. Positions compare in text order.
  struct Pos {
    size_t seg = 0;
    size_t off = 0;
    auto operator<=>(const Pos&) const = default;
  };

  TResponseText();

  void Append(std::string_view text);
  void Assign(std::string_view text);
  // Takes text over without copying it (a finished answer or page).
  void Assign(std::string&& text);
  void Assign(const char* text) { Assign(std::string_view(text)); }
  // Empties the text and frees its memory.
  void Clear();
  bool Empty() const { return FLength == 0; }
  size_t Length() const { return FLength; }
  std::string Text() const;
  // The flat text, moved out when it is one segment (a finished answer is); the text is left empty.
  std::string Take();

  Pos Begin() const { return {0, 0}; }
  Pos End() const { return {FSegments.size() - 1, FSegments.back().size()}; }
  // The offset of p in the flat text (walks the segments: for checks, not for hot paths).
  size_t Offset(Pos p) const;
  // The position n characters after p (clamped to the end).
  Pos Advance(Pos p, size_t n) const;

  // First occurrence at or after `from`; none when absent.
  std::optional<Pos> Find(std::string_view what, Pos from) const;
  std::optional<Pos> Find(std::string_view what) const { return Find(what, Begin()); }
  // Last occurrence in the whole text; none when absent.
  std::optional<Pos> FindLast(std::string_view what) const;
  // Last occurrence that starts before `before`.
  std::optional<Pos> FindLastBefore(std::string_view what, Pos before) const;
  bool Contains(std::string_view what) const { return Find(what).has_value(); }

  // The anchor comment "/*" + name + "*/": found through the index for generated names, by a
  // plain search for any other name.
  std::optional<Pos> FindAnchor(std::string_view name) const;

  // The character before p, or '\0' at the start of the text.
  char CharBefore(Pos p) const;

  void Insert(Pos at, std::string_view text);
  // Inserts lead followed by text in one move of what follows (anchors are looked for in text).
  void Insert(Pos at, std::string_view lead, std::string_view text);
  // Removes [from, to) and returns it.
  std::string Cut(Pos from, Pos to);
  // Removes the last occurrence of `what`; false when there is none.
  bool RemoveLastOccurrence(std::string_view what);

  // True when name has the form of a generated object name: "O", U+0004, hex digits, U+0004.
  static bool IsGeneratedName(std::string_view name);

 private:
  // Up to n characters starting at p, read across segment boundaries.
  std::string Read(Pos p, size_t n) const;
  // Does `what` start at p (possibly running into later segments)?
  bool MatchesAt(std::string_view what, Pos p) const;
  void IndexAnchors(std::string_view text, size_t seg);
  void UnindexAnchors(std::string_view text);

  // Looks names up by string_view, so a lookup copies nothing.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  std::vector<std::string> FSegments;  // never empty
  std::unordered_map<std::string, size_t, TNameHash, std::equal_to<>> FAnchors;  // anchor name -> segment
  size_t FLength = 0;
};

}  // namespace zel
