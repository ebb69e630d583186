#include "platform/http/HttpConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"
#include "platform/http/RequestFields.h"
#include "platform/http/ResponseHead.h"

namespace zel::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kBodyChunk = 64 * 1024;
constexpr int kNoRefusal = 0;

Clock::time_point After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

bool IsParseError(const error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category();
}

// The peer went away, a limit passed or the server is stopping: the connection just ends.
bool IsQuietEnd(const error_code& ec) {
  return ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::timed_out || ec == asio::error::operation_aborted ||
         ec == asio::error::not_connected || ec == asio::ssl::error::stream_truncated ||
         ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message;
}

// Lets the kernel find peers that vanished without closing: probes after idleMs, then every 30 s.
void EnableTcpKeepAlive(int fd, int idleMs) {
  const int on = 1, idle = std::max(1, idleMs / 1000), interval = 30;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

bool IsCommandGet(std::string_view method) { return method == "GET" || method == "POST" || method == "HEAD"; }

// True without Transfer-Encoding, or when the codings of all its fields are exactly "chunked".
template <class Fields>
bool IsPlainChunkedOrNone(const Fields& header) {
  int codings = 0;
  bool chunked = false;
  for (const auto& field : header) {
    if (field.name() != bhttp::field::transfer_encoding) continue;
    std::string_view value(field.value().data(), field.value().size());
    for (size_t start = 0; start <= value.size();) {
      size_t comma = value.find(',', start);
      if (comma == std::string_view::npos) comma = value.size();
      std::string coding = Trim(value.substr(start, comma - start));
      start = comma + 1;
      if (coding.empty()) continue;  // empty list elements are allowed
      ++codings;
      chunked = SameText(coding, "chunked");
    }
    if (codings == 0) return false;  // a field without any coding
  }
  return codings == 0 || (codings == 1 && chunked);
}

}  // namespace

THttpConnection::THttpConnection(TIdHTTPServer& server, TConnectionOwner& owner, asio::ip::tcp::socket socket,
                                 asio::ssl::context* tls, uint64_t id, uint16_t localPort, std::string remoteIP,
                                 uint16_t remotePort, const std::atomic<bool>& stopping)
    : server_(server), owner_(owner), stream_(std::move(socket)), tls_(tls), stopping_(stopping), id_(id),
      localPort_(localPort), remoteIP_(std::move(remoteIP)), remotePort_(remotePort) {
  // What waits unparsed in the buffer (a head, a chunk line, trailers) never outgrows the header
  // limit: a chunk line or trailer block without end is refused instead of piling up.
  buffer_.max_size(server.Config().MaxHeaderBytes + kReadChunk);
}

void THttpConnection::Interrupt() { ::shutdown(stream_.NativeHandle(), SHUT_RDWR); }

void THttpConnection::Run() {
  try {
    context_ = server_.OnCreateContext ? server_.OnCreateContext() : nullptr;
    if (!context_) context_ = std::make_unique<TIdContext>();
    context_->RemoteIP = remoteIP_;
    context_->RemotePort = remotePort_;
    context_->LocalPort = localPort_;
    context_->IsTls = tls_ != nullptr;
    context_->Id = id_;
    if (server_.OnContextCreated) server_.OnContextCreated(*context_);
    if (server_.OnConnect) server_.OnConnect(*context_);
    RunProtected();
    if (server_.OnDisconnect) server_.OnDisconnect(*context_);
  } catch (const std::exception& e) {
    Report(e);
  } catch (...) {
    Report(std::runtime_error("Unknown exception on a connection"));  // the process lives on
  }
  owner_.ConnectionFinished(*this);
}

void THttpConnection::RunProtected() {
  try {
    const THttpServerConfig& config = server_.Config();
    stream_.SetWritePause(config.SendTimeoutMs);
    if (config.TcpKeepAliveMs > 0) EnableTcpKeepAlive(stream_.NativeHandle(), config.TcpKeepAliveMs);
    if (!tls_) {
      Serve(stream_);
      return;
    }
    asio::ssl::stream<TSocketStream&> tls(stream_, *tls_);
    stream_.SetReadLimits(After(config.HeaderTimeoutMs), -1);
    error_code ec;
    tls.handshake(asio::ssl::stream_base::server, ec);
    if (!ec) Serve(tls);  // a failed handshake is the client's business, not ours
  } catch (const std::exception& e) {
    Report(e);
  }
}

void THttpConnection::Report(const std::exception& e) {
  if (stopping_ || !server_.OnException) return;
  try {
    server_.OnException(context_.get(), e);
  } catch (...) {
    // a failing error report must not take the connection thread down
  }
}

bool THttpConnection::Check(const error_code& ec) {
  if (!ec) return true;
  if (IsQuietEnd(ec) || stopping_) return false;
  throw boost::system::system_error(ec);
}

const std::string& THttpConnection::HttpDate() {
  std::time_t now = std::time(nullptr);
  if (now != dateSecond_) {
    dateSecond_ = now;
    date_ = FormatHttpDate(now);
  }
  return date_;
}

template <class Stream>
void THttpConnection::Serve(Stream& stream) {
  TStep step = TStep::Continue;
  while (step == TStep::Continue && !stopping_) step = ServeOne(stream);
  if (step == TStep::Linger && !stopping_) stream_.Linger();
}

// Waits, up to the idle time-out, until the next request's first bytes are in the buffer. A
// kept-alive connection asks the pool every PoolIdleMs whether it is one too many and then ends.
template <class Stream>
bool THttpConnection::WaitForRequest(Stream& stream) {
  const THttpServerConfig& config = server_.Config();
  const Clock::time_point idleEnd = After(config.IdleTimeoutMs);
  const bool pooled = served_ > 0 && config.MaxPoolSize > 0 && config.PoolIdleMs > 0;
  for (;;) {
    // Blank lines between requests are allowed and skipped.
    std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    size_t skip = data.find_first_not_of("\r\n");
    buffer_.consume(skip == std::string_view::npos ? data.size() : skip);
    if (buffer_.size() > 0) return true;
    stream_.SetReadLimits(pooled ? std::min(idleEnd, After(config.PoolIdleMs)) : idleEnd, -1);
    error_code ec;
    size_t n = stream.read_some(buffer_.prepare(kReadChunk), ec);
    buffer_.commit(n);
    if (ec == asio::error::timed_out && pooled && Clock::now() < idleEnd && !stopping_) {
      if (owner_.ShedIdle(*this)) return false;
      continue;
    }
    if (!Check(ec)) return false;
  }
}

// Reads until the buffer holds a whole request head; answers 0 with its length, or the status of
// a refusal (414 request line too long, 431 header line or block too large). `ok` false: the
// connection ended while reading.
template <class Stream>
int THttpConnection::ReadHead(Stream& stream, size_t& headLength, bool& ok) {
  const THttpServerConfig& config = server_.Config();
  const size_t maxLine = context_->MaxLineLength;
  size_t lineStart = 0;
  bool firstLine = true;
  ok = true;
  for (;;) {
    std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    for (size_t eol; (eol = data.find('\n', lineStart)) != std::string_view::npos; lineStart = eol + 1) {
      size_t length = eol - lineStart;
      if (length > 0 && data[eol - 1] == '\r') --length;
      if (length > maxLine) return firstLine ? 414 : 431;
      if (length == 0) {
        headLength = eol + 1;
        return headLength > config.MaxHeaderBytes ? 431 : kNoRefusal;
      }
      firstLine = false;
    }
    if (data.size() - lineStart > maxLine) return firstLine ? 414 : 431;
    if (data.size() > config.MaxHeaderBytes) return 431;
    error_code ec;
    size_t n = stream.read_some(buffer_.prepare(kReadChunk), ec);
    buffer_.commit(n);
    if (!Check(ec)) {
      ok = false;
      return kNoRefusal;
    }
  }
}

template <class Stream>
THttpConnection::TStep THttpConnection::ServeOne(Stream& stream) {
  const THttpServerConfig& config = server_.Config();
  if (!WaitForRequest(stream)) return TStep::Close;
  stream_.SetMinWriteRate(0, 0);  // the last answer's rate ends; the next answer starts its own

  // The head: limits first, then Beast parses it.
  stream_.SetReadLimits(After(config.HeaderTimeoutMs), -1);
  size_t headLength = 0;
  bool ok = true;
  if (int refusal = ReadHead(stream, headLength, ok); refusal != kNoRefusal) return Refuse(stream, refusal);
  if (!ok) return TStep::Close;
  bhttp::request_parser<bhttp::empty_body> parser;
  parser.header_limit(std::numeric_limits<uint32_t>::max());
  parser.body_limit(std::numeric_limits<uint64_t>::max());
  error_code ec;
  std::string_view head(static_cast<const char*>(buffer_.data().data()), headLength);
  parser.put(asio::buffer(head.data(), head.size()), ec);
  if (ec || !parser.is_header_done()) return Refuse(stream, 400);

  TIdHTTPRequestInfo request;
  const auto& header = parser.get();
  request.Command = std::string(header.method_string());
  request.URI = std::string(header.target());
  request.Version = header.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
  request.RemoteIP = context_->RemoteIP;
  request.RemotePort = context_->RemotePort;
  for (const auto& field : header)
    request.RawHeaders.emplace_back(std::string(field.name_string()), std::string(field.value()));
  request.RawHeadersText = std::string(head.substr(head.find('\n') + 1));
  bool clientKeepsAlive = header.keep_alive();
  buffer_.consume(headLength);
  // Codings other than one "chunked" would leave the body's end unknown (read as no body, the body
  // would be served as the next request): refused, and the connection closes.
  if (!IsPlainChunkedOrNone(header) || (header.count(bhttp::field::transfer_encoding) > 0 && !parser.chunked()))
    return Refuse(stream, 400);
  FillHeadFields(request);

  bool isCommandGet = IsCommandGet(request.Command);
  const auto& handler = isCommandGet ? server_.OnCommandGet : server_.OnCommandOther;
  if (!handler) return Refuse(stream, 501);

  bodyLeftUnread_ = false;
  if (!parser.is_done()) {
    int refusal = ReadBody(stream, parser, request, ok);
    if (!ok) return TStep::Close;
    if (refusal != kNoRefusal) return Refuse(stream, refusal);
  }
  FillParams(request);

  TIdHTTPResponseInfo response;
  try {
    handler(*context_, request, response);
  } catch (const std::exception& e) {
    response = TIdHTTPResponseInfo{};
    response.ResponseNo = 500;
    response.ContentType = "text/html";
    response.ContentText = e.what();
  } catch (...) {
    // Application code may throw anything; an answer without a message beats a dead process.
    response = TIdHTTPResponseInfo{};
    response.ResponseNo = 500;
    Report(std::runtime_error("Unknown exception in a request handler: " + request.Command + " " + request.URI));
  }
  bool keepAlive =
      config.KeepAlive && clientKeepsAlive && !response.CloseConnection && !bodyLeftUnread_ && !stopping_;
  if (!SendResponse(stream, response, request.Command == "HEAD", keepAlive)) return TStep::Close;
  ++served_;
  return keepAlive ? TStep::Continue : TStep::Linger;
}

// Reads the body into PostBody, or hands it piece by piece to a body sink when the application
// gives one. Answers 0 or the status of a refusal; `ok` false: the connection ended.
template <class Stream, class HeadParser>
int THttpConnection::ReadBody(Stream& stream, HeadParser& parser, TIdHTTPRequestInfo& request, bool& ok) {
  const THttpServerConfig& config = server_.Config();
  ok = true;
  stream_.SetReadLimits(Clock::time_point::max(), config.BodyTimeoutMs);
  stream_.SetMinReadRate(config.MinTransferRate, config.TransferGraceMs);
  std::unique_ptr<TBodySink> sink;
  try {
    if (server_.OnBodyStart) request.BodyHold = server_.OnBodyStart(*context_, request);
    if (server_.OnCreateBodySink) sink = server_.OnCreateBodySink(*context_, request);
  } catch (const std::exception& e) {
    refusalText_ = e.what();
    return 500;
  }
  auto declared = parser.content_length();
  if (!sink && declared && *declared > config.MaxBodyBytes) return 413;
  if (sink && sink->Stopped()) {
    // Refused from its head alone: answered at once, the body neither asked for nor read.
    bodyLeftUnread_ = true;
    request.BodySink = std::move(sink);
    return kNoRefusal;
  }
  if (request.Version == "HTTP/1.1" && SameText(request.Header("Expect"), "100-continue")) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    if (!WriteAll(stream, kContinue, {})) {
      ok = false;
      return kNoRefusal;
    }
  }
  error_code ec;
  if (!sink) {
    bhttp::request_parser<bhttp::string_body> body(std::move(parser));
    body.body_limit(config.MaxBodyBytes);
    bhttp::read(stream, buffer_, body, ec);
    if (ec == bhttp::error::body_limit) return 413;
    if (ec == bhttp::error::buffer_overflow) return 400;  // a chunk line or trailers without end
    if (ec && IsParseError(ec) && !IsQuietEnd(ec)) return 400;
    if (!Check(ec)) {
      ok = false;
      return kNoRefusal;
    }
    request.PostBody = std::move(body.get().body());
    return kNoRefusal;
  }
  bhttp::request_parser<bhttp::buffer_body> body(std::move(parser));
  body.body_limit(std::numeric_limits<uint64_t>::max());
  chunk_.resize(kBodyChunk);
  try {
    while (!body.is_done()) {
      body.get().body().data = chunk_.data();
      body.get().body().size = chunk_.size();
      bhttp::read(stream, buffer_, body, ec);
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec == bhttp::error::buffer_overflow) return 400;
      if (ec && IsParseError(ec) && !IsQuietEnd(ec)) return 400;
      if (!Check(ec)) {
        ok = false;
        return kNoRefusal;
      }
      sink->Write(chunk_.data(), chunk_.size() - body.get().body().size);
      if (sink->Stopped()) {
        bodyLeftUnread_ = true;  // the connection cannot serve another request after this one
        break;
      }
    }
    if (!bodyLeftUnread_) sink->Finish();
  } catch (const boost::system::system_error&) {
    throw;
  } catch (const std::exception& e) {
    refusalText_ = e.what();  // the sink failed (disk full...): the client hears why
    return 500;
  }
  request.BodySink = std::move(sink);
  return kNoRefusal;
}

template <class Stream>
bool THttpConnection::WriteAll(Stream& stream, std::string_view a, std::string_view b) {
  error_code ec;
  std::array<asio::const_buffer, 2> buffers{asio::buffer(a.data(), a.size()), asio::buffer(b.data(), b.size())};
  asio::write(stream, buffers, ec);
  return Check(ec);
}

// Writes the head and the body; false when the connection must end (peer gone, short body).
template <class Stream>
bool THttpConnection::SendResponse(Stream& stream, TIdHTTPResponseInfo& response, bool headOnly, bool keepAlive) {
  std::unique_ptr<TContentStream> content = std::move(response.ContentStream);
  int64_t available = content ? content->Size() : static_cast<int64_t>(response.ContentText.size());
  int64_t length = response.ContentLength >= 0 ? response.ContentLength : available;
  head_.clear();
  AppendResponseHead(head_, response, {length, keepAlive, server_.Config().ServerSoftware, HttpDate()});
  stream_.SetMinWriteRate(server_.Config().MinTransferRate, server_.Config().TransferGraceMs);
  if (headOnly || !StatusAllowsBody(response.ResponseNo) || length <= 0) return WriteAll(stream, head_, {});

  if (!content) {
    size_t count = static_cast<size_t>(std::min<int64_t>(length, available));
    if (!WriteAll(stream, head_, std::string_view(response.ContentText).substr(0, count))) return false;
    return static_cast<int64_t>(count) == length;
  }
  if (auto bytes = content->Unread()) {  // in memory already: head and body in one write
    size_t count = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(bytes->size())));
    if (!WriteAll(stream, head_, bytes->substr(0, count))) return false;
    return static_cast<int64_t>(count) == length;
  }
  // The head travels with the first piece of the stream; then piece by piece.
  chunk_.resize(kBodyChunk);
  int64_t remaining = length;
  std::string_view first = head_;
  while (remaining > 0) {
    size_t n = content->Read(chunk_.data(), static_cast<size_t>(std::min<int64_t>(remaining, chunk_.size())));
    if (n == 0) break;
    if (!WriteAll(stream, first, std::string_view(chunk_.data(), n))) return false;
    first = {};
    remaining -= static_cast<int64_t>(n);
  }
  if (!first.empty() && !WriteAll(stream, first, {})) return false;
  return remaining == 0;  // a stream shorter than announced leaves the connection unusable
}

// Answers a request that is not handed to a handler, and ends the connection.
template <class Stream>
THttpConnection::TStep THttpConnection::Refuse(Stream& stream, int status) {
  TIdHTTPResponseInfo response;
  response.ResponseNo = status;
  response.ContentText = std::move(refusalText_);
  if (!response.ContentText.empty()) response.ContentType = "text/html";
  refusalText_.clear();
  return SendResponse(stream, response, false, false) ? TStep::Linger : TStep::Close;
}

}  // namespace zel::http
