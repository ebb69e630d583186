// The answer cache of a session: the answers of the last 64 sequence numbers, so that a request the
// browser re-sends after losing its answer is answered again without running its handler twice.
// Short answers stay in memory; longer ones are written to files in the session's sequence folder.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace zel {

class TZelAnswerCache {
 public:
  explicit TZelAnswerCache(std::string seqFolder);
  ~TZelAnswerCache();  // removes its files

  // Stores the answer under seq unless seq is already stored.
  void Store(int seq, const std::string& answer);
  std::optional<std::string> Lookup(int seq) const;

 private:
  struct Entry {
    int Seq;
    std::string Text;  // empty: the answer is in the file FSeqFolder + seq
  };
  std::string FSeqFolder;
  std::deque<Entry> FEntries;
};

}  // namespace zel
