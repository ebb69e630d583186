// HTTP compression: picks gzip or deflate from the browser's Accept-Encoding, compresses static files
// and session response text with zlib, and keeps the running totals behind the compression ratio the
// web monitor shows.
//
// Three choices of our own keep the CPU cost down:
// - Compressed static files are kept in a bounded in-memory cache (least recently used out first),
//   keyed by file, size, modification time, encoding and level, so the large client libraries are
//   compressed once rather than per request. The browser receives the same bytes either way, and
//   the totals count every response as if it had been compressed for that request. A file whose
//   compressed form cannot be kept (the file is larger than the bound, or its compressed form turns
//   out to be) is sent as it is instead of being compressed whole for every request.
// - Setting up a zlib stream costs more than compressing a small answer, so a small pool shared by
//   all threads keeps idle deflate streams (about 256 KB each) and resets them between uses; a
//   connection's thread does not hold one while it waits for the next request.
// - Session responses are compressed in pieces split at the session's ID, the pieces every session
//   shares kept compressed (zelGUISegmentCache.h): a new session's first page costs no deflate run.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/components/Persistent.h"
#include "platform/core/Set.h"
#include "platform/http/HttpTypes.h"

namespace zel {

enum TZCompressionLevel {
  zcNone,     // no compression at all
  zcFastest,  // zlib level 1
  zcDefault,  // zlib's default level
  zcMax,      // zlib level 9
  zcLevel1, zcLevel2, zcLevel3, zcLevel4, zcLevel5, zcLevel6, zcLevel7, zcLevel8, zcLevel9,
};

enum TZelCompressionOption {
  coResponseText,   // compress session response text
  coTextFilesOnly,  // compress only files whose MIME type starts with "text"
};
using TZelCompressionOptions = TSet<TZelCompressionOption>;

// zlib's level number for a setting (zcNone 0, zcDefault -1).
int ZLibLevel(TZCompressionLevel level);

// A zlib failure, carrying zlib's message.
class EZelCompressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compresses the whole input as a gzip stream (gzip) or a zlib stream (deflate) at a zlib level,
// with an idle stream of that encoding and level from the shared pool.
std::string ZLibCompress(std::string_view input, bool gzip, int level);
// Bare deflate data of the input at a zlib level, with no wrapper, checksum or last block, ending on
// a byte boundary (a sync flush): pieces like this joined one after the other, then a last block,
// make one deflate stream (zelGUISegmentCache.h). Its matches may reach back into `before` (the
// last 32 KB of it), which must then be exactly the bytes the stream holds before this piece, or
// bytes the input cannot match.
std::string ZLibDeflatePiece(std::string_view input, int level, std::string_view before = {});

// What the browser accepts, from its Accept-Encoding header (quality values are not interpreted).
struct TZelEncodingChoice {
  bool Gzip = false;       // the header mentions gzip
  bool Supported = false;  // gzip or deflate
};

// A body ready to send and its Content-Encoding ("" when sent as it is).
struct TZelEncodedContent {
  std::unique_ptr<http::TContentStream> Stream;
  std::string Encoding;
};

class TZelCompressedFileCache;
class TZelSegmentCache;

// The server module's Compression setting: published Level, Enabled, Options and MinTextSize.
class TZelHTTPCompression : public TPersistent {
 public:
  static constexpr size_t kDefaultCacheLimit = 64 * 1024 * 1024;

  TZelHTTPCompression();
  ~TZelHTTPCompression() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Settings; they are loaded before the server takes requests.
  TZCompressionLevel Level() const { return level_; }
  void SetLevel(TZCompressionLevel value) { level_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  TZelCompressionOptions Options() const { return options_; }
  void SetOptions(TZelCompressionOptions value) { options_ = value; }
  int MinTextSize() const { return minTextSize_; }
  void SetMinTextSize(int value) { minTextSize_ = value; }

  static TZelEncodingChoice ChooseEncoding(std::string_view acceptEncoding);
  // True when content for this browser gets compressed at all.
  bool Applies(const TZelEncodingChoice& choice) const;

  // The file as a stream to send, compressed when the settings and the MIME type allow.
  // Throws when the file cannot be read or zlib fails.
  TZelEncodedContent OpenFile(const TZelEncodingChoice& choice, const std::string& fileName,
                              std::string_view mimeType);
  // The bytes as a memory stream, compressed when Applies, else unchanged. Given splitAt, the bytes
  // are compressed in pieces split at it, recurring pieces from the segment cache
  // (zelGUISegmentCache.h).
  TZelEncodedContent CompressText(const TZelEncodingChoice& choice, std::string_view bytes,
                                  std::string_view splitAt = {});
  // Compresses a session's final response text into the response's content stream when the browser
  // accepts it and the text is longer than MinTextSize characters; split at the session's ID, the
  // parts all sessions share are compressed once.
  void CompressResponse(const http::TIdHTTPRequestInfo& request, http::TIdHTTPResponseInfo& response,
                        std::string_view sessionId = {});

  // 1 - after / before over everything counted so far (0 until something was counted).
  double GetRatio() const;
  int64_t BytesBefore() const;
  int64_t BytesAfter() const;

  // The cache of compressed files: its bound in bytes (0 keeps nothing), and what it holds now
  // (compressed bytes plus bookkeeping; CachedFiles counts the files kept compressed).
  void SetCacheLimit(size_t bytes);
  size_t CachedBytes() const;
  size_t CachedFiles() const;
  // The cache of compressed pieces of session responses: its bound, and what it holds now.
  void SetSegmentCacheLimit(size_t bytes);
  size_t CachedSegmentBytes() const;
  size_t CachedSegments() const;

 private:
  void CountTotals(int64_t before, int64_t after);

  TZCompressionLevel level_ = zcMax;
  bool enabled_ = true;
  TZelCompressionOptions options_{coResponseText, coTextFilesOnly};
  int minTextSize_ = 512;

  mutable std::mutex totalsLock_;
  int64_t bytesBefore_ = 0;
  int64_t bytesAfter_ = 0;
  double ratio_ = 0.0;

  std::unique_ptr<TZelCompressedFileCache> cache_;
  std::unique_ptr<TZelSegmentCache> segments_;
};

}  // namespace zel
