// Session responses compressed in pieces. The first pages of all sessions differ only in the
// session's ID, so their text is split at the ID and each long piece between two IDs is deflated on
// its own: its compressed bytes do not depend on what precedes it, and a piece that recurs is taken
// from a small cache shared by all threads instead of being compressed again at the slow, shipped
// level 9. The response is then the gzip or zlib header, the pieces one after the other (cached,
// compressed now, or stored as they are when short), an empty last block and the checksum and
// length of the whole text. A long piece may still refer back to the text before it: it is
// compressed with that text as its dictionary, every ID in it blanked out with zero bytes the
// piece cannot match, so its bytes hold for every session, and that text (IDs blanked, at most
// the window of 32 KB and four times the piece) with the piece is its key. What is lost against compressing the text whole is the matches
// into the IDs and a block's code tables per piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zel {

// A piece of text as bare deflate data (ZLibDeflatePiece), with the checksums of its plain text for
// the wrapper's trailer: the crc32 (gzip) and the operator that shifts a crc32 over its length
// (crc32_combine_gen), and the adler32 (zlib).
struct TZelDeflatedPiece {
  std::string Bytes;
  uint32_t Crc32 = 0;
  unsigned long Crc32Shift = 0;
  uint32_t Adler32 = 0;
};
using TZelSharedPiece = std::shared_ptr<const TZelDeflatedPiece>;

// Compressed pieces of response text that recur, keyed by level, the piece and the text before it
// (a hash, then the whole text compared), least recently used out first within a bound in bytes. Only a piece seen before is
// kept, so that answers seen once (most Ajax answers) do not push out the pages all sessions share.
class TZelSegmentCache {
 public:
  static constexpr size_t kDefaultLimit = 1024 * 1024;
  static constexpr size_t kMinSegment = 256;  // shorter pieces are compressed with their neighbours

  explicit TZelSegmentCache(size_t limit = kDefaultLimit) : limit_(limit) {}

  // The piece compressed at the level, its matches reaching back into `before` (ZLibDeflatePiece):
  // kept, or compressed now.
  TZelSharedPiece Compressed(std::string_view piece, int level, std::string_view before = {});

  void SetLimit(size_t bytes);
  // What the cache holds: plain and compressed bytes plus bookkeeping, and the pieces kept.
  size_t Bytes() const;
  size_t Count() const;

 private:
  struct TEntry {
    uint64_t hash;
    int level;
    std::string plain;  // the text before the piece, then the piece
    size_t beforeSize;
    TZelSharedPiece compressed;
    size_t cost;
  };
  using TList = std::list<TEntry>;

  TZelSharedPiece Find(uint64_t hash, std::string_view piece, std::string_view before, int level,
                       bool& seenBefore);
  void Keep(uint64_t hash, std::string_view piece, std::string_view before, int level, TZelSharedPiece compressed);
  void Evict();

  static constexpr size_t kEntryOverhead = 128;  // list and map nodes, shared byte string
  static constexpr size_t kSeenLimit = 4096;     // hashes of pieces seen once, forgotten all at once

  mutable std::mutex lock_;
  size_t limit_;
  size_t total_ = 0;
  TList entries_;  // most recently used first
  std::unordered_map<uint64_t, TList::iterator> byHash_;
  std::unordered_set<uint64_t> seenOnce_;
};

// The text as a gzip stream (gzip) or a zlib stream at a zlib level, split at every occurrence of
// splitAt; pieces of at least kMinSegment characters between two occurrences go through the cache.
// Without splitAt in the text (or at level 0) the text is compressed whole.
std::string ZLibCompressSplit(std::string_view text, std::string_view splitAt, bool gzip, int level,
                              TZelSegmentCache& cache);

}  // namespace zel
