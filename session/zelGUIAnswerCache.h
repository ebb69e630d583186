// The answer cache of a session: the answers of the last 64 sequence numbers, so that a request the
// browser re-sends after losing its answer is answered again without running its handler twice.
// Short answers stay in memory; longer ones are written to files in the session's sequence folder
// (as UTF-8, the answer's own encoding: the files are read back only by this cache).
//
// Bounded in bytes as well, so that a client cannot fill the disk with answers that echo its own
// requests: an answer over kMaxAnswerBytes is not kept, and the oldest entries go while the answers
// held would exceed kMaxSessionBytes.
//
// Not locked: the session uses it only while it holds its request lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace zel {

class TZelAnswerCache {
 public:
  static constexpr size_t kMaxEntries = 64;
  static constexpr size_t kMaxMemoryChars = 256;  // longer answers go to a file
  static constexpr size_t kMaxAnswerBytes = 1024 * 1024;
  static constexpr size_t kMaxSessionBytes = 4 * 1024 * 1024;

  explicit TZelAnswerCache(std::string seqFolder);
  ~TZelAnswerCache();  // removes its files
  TZelAnswerCache(const TZelAnswerCache&) = delete;
  TZelAnswerCache& operator=(const TZelAnswerCache&) = delete;

  // Stores the answer under seq unless seq is already stored; the oldest entries (and their files)
  // go while more than kMaxEntries or kMaxSessionBytes would be held. An answer that is too large
  // or whose file cannot be written is not stored: the result is then the line to log.
  [[nodiscard]] std::optional<std::string> Store(int64_t seq, const std::string& answer);
  // The stored answer, or none (also when its file has gone).
  std::optional<std::string> Lookup(int64_t seq) const;
  size_t Count() const { return FEntries.size(); }
  size_t Bytes() const { return FBytes; }  // of all answers held, in memory and in files
  // The file that holds a long answer of seq.
  std::string FileName(int64_t seq) const;

 private:
  struct Entry {
    int64_t Seq;
    size_t Bytes;         // the answer's length
    std::string Text;     // the answer, when held in memory
    bool InFile = false;  // the answer is in FileName(Seq)
  };
  const Entry* Find(int64_t seq) const;
  void RemoveOldest();

  std::string FSeqFolder;
  std::deque<Entry> FEntries;  // oldest first
  size_t FBytes = 0;
};

}  // namespace zel
