// A small text file read once and kept: read again only when its modification time or size has
// changed, and looked at no more than once per interval, so a file asked for on every page costs
// no file system call on most of them and an edit still shows within the interval.
#pragma once

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

namespace zel {

class TFileSnapshot {
 public:
  explicit TFileSnapshot(int checkIntervalMs = 1000) : intervalMs_(checkIntervalMs) {}
  TFileSnapshot(const TFileSnapshot&) = delete;
  TFileSnapshot& operator=(const TFileSnapshot&) = delete;

  // The text of the file at `path` (empty while it is missing or unreadable). Another path than
  // the last one asked for is read at once.
  std::string Text(const std::string& path);

 private:
  std::mutex lock_;  // callers on several threads share the snapshot
  const int intervalMs_;
  std::string path_;
  std::string text_;
  std::chrono::steady_clock::time_point checked_{};
  bool exists_ = false;
  std::timespec modified_{};
  long long size_ = -1;
};

}  // namespace zel
