// Request and response objects of our HTTP layer. The field names are the ones the dispatcher and
// the sessions read and write; the server (HttpServer.h) fills the request and sends the response.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/RequestParams.h"

namespace zel::http {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

struct TIdHTTPCookie {
  std::string Name, Value, Domain, Path;
  std::optional<std::time_t> Expires;  // none: a session cookie
  bool Secure = false;
  bool HttpOnly = false;

  // The value of a Set-Cookie header for this cookie.
  std::string SetCookieText() const;
};

// Parses one "name=value" piece of a Cookie header; nothing for a piece without a name.
std::optional<TIdHTTPCookie> ParseClientCookie(std::string_view piece);

// Receives a large request body piece by piece instead of PostBody (file uploads). The server
// gives it the bytes as they arrive, then Finish once the body is complete, and hands it to the
// command handler with the request (TIdHTTPRequestInfo::BodySink) to read what it made.
class TBodySink {
 public:
  virtual ~TBodySink() = default;
  virtual void Write(const char* data, size_t count) = 0;
  virtual void Finish() = 0;
  // True once the sink wants no more bytes (it refused the body): the rest is left unread, Finish
  // is not called, the request is answered and the connection closes after the answer. A sink that
  // is stopped when it is made refuses the body before any of it is asked for or read (no
  // "100 Continue").
  virtual bool Stopped() const { return false; }
};

class TIdHTTPRequestInfo {
 public:
  std::string Command;         // "GET", "POST", "HEAD", or any other method as sent
  std::string URI;             // the request target as sent
  std::string Document;        // the path of the target, percent-decoded ("+" stays "+")
  std::string QueryParams;     // the raw query text after "?"
  std::string UnparsedParams;  // the query text, then a form-encoded body ("&" between them)
  std::string PostBody;        // the body as received (empty when it went to a body sink)
  // What the server's OnBodyStart returned: kept while the request lives (released after the sink).
  std::shared_ptr<void> BodyHold;
  std::shared_ptr<TBodySink> BodySink;  // the sink that took the body, if any
  std::string ContentType;
  std::string RemoteIP;
  uint16_t RemotePort = 0;
  std::string Host;
  std::string UserAgent;
  std::string AcceptEncoding;
  std::string Version;         // "HTTP/1.1" or "HTTP/1.0"
  THeaderList RawHeaders;      // every header in arrival order
  std::string RawHeadersText;  // the header lines as received after the request line, with the
                               // empty line that ends them (for byte counting)
  std::vector<TIdHTTPCookie> Cookies;  // parsed from the "Cookie" headers

  // First header of that name (case-insensitive), or "".
  std::string Header(std::string_view name) const;
  std::vector<std::string> Headers(std::string_view name) const;

  // UnparsedParams split at "&", indexed the first time parameters are read (a file request never
  // is); names and values are form-decoded when read. Set UnparsedParams before the first read.
  const TRequestParams& Params() const;
  // First parameter of that name (case-sensitive, as browsers send them), or "".
  std::string Param(std::string_view name) const;
  // The request holds more parameters than TRequestParams::kMaxCount; only that many are read.
  bool TooManyParams() const { return Params().Exceeded(); }

 private:
  mutable TRequestParams params_;
  mutable bool paramsIndexed_ = false;
};

// A body to send: bytes in memory or a range of an open file. Read is called until it returns 0.
class TContentStream {
 public:
  virtual ~TContentStream() = default;
  virtual int64_t Size() const = 0;
  virtual size_t Read(char* buffer, size_t count) = 0;  // throws std::runtime_error on I/O failure
  // The unread bytes when they already lie in memory (sent without copying); nothing otherwise.
  virtual std::optional<std::string_view> Unread() const { return std::nullopt; }
};

class TMemoryContentStream : public TContentStream {
 public:
  explicit TMemoryContentStream(std::string bytes);
  explicit TMemoryContentStream(std::shared_ptr<const std::string> shared);  // shared, never copied
  int64_t Size() const override;
  size_t Read(char* buffer, size_t count) override;
  std::optional<std::string_view> Unread() const override { return std::string_view(*bytes_).substr(pos_); }
  const std::string& Bytes() const { return *bytes_; }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t pos_ = 0;
};

class TFileContentStream : public TContentStream {
 public:
  // Opens the file for reading (shared); throws std::runtime_error when it cannot.
  // length -1 means up to the end of the file.
  explicit TFileContentStream(const std::string& path, int64_t offset = 0, int64_t length = -1);
  ~TFileContentStream() override;
  TFileContentStream(const TFileContentStream&) = delete;
  TFileContentStream& operator=(const TFileContentStream&) = delete;
  int64_t Size() const override { return length_; }
  size_t Read(char* buffer, size_t count) override;

 private:
  int fd_ = -1;
  int64_t offset_ = 0;
  int64_t length_ = 0;
  int64_t done_ = 0;
};

class TIdHTTPResponseInfo {
 public:
  int ResponseNo = 200;
  std::string ResponseText;  // reason phrase; empty: the standard one for ResponseNo
  std::string ContentText;   // the body when there is no ContentStream
  std::unique_ptr<TContentStream> ContentStream;  // the body, freed by the server after sending
  std::string ContentType;   // without charset
  std::string CharSet;       // appended as "; charset=" when set and ContentType has none
  std::string ContentEncoding;
  int64_t ContentLength = -1;  // -1: the size of the body
  std::string ContentDisposition;
  std::string CacheControl;
  std::string Pragma;
  std::optional<std::time_t> Expires;
  std::optional<std::time_t> LastModified;
  std::string ETag;
  std::string AcceptRanges;
  std::string ContentRangeUnits;        // "bytes" when a range is answered
  int64_t ContentRangeStart = -1;
  int64_t ContentRangeEnd = -1;
  int64_t ContentRangeInstanceLength = -1;
  std::string Location;
  bool CloseConnection = false;
  std::vector<TIdHTTPCookie> Cookies;   // sent as Set-Cookie headers
  THeaderList CustomHeaders;
};

}  // namespace zel::http
