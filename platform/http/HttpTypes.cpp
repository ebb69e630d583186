/*
 * Formats and parses cookies, looks up request headers and parameters, and supplies content from
 * memory or from a range of a file. Header lookups scan the raw list on each call, while parameter
 * lookups share an index that is built on first use and kept in the request. Both content streams
 * set their length at construction and advance their own position with each read, returning 0 once
 * nothing is left.
 */
#include "platform/http/HttpTypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

namespace zel::http {

// ---- cookies ----

std::string TIdHTTPCookie::SetCookieText() const {
  std::string text = Name + "=" + Value;
  if (Expires) text += "; expires=" + FormatHttpDate(*Expires);
  if (!Path.empty()) text += "; path=" + Path;
  if (!Domain.empty()) text += "; domain=" + Domain;
  if (Secure) text += "; secure";
  if (HttpOnly) text += "; httponly";
  return text;
}

// Splits at the first '=', so "a=b=c" gives name a and value b=c. No '=' or an empty name yields
// nullopt; an empty value is kept.
std::optional<TIdHTTPCookie> ParseClientCookie(std::string_view piece) {
  size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  TIdHTTPCookie cookie;
  cookie.Name = Trim(piece.substr(0, eq));
  if (cookie.Name.empty()) return std::nullopt;
  cookie.Value = Trim(piece.substr(eq + 1));
  return cookie;
}

// ---- request lookups ----

std::string TIdHTTPRequestInfo::Header(std::string_view name) const {
  for (const auto& [key, value] : RawHeaders)
    if (SameText(key, name)) return value;
  return {};
}

std::vector<std::string> TIdHTTPRequestInfo::Headers(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : RawHeaders)
    if (SameText(key, name)) values.push_back(value);
  return values;
}

const TRequestParams& TIdHTTPRequestInfo::Params() const {
  // Indexed again when the text was replaced (or the request copied) since.
  const std::string_view text = UnparsedParams;
  // Compares address and length, not the characters, so repeated lookups need no rescan.
  if (!paramsIndexed_ || params_.Text().data() != text.data() || params_.Text().size() != text.size()) {
    params_ = TRequestParams(text);
    paramsIndexed_ = true;
  }
  return params_;
}

std::string TIdHTTPRequestInfo::Param(std::string_view name) const { return Params().Find(name).value_or(""); }

// ---- content streams ----

TMemoryContentStream::TMemoryContentStream(std::string bytes)
    : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

// A null pointer becomes an empty string, so Size and Read can use bytes_ unchecked.
TMemoryContentStream::TMemoryContentStream(std::shared_ptr<const std::string> shared)
    : bytes_(shared ? std::move(shared) : std::make_shared<const std::string>()) {}

int64_t TMemoryContentStream::Size() const { return static_cast<int64_t>(bytes_->size()); }

size_t TMemoryContentStream::Read(char* buffer, size_t count) {
  // pos_ never passes the size, so the unsigned subtraction cannot wrap.
  size_t n = std::min(count, bytes_->size() - pos_);
  std::memcpy(buffer, bytes_->data() + pos_, n);
  pos_ += n;
  return n;
}

TFileContentStream::TFileContentStream(const std::string& path, int64_t offset, int64_t length) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // Saved first because close may overwrite errno; the close is needed here because a throwing
    // constructor runs no destructor.
    int err = errno;
    ::close(fd_);
    throw std::runtime_error("Cannot read file \"" + path + "\": " + std::strerror(err));
  }
  // A range reaching past the end is cut at the end of the file.
  int64_t size = st.st_size;
  offset_ = std::clamp<int64_t>(offset, 0, size);
  // In a 100-byte file, offset 90 with length 50 leaves 10 bytes, and offset 120 leaves none. A
  // negative length means up to the end.
  int64_t available = size - offset_;
  length_ = length < 0 ? available : std::min(length, available);
}

TFileContentStream::~TFileContentStream() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TFileContentStream::Read(char* buffer, size_t count) {
  size_t wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), length_ - done_));
  if (wanted == 0) return 0;
  ssize_t n;
  do {
    // The position is passed explicitly, so a call repeated after a signal reads from the same
    // place.
    n = ::pread(fd_, buffer, wanted, offset_ + done_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw std::runtime_error(std::string("File read failed: ") + std::strerror(errno));
  done_ += n;
  return static_cast<size_t>(n);
}

}  // namespace zel::http
