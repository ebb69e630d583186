// What one session's file uploads keep on disk, against the server's bound for a session
// (ServerLimits.MaxSessionUploadBytes). The session owns it; the sinks writing its uploads on
// connection threads share it, so every call takes its lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zel {

class TZelUploadSpace {
 public:
  // limit: bytes; 0 or less: no bound (the bytes are still counted).
  explicit TZelUploadSpace(int64_t limit) : limit_(limit > 0 ? static_cast<uint64_t>(limit) : 0) {}

  // Counts count more bytes as written; false, counting none, when they would pass the bound even
  // after the files the application has removed or moved since it received them are forgotten.
  bool Take(uint64_t count);
  // Bytes of a file removed before the application received it.
  void Give(uint64_t count);
  // The application received the file: its bytes stay counted while it lies where it was written.
  void Keep(const std::string& file, uint64_t size);
  uint64_t Used() const;
  uint64_t Limit() const { return limit_; }

 private:
  struct TKept {
    std::string File;
    uint64_t Size;
  };
  bool Fits(uint64_t count) const { return limit_ == 0 || (used_ <= limit_ && count <= limit_ - used_); }
  void ForgetGoneFiles();

  mutable std::mutex lock_;
  const uint64_t limit_;
  uint64_t used_ = 0;
  std::vector<TKept> kept_;
};

}  // namespace zel
