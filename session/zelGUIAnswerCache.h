// The answer cache of a session: the answers of the last 64 sequence numbers, so that a request the
// browser re-sends after losing its answer is answered again without running its handler twice.
// Short answers stay in memory; longer ones are written to files in the session's sequence folder
// (as UTF-8, the answer's own encoding: the files are read back only by this cache).
//
// Not locked: the session uses it only while it holds its request lock.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace zel {

class TZelAnswerCache {
 public:
  static constexpr size_t kMaxEntries = 64;
  static constexpr size_t kMaxMemoryChars = 256;  // longer answers go to a file

  explicit TZelAnswerCache(std::string seqFolder);
  ~TZelAnswerCache();  // removes its files
  TZelAnswerCache(const TZelAnswerCache&) = delete;
  TZelAnswerCache& operator=(const TZelAnswerCache&) = delete;

  // Stores the answer under seq unless seq is already stored; the oldest entry (and its file) goes
  // when more than kMaxEntries are held. An answer whose file cannot be written is not stored:
  // the result is then the line to log.
  [[nodiscard]] std::optional<std::string> Store(int seq, const std::string& answer);
  // The stored answer, or none (also when its file has gone).
  std::optional<std::string> Lookup(int seq) const;
  size_t Count() const { return FEntries.size(); }
  // The file that holds a long answer of seq.
  std::string FileName(int seq) const;

 private:
  struct Entry {
    int Seq;
    std::string Text;     // the answer, when held in memory
    bool InFile = false;  // the answer is in FileName(Seq)
  };
  const Entry* Find(int seq) const;
  void RemoveOldest();

  std::string FSeqFolder;
  std::deque<Entry> FEntries;  // oldest first
};

}  // namespace zel
