/*
 * Builds an answer as a row of text segments and finds or edits places in it as if it were one
 * string. Append adds to the last segment or opens a new one, while Insert and Cut change segments
 * in place and never renumber them, because FAnchors stores segment numbers. Each operation that
 * changes the text also keeps FLength and the anchor index in step. Searches look inside a segment
 * and, through a small joined window, across its end. Take hands the finished text over and leaves
 * the object ready for the next answer.
 */
#include "session/ResponseText.h"

#include <algorithm>

namespace zel {

namespace {
constexpr char kDeclarationMark = '\x03';
constexpr char kNameDelimiter = '\x04';
constexpr std::string_view kAnchorStart = "/*O\x04";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Calls found(name, offset) for every anchor comment "/*O\x04hex\x04*/" in text. Anchors are found
// by their closing "\x04*/", going back over the digits to "/*O\x04": "*" stands only in comments,
// so a statement costs one memchr pass, and so does a finished answer or page.
template <class F>
void ForEachAnchor(std::string_view text, F found) {
  constexpr size_t kShortest = kAnchorStart.size() + 2;  // where the "*" of "/*O\x04" "0\x04*/" stands
  // The opening "*" of a later anchor is passed over too, since "O" and not "/" follows it.
  for (size_t star = text.find('*', kShortest); star != std::string_view::npos; star = text.find('*', star + 1)) {
    if (star + 1 >= text.size() || text[star + 1] != '/' || text[star - 1] != kNameDelimiter) continue;
    const size_t close = star - 1;
    size_t digits = close;
    while (digits > 0 && IsHexDigit(text[digits - 1])) --digits;
    if (digits == close || digits < kAnchorStart.size()) continue;
    const size_t p = digits - kAnchorStart.size();
    if (text.substr(p, kAnchorStart.size()) == kAnchorStart) found(text.substr(p + 2, close + 1 - (p + 2)), p);
  }
}
}  // namespace

TResponseText::TResponseText() : FSegments(1) {}

bool TResponseText::IsGeneratedName(std::string_view name) {
  // Four characters are the least: "O", U+0004, one digit and U+0004. The size test also keeps the
  // iterator range below valid.
  if (name.size() < 4 || name.substr(0, 2) != "O\x04" || name.back() != kNameDelimiter) return false;
  return std::all_of(name.begin() + 2, name.end() - 1, IsHexDigit);
}

void TResponseText::Append(std::string_view text) {
  if (text.empty()) return;
  // An empty last segment is reused, so the first declaration after Clear goes into segment 0.
  if (text.front() == kDeclarationMark && !FSegments.back().empty()) FSegments.emplace_back();
  FSegments.back().append(text);
  FLength += text.size();
  // Only the new piece is scanned, so an anchor has to arrive whole in one call to be indexed.
  IndexAnchors(text, FSegments.size() - 1);
}

// The old text is freed first, so text must not be a view into this object.
void TResponseText::Assign(std::string_view text) {
  Clear();
  Append(text);
}

void TResponseText::Assign(std::string&& text) {
  Clear();
  if (text.empty()) return;
  FLength = text.size();
  // The whole text becomes one segment, however many declarations it holds. The index is then
  // built from the segment, as text has been moved from.
  FSegments.front() = std::move(text);
  IndexAnchors(FSegments.front(), 0);
}

// Gives the memory back as well: an idle session keeps no copy of its last answer (a first page
// is several KiB), and building the next answer costs an allocation or two.
void TResponseText::Clear() {
  // Swaps in a vector with one empty string, because End and Append rely on there being a last
  // segment.
  std::vector<std::string>(1).swap(FSegments);
  decltype(FAnchors)().swap(FAnchors);
  FLength = 0;
}

std::string TResponseText::Text() const {
  std::string r;
  r.reserve(FLength);
  for (const auto& s : FSegments) r += s;
  return r;
}

std::string TResponseText::Take() {
  // Moving the only segment out saves a copy; Clear then resets the length and the index that
  // still describe it.
  std::string r = FSegments.size() == 1 ? std::move(FSegments.front()) : Text();
  Clear();
  return r;
}

size_t TResponseText::Offset(Pos p) const {
  size_t offset = p.off;
  for (size_t s = 0; s < p.seg; ++s) offset += FSegments[s].size();
  return offset;
}

TResponseText::Pos TResponseText::Advance(Pos p, size_t n) const {
  while (true) {
    size_t room = FSegments[p.seg].size() - p.off;
    // A place on a boundary stays at the end of the earlier segment: with "ab" and "cd", two
    // characters from the start give {0, 2}, not {1, 0}, and three give {1, 1}.
    if (n <= room || p.seg + 1 == FSegments.size()) return {p.seg, p.off + std::min(n, room)};
    n -= room;
    p = {p.seg + 1, 0};
  }
}

std::string TResponseText::Read(Pos p, size_t n) const {
  std::string r;
  for (size_t s = p.seg; s < FSegments.size() && r.size() < n; ++s) {
    size_t from = s == p.seg ? p.off : 0;
    // append stops at the end of the segment by itself, so the loop goes on until n characters are
    // read or the text ends.
    r.append(FSegments[s], from, n - r.size());
  }
  return r;
}

bool TResponseText::MatchesAt(std::string_view what, Pos p) const { return Read(p, what.size()) == what; }

std::optional<TResponseText::Pos> TResponseText::Find(std::string_view what, Pos from) const {
  if (what.empty()) return from;
  for (size_t s = from.seg; s < FSegments.size(); ++s) {
    const std::string& seg = FSegments[s];
    size_t start = s == from.seg ? from.off : 0;
    size_t r = seg.find(what, start);
    if (r != std::string::npos) return Pos{s, r};
    // A match that starts in this segment and runs into the next ones.
    if (s + 1 < FSegments.size() && what.size() > 1) {
      // For 5 characters sought in a segment of 10, the tail starts at 6: the last 4 characters,
      // joined with up to 4 that follow. Neither part can hold a match alone, so one found here
      // crosses the boundary. It starts later than any match inside the segment, which is why that
      // was tried first.
      size_t tail = std::max(start, seg.size() >= what.size() - 1 ? seg.size() - (what.size() - 1) : 0);
      if (tail < seg.size()) {
        std::string window = seg.substr(tail) + Read({s + 1, 0}, what.size() - 1);
        size_t w = window.find(what);
        if (w != std::string::npos) return Pos{s, tail + w};
      }
    }
  }
  return std::nullopt;
}

// Only the start has to lie before the given place; the match itself may run past it. An empty
// text is never found here, unlike in Find.
std::optional<TResponseText::Pos> TResponseText::FindLastBefore(std::string_view what, Pos before) const {
  if (what.empty()) return std::nullopt;
  for (size_t s = std::min(before.seg + 1, FSegments.size()); s-- > 0;) {
    const std::string& seg = FSegments[s];
    size_t limit = s == before.seg ? before.off : seg.size();  // matches must start before this
    if (limit == 0) continue;
    // Matches running into later segments start later than any match inside this one.
    if (s + 1 < FSegments.size() && what.size() > 1) {
      size_t tail = seg.size() >= what.size() - 1 ? seg.size() - (what.size() - 1) : 0;
      if (tail < limit) {
        std::string window = seg.substr(tail) + Read({s + 1, 0}, what.size() - 1);
        // rfind takes the last allowed start, here limit - 1 counted from the window's beginning.
        // With tail 6 and limit 9 that is 2, which is offset 8 in the segment.
        size_t w = window.rfind(what, limit - 1 - tail);
        if (w != std::string::npos) return Pos{s, tail + w};
      }
    }
    size_t r = seg.rfind(what, limit - 1);
    if (r != std::string::npos) return Pos{s, r};
  }
  return std::nullopt;
}

std::optional<TResponseText::Pos> TResponseText::FindLast(std::string_view what) const {
  return FindLastBefore(what, End());
}

std::optional<TResponseText::Pos> TResponseText::FindAnchor(std::string_view name) const {
  // Called for every config entry and every "declared in this answer?" question: the anchor is
  // assembled on the stack (generated names are short) and the index is asked by string_view.
  char buffer[48];
  std::string longAnchor;
  std::string_view anchor;
  if (name.size() + 4 <= sizeof buffer) {
    buffer[0] = '/';
    buffer[1] = '*';
    name.copy(buffer + 2, name.size());
    buffer[name.size() + 2] = '*';
    buffer[name.size() + 3] = '/';
    anchor = std::string_view(buffer, name.size() + 4);
  } else {
    longAnchor = "/*" + std::string(name) + "*/";
    anchor = longAnchor;
  }
  // Other names are not in the index, so they cost a search of the whole text.
  if (!IsGeneratedName(name)) return Find(anchor);
  auto it = FAnchors.find(name);
  if (it == FAnchors.end()) return std::nullopt;
  // The index holds the segment but no offset, since inserts shift offsets; the exact place is
  // searched for within that one segment.
  size_t r = std::string_view(FSegments[it->second]).find(anchor);
  if (r == std::string_view::npos) return std::nullopt;
  return Pos{it->second, r};
}

char TResponseText::CharBefore(Pos p) const {
  if (p.off > 0) return FSegments[p.seg][p.off - 1];
  // Steps back over empty segments, which Cut can leave behind.
  for (size_t s = p.seg; s-- > 0;)
    if (!FSegments[s].empty()) return FSegments[s].back();
  return '\0';
}

void TResponseText::Insert(Pos at, std::string_view text) {
  // Text that starts with U+0003 opens no new segment here. Offsets from this place on in the same
  // segment move by the inserted length, so positions kept by a caller go stale.
  FSegments[at.seg].insert(at.off, text);
  FLength += text.size();
  IndexAnchors(text, at.seg);
}

void TResponseText::Insert(Pos at, std::string_view lead, std::string_view text) {
  if (lead.empty()) return Insert(at, text);
  std::string& seg = FSegments[at.seg];
  // Opens the whole gap with blanks, then fills it: "," and "a:1" at offset 5 make 4 blanks, with
  // the comma at 5 and the text from 6. Neither view may point into this segment, whose characters
  // have moved by then.
  seg.insert(at.off, lead.size() + text.size(), ' ');
  lead.copy(seg.data() + at.off, lead.size());
  text.copy(seg.data() + at.off + lead.size(), text.size());
  FLength += lead.size() + text.size();
  IndexAnchors(text, at.seg);
}

std::string TResponseText::Cut(Pos from, Pos to) {
  std::string cut;
  if (!(from < to)) return cut;
  if (from.seg == to.seg) {
    cut = FSegments[from.seg].substr(from.off, to.off - from.off);
    FSegments[from.seg].erase(from.off, to.off - from.off);
  } else {
    cut = FSegments[from.seg].substr(from.off);
    FSegments[from.seg].erase(from.off);
    for (size_t s = from.seg + 1; s < to.seg; ++s) {
      cut += FSegments[s];
      // Emptied but kept in the row, as erasing it would shift the segment numbers stored in
      // FAnchors.
      FSegments[s].clear();
    }
    cut.append(FSegments[to.seg], 0, to.off);
    FSegments[to.seg].erase(0, to.off);
  }
  FLength -= cut.size();
  // Drops the anchors that left with the text; putting the piece back through Insert indexes them
  // again.
  UnindexAnchors(cut);
  return cut;
}

bool TResponseText::RemoveLastOccurrence(std::string_view what) {
  auto p = FindLast(what);
  if (!p) return false;
  // Advance finds the end even when the match runs into later segments.
  Cut(*p, Advance(*p, what.size()));
  return true;
}

void TResponseText::IndexAnchors(std::string_view text, size_t seg) {
  // A name seen again overwrites its entry, so the index names the segment indexed last.
  ForEachAnchor(text, [&](std::string_view name, size_t) { FAnchors[std::string(name)] = seg; });
}

void TResponseText::UnindexAnchors(std::string_view text) {
  ForEachAnchor(text, [&](std::string_view name, size_t) {
    if (auto it = FAnchors.find(name); it != FAnchors.end()) FAnchors.erase(it);
  });
}

}  // namespace zel
