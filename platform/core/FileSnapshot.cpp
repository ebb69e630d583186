/*
 * Text keeps one file's content and holds the lock through the check and the read, so concurrent
 * callers wait instead of reading the file twice.
 */
#include "platform/core/FileSnapshot.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace zel {

std::string TFileSnapshot::Text(const std::string& path) {
  std::lock_guard lock(lock_);
  const auto now = std::chrono::steady_clock::now();
  const bool samePath = path == path_;
  if (samePath && now - checked_ < std::chrono::milliseconds(intervalMs_)) return text_;
  // Set before the outcome is known, so a missing or unchanged file also costs just one stat per
  // interval.
  checked_ = now;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (samePath && exists == exists_ && (!exists || (st.st_mtim.tv_sec == modified_.tv_sec &&
                                                    st.st_mtim.tv_nsec == modified_.tv_nsec &&
                                                    st.st_size == size_)))
    return text_;
  // There is a single slot: asking for another path replaces the text kept for the last one.
  path_ = path;
  exists_ = exists;
  modified_ = exists ? st.st_mtim : std::timespec{};
  size_ = exists ? static_cast<long long>(st.st_size) : -1;
  text_.clear();
  if (exists) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    text_ = text.str();
  }
  return text_;
}

}  // namespace zel
