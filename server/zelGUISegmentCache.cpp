#include "server/zelGUISegmentCache.h"

#include <zlib.h>

#include <algorithm>
#include <functional>

#include "platform/core/StrUtils.h"
#include "server/zelGUICompression.h"

namespace zel {

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

uint64_t PieceHash(std::string_view piece, std::string_view before, int level) {
  const std::hash<std::string_view> hash;
  return hash(piece) ^ (hash(before) * 0xC2B2AE3D27D4EB4Full) ^
         (static_cast<uint64_t>(level + 2) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

TZelSharedPiece TZelSegmentCache::Compressed(std::string_view piece, int level, std::string_view before) {
  const uint64_t hash = PieceHash(piece, before, level);
  bool seenBefore = false;
  if (auto kept = Find(hash, piece, before, level, seenBefore)) return kept;
  // Compressed outside the lock: other threads keep using the cache meanwhile.
  const auto* plain = reinterpret_cast<const Bytef*>(piece.data());
  auto compressed = std::make_shared<const TZelDeflatedPiece>(TZelDeflatedPiece{
      ZLibDeflatePiece(piece, level, before), static_cast<uint32_t>(crc32_z(0, plain, piece.size())),
      crc32_combine_gen(static_cast<z_off_t>(piece.size())), static_cast<uint32_t>(adler32_z(1, plain, piece.size()))});
  if (seenBefore) Keep(hash, piece, before, level, compressed);
  return compressed;
}

TZelSharedPiece TZelSegmentCache::Find(uint64_t hash, std::string_view piece, std::string_view before,
                                       int level, bool& seenBefore) {
  std::lock_guard guard(lock_);
  auto it = byHash_.find(hash);
  if (it != byHash_.end() && it->second->level == level && it->second->beforeSize == before.size() &&
      it->second->plain.size() == before.size() + piece.size() &&
      std::string_view(it->second->plain).substr(0, before.size()) == before &&
      std::string_view(it->second->plain).substr(before.size()) == piece) {
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->compressed;
  }
  seenBefore = seenOnce_.erase(hash) != 0;
  if (!seenBefore) {
    if (seenOnce_.size() >= kSeenLimit) seenOnce_.clear();
    seenOnce_.insert(hash);
  }
  return nullptr;
}

void TZelSegmentCache::Keep(uint64_t hash, std::string_view piece, std::string_view before, int level,
                            TZelSharedPiece compressed) {
  std::string plain;  // copied before the lock is taken
  plain.reserve(before.size() + piece.size());
  plain.append(before).append(piece);
  const size_t cost = plain.size() + compressed->Bytes.size() + kEntryOverhead;
  std::lock_guard guard(lock_);
  // A piece taking more than a quarter of the bound would push out most of the others.
  if (cost > limit_ / 4 || byHash_.count(hash)) return;  // too large, or kept by another thread meanwhile
  entries_.push_front(TEntry{hash, level, std::move(plain), before.size(), std::move(compressed), cost});
  byHash_.emplace(hash, entries_.begin());
  total_ += cost;
  Evict();
}

void TZelSegmentCache::Evict() {
  while (total_ > limit_ && !entries_.empty()) {
    total_ -= entries_.back().cost;
    byHash_.erase(entries_.back().hash);
    entries_.pop_back();
  }
}

void TZelSegmentCache::SetLimit(size_t bytes) {
  std::lock_guard guard(lock_);
  limit_ = bytes;
  Evict();
}

size_t TZelSegmentCache::Bytes() const {
  std::lock_guard guard(lock_);
  return total_;
}

size_t TZelSegmentCache::Count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

// ---------------------------------------------------------------------------------------------
// A stream made of pieces

namespace {

// Pieces shorter than this go out as stored blocks: the ID in a page is random letters a deflate
// block would not shrink, and a stored block costs no stream set-up.
constexpr size_t kStoredBelow = 64;
constexpr size_t kWindowSize = 32768;  // how far back a deflate match reaches

// The wrapper's header as zlib writes it for this level (default strategy, no preset dictionary).
void AppendHeader(std::string& out, bool gzip, int level) {
  if (level == Z_DEFAULT_COMPRESSION) level = 6;
  if (gzip) {
    // Magic, deflate, no flags, no time, extra flags for the fastest and slowest levels, Unix.
    out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
    out.push_back(static_cast<char>(level == 9 ? 2 : level < 2 ? 4 : 0));
    out.push_back('\x03');
    return;
  }
  const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelFlags << 6);  // deflate with a 32 KB window
  header += 31 - header % 31;
  out.push_back(static_cast<char>(header >> 8));
  out.push_back(static_cast<char>(header & 0xFF));
}

// The checksum of the wrapper over the text written so far: crc32 (gzip) or adler32 (zlib), carried
// on over text compressed now and combined with the kept sums of cached pieces.
class TRunningSum {
 public:
  explicit TRunningSum(bool gzip) : gzip_(gzip), sum_(gzip ? crc32(0, nullptr, 0) : adler32(0, nullptr, 0)) {}

  void Add(std::string_view text) {
    const auto* bytes = reinterpret_cast<const Bytef*>(text.data());
    sum_ = gzip_ ? crc32_z(sum_, bytes, text.size()) : adler32_z(sum_, bytes, text.size());
  }
  void Add(const TZelDeflatedPiece& piece, size_t length) {
    sum_ = gzip_ ? crc32_combine_op(sum_, piece.Crc32, piece.Crc32Shift)
                 : adler32_combine(sum_, piece.Adler32, static_cast<z_off_t>(length));
  }

  void AppendTrailer(std::string& out, size_t length) const {
    if (gzip_) {
      AppendLittleEndian(out, static_cast<uint32_t>(sum_), 4);
      AppendLittleEndian(out, static_cast<uint32_t>(length), 4);  // the length modulo 2^32
      return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((sum_ >> shift) & 0xFF));
  }

 private:
  bool gzip_;
  uLong sum_;
};

// Text between cached pieces: a stored block when short, else compressed now.
void AppendFresh(std::string& out, std::string_view text, int level, TRunningSum& sum) {
  if (text.empty()) return;
  sum.Add(text);
  if (text.size() >= kStoredBelow) {
    out += ZLibDeflatePiece(text, level);
    return;
  }
  out.push_back('\0');  // not the last block, stored; the rest of the byte is padding
  AppendLittleEndian(out, static_cast<uint32_t>(text.size()), 2);
  AppendLittleEndian(out, static_cast<uint32_t>(~text.size() & 0xFFFF), 2);
  out.append(text);
}

}  // namespace

std::string ZLibCompressSplit(std::string_view text, std::string_view splitAt, bool gzip, int level,
                              TZelSegmentCache& cache) {
  if (level == 0 || splitAt.empty() || text.find(splitAt) == std::string_view::npos)
    return ZLibCompress(text, gzip, level);

  // The text with every occurrence of splitAt blanked out: what a piece may refer back to. A text
  // holding zero bytes itself could match the blanks, so its pieces refer to nothing before them.
  const bool referBack = text.find('\0') == std::string_view::npos;
  std::string blanked(referBack ? text : std::string_view());
  if (referBack)
    for (size_t at = text.find(splitAt); at != std::string_view::npos; at = text.find(splitAt, at + splitAt.size()))
      blanked.replace(at, splitAt.size(), splitAt.size(), '\0');

  std::string out;
  out.reserve(text.size() / 4 + 64);
  AppendHeader(out, gzip, level);
  TRunningSum sum(gzip);
  size_t fresh = 0;  // start of the text not yet written
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(splitAt, start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start >= TZelSegmentCache::kMinSegment) {
      AppendFresh(out, text.substr(fresh, start - fresh), level, sum);
      // Up to a window back, and at most four times the piece: a long text holding the ID many times
      // would otherwise hash and load a whole window for every short piece.
      const size_t reach = referBack ? std::min({start, kWindowSize, 4 * (end - start)}) : 0;
      const std::string_view before = referBack ? std::string_view(blanked).substr(start - reach, reach) : "";
      const TZelSharedPiece piece = cache.Compressed(text.substr(start, end - start), level, before);
      out += piece->Bytes;
      sum.Add(*piece, end - start);
      fresh = end;
    }
    start = end + splitAt.size();
  }
  AppendFresh(out, text.substr(fresh), level, sum);
  out.append("\x03\x00", 2);  // an empty last block with fixed codes
  sum.AppendTrailer(out, text.size());
  return out;
}

}  // namespace zel
