/*
 * Answers sit in a deque in the order they came, each either as text in its entry or as a file
 * found again by its sequence number. Store evicts from the front until the new answer fits and
 * then keeps it; Lookup scans for the number and reads whichever place holds the text. FBytes has
 * to equal the sum of the entries' Bytes, so entries enter only through Store and leave only
 * through RemoveOldest.
 */
#include "session/zelGUIAnswerCache.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/core/Paths.h"

namespace zel {

namespace {

// Characters, not bytes: UTF-8 continuation bytes are not counted.
size_t CharCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TZelAnswerCache::TZelAnswerCache(std::string seqFolder) : FSeqFolder(std::move(seqFolder)) {}

TZelAnswerCache::~TZelAnswerCache() {
  while (!FEntries.empty()) RemoveOldest();
}

// Plain joining: the folder must bring its own trailing delimiter.
std::string TZelAnswerCache::FileName(int64_t seq) const { return FSeqFolder + std::to_string(seq); }

const TZelAnswerCache::Entry* TZelAnswerCache::Find(int64_t seq) const {
  for (const Entry& entry : FEntries)
    if (entry.Seq == seq) return &entry;
  return nullptr;
}

std::optional<std::string> TZelAnswerCache::Store(int64_t seq, const std::string& answer) {
  // The first answer stays. No value means "nothing to log", not "stored".
  if (Find(seq)) return std::nullopt;
  // Checked before eviction, so a refused answer costs no older entry.
  if (answer.size() > kMaxAnswerBytes)
    return "Answer not cached: SeqId: " + std::to_string(seq) + ", " + std::to_string(answer.size()) + " bytes";
  // Room first, so that the folder never holds more than the bound.
  while (!FEntries.empty() && (FEntries.size() >= kMaxEntries || FBytes + answer.size() > kMaxSessionBytes))
    RemoveOldest();
  Entry entry{seq, answer.size(), {}, false};
  // The limit counts characters but Bytes counts bytes: 256 four-byte characters stay in memory
  // and weigh 1024.
  if (CharCount(answer) <= kMaxMemoryChars) {
    entry.Text = answer;
  } else {
    const std::string file = FileName(seq);
    ForceDirectories(FSeqFolder);  // made with the first answer kept on disk
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(answer.data(), static_cast<std::streamsize>(answer.size()));
    // Flushing here brings out write errors that buffering would hide until the stream closes.
    if (!out || !out.flush()) {
      // Saved first, because std::remove may overwrite errno.
      const int code = errno;
      std::remove(file.c_str());
      return "Error creating SEQ file:" + file + ", Error:" + std::to_string(code);
    }
    entry.InFile = true;
  }
  FBytes += entry.Bytes;
  FEntries.push_back(std::move(entry));
  return std::nullopt;
}

std::optional<std::string> TZelAnswerCache::Lookup(int64_t seq) const {
  const Entry* entry = Find(seq);
  if (!entry) return std::nullopt;
  if (!entry->InFile) return entry->Text;
  std::ifstream in(FileName(seq), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TZelAnswerCache::RemoveOldest() {
  // Needs a non-empty deque; the file goes first, as its name comes from the entry.
  if (FEntries.front().InFile) std::remove(FileName(FEntries.front().Seq).c_str());
  FBytes -= FEntries.front().Bytes;
  FEntries.pop_front();
}

}  // namespace zel
