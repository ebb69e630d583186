#include "server/zelGUICompression.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <future>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"
#include "server/zelGUISegmentCache.h"

namespace zel {

// ---------------------------------------------------------------------------------------------
// zlib streams

namespace {

constexpr int kGzipWindowBits = 31;     // 15 bits of window plus the gzip wrapper
constexpr int kDeflateWindowBits = 15;  // zlib wrapper
constexpr int kMemoryLevel = 8;
constexpr size_t kMaxChunk = 1u << 30;  // zlib counts in 32-bit units
constexpr size_t kWindowSize = 32768;   // how far back a deflate match reaches

std::string ZLibMessage(const z_stream& stream, int code) {
  return std::string("zlib: ") + (stream.msg ? stream.msg : zError(code));
}

constexpr int kRawWindowBits = -15;     // bare deflate data: no wrapper, no checksum

// One deflate stream of an encoding (zlib's window bits) and level, reset for every use.
class TDeflater {
 public:
  TDeflater(int windowBits, int level) : windowBits_(windowBits), level_(level) {
    const int rc = deflateInit2(&stream_, level, Z_DEFLATED, windowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) throw EZelCompressionError(ZLibMessage(stream_, rc));
  }
  ~TDeflater() { deflateEnd(&stream_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  bool Matches(int windowBits, int level) const { return windowBits_ == windowBits && level_ == level; }

  // The whole input compressed. Z_FINISH ends the stream (last block, checksum); Z_SYNC_FLUSH ends
  // the data on a byte boundary without a last block, so that more deflate data may follow it.
  std::string Compress(std::string_view input, int end, std::string_view dictionary = {}) {
    int rc = deflateReset(&stream_);
    if (rc == Z_OK && !dictionary.empty()) {
      dictionary = dictionary.substr(dictionary.size() - std::min<size_t>(dictionary.size(), kWindowSize));
      rc = deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                static_cast<uInt>(dictionary.size()));
    }
    if (rc != Z_OK) throw EZelCompressionError(ZLibMessage(stream_, rc));
    std::string out(deflateBound(&stream_, input.size()), '\0');
    size_t produced = 0;
    for (;;) {
      if (stream_.avail_in == 0 && !input.empty()) {
        const size_t chunk = std::min(input.size(), kMaxChunk);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(chunk);
        input.remove_prefix(chunk);
      }
      if (produced == out.size()) out.resize(out.size() + 65536);
      const size_t room = std::min(out.size() - produced, kMaxChunk);
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      stream_.avail_out = static_cast<uInt>(room);
      const int flush = input.empty() ? end : Z_NO_FLUSH;
      rc = deflate(&stream_, flush);
      produced += room - stream_.avail_out;
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZelCompressionError(ZLibMessage(stream_, rc));
      // A flush is complete once all input is taken and deflate left output room unused.
      if (flush == Z_SYNC_FLUSH && stream_.avail_in == 0 && stream_.avail_out != 0) break;
    }
    out.resize(produced);
    return out;
  }

 private:
  z_stream stream_{};
  int windowBits_;
  int level_;
};

// Idle deflate streams shared by all threads. Each connection runs on a thread of its own, so
// streams kept per thread were set up again for every connection (about 256 KB each, more than the
// work of compressing a page) and held for as long as the connection stayed open. A stream is taken
// out for one compression only; the pool keeps a few, enough for the threads that compress at once
// on this machine, and frees the ones returned beyond that.
class TDeflaterPool {
 public:
  std::unique_ptr<TDeflater> Take(int windowBits, int level) {
    {
      std::lock_guard guard(lock_);
      auto it = std::find_if(idle_.begin(), idle_.end(), [&](auto& d) { return d->Matches(windowBits, level); });
      if (it != idle_.end()) {
        std::unique_ptr<TDeflater> stream = std::move(*it);
        idle_.erase(it);
        return stream;
      }
    }
    return std::make_unique<TDeflater>(windowBits, level);
  }
  void Return(std::unique_ptr<TDeflater> stream) {
    std::lock_guard guard(lock_);
    if (idle_.size() < kKept) idle_.push_back(std::move(stream));
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex lock_;
  std::vector<std::unique_ptr<TDeflater>> idle_;
};

TDeflaterPool& DeflaterPool() {
  static TDeflaterPool pool;
  return pool;
}

std::string PooledCompress(std::string_view input, int windowBits, int level, int end,
                           std::string_view dictionary = {}) {
  std::unique_ptr<TDeflater> stream = DeflaterPool().Take(windowBits, level);
  std::string out = stream->Compress(input, end, dictionary);  // a stream that failed is dropped: its state is unknown
  DeflaterPool().Return(std::move(stream));
  return out;
}

}  // namespace

std::string ZLibCompress(std::string_view input, bool gzip, int level) {
  return PooledCompress(input, gzip ? kGzipWindowBits : kDeflateWindowBits, level, Z_FINISH);
}

std::string ZLibDeflatePiece(std::string_view input, int level, std::string_view before) {
  return PooledCompress(input, kRawWindowBits, level, Z_SYNC_FLUSH, before);
}

int ZLibLevel(TZCompressionLevel level) {
  switch (level) {
    case zcNone: return 0;
    case zcFastest: return 1;
    case zcDefault: return Z_DEFAULT_COMPRESSION;
    case zcMax: return 9;
    default: return 1 + (level - zcLevel1);
  }
}

// ---------------------------------------------------------------------------------------------
// Cache of compressed files

using TSharedBytes = std::shared_ptr<const std::string>;

// Compressed files by (path, encoding, level), each for one version (size, modification time) of its
// file; a changed file replaces its entry. The first request for a version compresses it while later
// requests for the same version wait for that result instead of compressing it again. A version whose
// compressed form does not fit the bound keeps a small entry without bytes: Get answers nullptr for
// it, and the caller sends the file as it is rather than compress it whole for every request.
class TZelCompressedFileCache {
 public:
  explicit TZelCompressedFileCache(size_t limit) : limit_(limit) {}

  template <typename Compress>
  TSharedBytes Get(const std::string& key, int64_t size, int64_t mtimeNs, Compress&& compress) {
    std::unique_lock guard(lock_);
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
      if (it->second.ready) lru_.splice(lru_.begin(), lru_, it->second.lruPos);
      std::shared_future<TSharedBytes> pending = it->second.bytes;
      guard.unlock();
      return pending.get();  // waits while another thread compresses; rethrows its failure
    }
    if (it != entries_.end()) Remove(it);

    std::promise<TSharedBytes> promise;
    const uint64_t ticket = ++lastTicket_;
    entries_.emplace(key, TEntry{size, mtimeNs, promise.get_future().share(), ticket});
    guard.unlock();

    TSharedBytes bytes;
    try {
      bytes = std::make_shared<const std::string>(compress());
    } catch (...) {
      promise.set_exception(std::current_exception());
      guard.lock();
      if (auto mine = FindTicket(key, ticket); mine != entries_.end()) entries_.erase(mine);
      throw;
    }
    promise.set_value(bytes);

    guard.lock();
    if (auto mine = FindTicket(key, ticket); mine != entries_.end()) {
      mine->second.ready = true;
      // The bookkeeping counts too, so that many small files cannot outgrow the bound.
      const size_t bookkeeping = 2 * key.size() + kEntryOverhead;
      mine->second.cost = bookkeeping + bytes->size();
      if (mine->second.cost > limit_) {  // could never stay: remember that instead of the bytes
        std::promise<TSharedBytes> none;
        none.set_value(nullptr);
        mine->second.bytes = none.get_future().share();
        mine->second.cost = bookkeeping;
      }
      lru_.push_front(key);
      mine->second.lruPos = lru_.begin();
      total_ += mine->second.cost;
      Evict();
    }
    return bytes;
  }

  void SetLimit(size_t limit) {
    std::lock_guard guard(lock_);
    limit_ = limit;
    Evict();
  }
  size_t Limit() const {
    std::lock_guard guard(lock_);
    return limit_;
  }
  size_t Bytes() const {
    std::lock_guard guard(lock_);
    return total_;
  }
  // Entries holding compressed bytes.
  size_t Count() const {
    std::lock_guard guard(lock_);
    size_t count = 0;
    for (const auto& [key, entry] : entries_)
      if (entry.ready && entry.bytes.get()) ++count;
    return count;
  }

 private:
  struct TEntry {
    int64_t size;
    int64_t mtimeNs;
    std::shared_future<TSharedBytes> bytes;
    uint64_t ticket;  // tells the compressing thread whether its entry is still the one in the map
    bool ready = false;
    size_t cost = 0;
    std::list<std::string>::iterator lruPos{};
  };
  using TMap = std::unordered_map<std::string, TEntry>;

  TMap::iterator FindTicket(const std::string& key, uint64_t ticket) {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.ticket == ticket ? it : entries_.end();
  }

  void Remove(TMap::iterator it) {
    if (it->second.ready) {
      total_ -= it->second.cost;
      lru_.erase(it->second.lruPos);
    }
    entries_.erase(it);
  }

  void Evict() {
    while (total_ > limit_ && !lru_.empty()) Remove(entries_.find(lru_.back()));
  }

  static constexpr size_t kEntryOverhead = 160;  // map node, list node, future state

  mutable std::mutex lock_;
  size_t limit_;
  size_t total_ = 0;
  uint64_t lastTicket_ = 0;
  TMap entries_;
  std::list<std::string> lru_;  // keys of finished entries, most recently used first
};

// ---------------------------------------------------------------------------------------------
// Compression settings and engine

namespace {

// A file opened for reading, with the version facts the cache keys on.
class TReadOnlyFile {
 public:
  explicit TReadOnlyFile(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) throw std::runtime_error("Cannot open file " + name);
    size_ = info.st_size;
    mtimeNs_ = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    name_ = name;
  }
  ~TReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  int64_t Size() const { return size_; }
  int64_t MTimeNs() const { return mtimeNs_; }

  std::string ReadAll() {
    std::string bytes(static_cast<size_t>(size_), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0) throw std::runtime_error("Cannot read file " + name_);
      if (n == 0) break;  // the file shrank while we read it
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  int fd_;
  int64_t size_ = 0;
  int64_t mtimeNs_ = 0;
  std::string name_;
};

// Whether the text is longer than limit characters as the browser's strings count them (UTF-16
// units) for UTF-8 bytes. A character never takes fewer bytes than units, so a short text needs no
// count, and a long one is counted only until it passes the limit.
bool LongerThan(std::string_view utf8, size_t limit) {
  if (utf8.size() <= limit) return false;
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // a character starts here
    if (c >= 0xF0) ++units;           // four-byte characters take two units
    if (units > limit) return true;
  }
  return false;
}

}  // namespace

TZelHTTPCompression::TZelHTTPCompression()
    : cache_(std::make_unique<TZelCompressedFileCache>(kDefaultCacheLimit)),
      segments_(std::make_unique<TZelSegmentCache>()) {}

TZelHTTPCompression::~TZelHTTPCompression() = default;

const TClassInfo& TZelHTTPCompression::StaticClassInfo() {
  using T = TZelHTTPCompression;
  static const TClassInfo info =
      TClassBuilder<T>("TZelHTTPCompression", TPersistent::StaticClassInfo())
          .Enum("Level", &T::Level, &T::SetLevel, zcMax,
                {"zcNone", "zcFastest", "zcDefault", "zcMax", "zcLevel1", "zcLevel2", "zcLevel3", "zcLevel4",
                 "zcLevel5", "zcLevel6", "zcLevel7", "zcLevel8", "zcLevel9"})
          .Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
          .Set("Options", &T::Options, &T::SetOptions, TZelCompressionOptions{coResponseText, coTextFilesOnly},
               {"coResponseText", "coTextFilesOnly"})
          .Integer("MinTextSize", &T::MinTextSize, &T::SetMinTextSize, 512)
          .Build();
  return info;
}

TZelEncodingChoice TZelHTTPCompression::ChooseEncoding(std::string_view acceptEncoding) {
  TZelEncodingChoice choice;
  choice.Gzip = ContainsText(acceptEncoding, "gzip");
  choice.Supported = choice.Gzip || ContainsText(acceptEncoding, "deflate");
  return choice;
}

bool TZelHTTPCompression::Applies(const TZelEncodingChoice& choice) const {
  return enabled_ && choice.Supported && level_ != zcNone;
}

void TZelHTTPCompression::CountTotals(int64_t before, int64_t after) {
  std::lock_guard guard(totalsLock_);
  bytesBefore_ += before;
  bytesAfter_ += after;
  if (bytesBefore_ != 0) ratio_ = 1.0 - double(bytesAfter_) / double(bytesBefore_);
}

double TZelHTTPCompression::GetRatio() const {
  std::lock_guard guard(totalsLock_);
  return ratio_;
}

int64_t TZelHTTPCompression::BytesBefore() const {
  std::lock_guard guard(totalsLock_);
  return bytesBefore_;
}

int64_t TZelHTTPCompression::BytesAfter() const {
  std::lock_guard guard(totalsLock_);
  return bytesAfter_;
}

TZelEncodedContent TZelHTTPCompression::OpenFile(const TZelEncodingChoice& choice, const std::string& fileName,
                                                 std::string_view mimeType) {
  if (!Applies(choice) || (options_.Contains(coTextFilesOnly) && !StartsText("text", mimeType))) {
    auto stream = std::make_unique<http::TFileContentStream>(fileName);
    CountTotals(stream->Size(), stream->Size());
    return {std::move(stream), ""};
  }
  const bool gzip = choice.Gzip;
  const int level = ZLibLevel(level_);
  std::string encoding = gzip ? "gzip" : "deflate";

  TReadOnlyFile file(fileName);
  auto asItIs = [&] {
    auto stream = std::make_unique<http::TFileContentStream>(fileName);
    CountTotals(stream->Size(), stream->Size());
    return TZelEncodedContent{std::move(stream), ""};
  };
  // A file larger than the whole cache could not be kept compressed, and compressing it for every
  // request would hold it whole in memory and cost seconds of CPU for a large one: it is streamed
  // from disk as it is.
  if (static_cast<uint64_t>(file.Size()) > cache_->Limit()) return asItIs();
  std::string key = fileName;
  key.append(1, '\0').append(encoding).append(1, '\0').append(std::to_string(level));
  TSharedBytes bytes = cache_->Get(key, file.Size(), file.MTimeNs(),
                                   [&] { return ZLibCompress(file.ReadAll(), gzip, level); });
  if (!bytes) return asItIs();  // its compressed form was too large to keep
  CountTotals(file.Size(), static_cast<int64_t>(bytes->size()));
  return {std::make_unique<http::TMemoryContentStream>(std::move(bytes)), std::move(encoding)};
}

TZelEncodedContent TZelHTTPCompression::CompressText(const TZelEncodingChoice& choice, std::string_view bytes,
                                                     std::string_view splitAt) {
  if (!Applies(choice)) {
    CountTotals(bytes.size(), bytes.size());
    return {std::make_unique<http::TMemoryContentStream>(std::string(bytes)), ""};
  }
  std::string compressed = ZLibCompressSplit(bytes, splitAt, choice.Gzip, ZLibLevel(level_), *segments_);
  CountTotals(bytes.size(), compressed.size());
  return {std::make_unique<http::TMemoryContentStream>(std::move(compressed)), choice.Gzip ? "gzip" : "deflate"};
}

void TZelHTTPCompression::CompressResponse(const http::TIdHTTPRequestInfo& request,
                                           http::TIdHTTPResponseInfo& response, std::string_view sessionId) {
  const TZelEncodingChoice choice = ChooseEncoding(request.AcceptEncoding);
  if (!choice.Supported || !enabled_ || !options_.Contains(coResponseText)) return;

  const std::string& text = response.ContentText;
  if (minTextSize_ < 0 || LongerThan(text, static_cast<size_t>(minTextSize_))) {
    if (!response.ContentStream) {
      // The response text is already UTF-8, the only character set the server answers in.
      TZelEncodedContent content = CompressText(choice, text, sessionId);
      response.ContentText.clear();
      response.ContentLength = content.Stream->Size();
      response.ContentEncoding = std::move(content.Encoding);
      response.ContentStream = std::move(content.Stream);
      return;
    }
  }
  CountTotals(text.size(), text.size());
}

void TZelHTTPCompression::SetCacheLimit(size_t bytes) { cache_->SetLimit(bytes); }
size_t TZelHTTPCompression::CachedBytes() const { return cache_->Bytes(); }
size_t TZelHTTPCompression::CachedFiles() const { return cache_->Count(); }
void TZelHTTPCompression::SetSegmentCacheLimit(size_t bytes) { segments_->SetLimit(bytes); }
size_t TZelHTTPCompression::CachedSegmentBytes() const { return segments_->Bytes(); }
size_t TZelHTTPCompression::CachedSegments() const { return segments_->Count(); }

}  // namespace zel
