// One accepted connection, served on the thread the server gives it: optional TLS handshake, then
// requests in a loop (read head, read body, call the server's handler, write the answer) until the
// connection closes, fails, times out or the server stops.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/HttpServer.h"
#include "platform/http/SocketStream.h"

namespace zel::http {

class THttpConnection;

// What a connection tells the server that accepted it.
class TConnectionOwner {
 public:
  virtual ~TConnectionOwner() = default;
  // Called on the thread that served the connection as its very last step with it; the socket is
  // closed by then.
  virtual void ConnectionFinished(THttpConnection& connection) = 0;
  // Asked by a kept-alive connection that has waited a while for its next request: true when it
  // is to close because the pool holds more connections than it should (it is then counted as
  // leaving until it has finished).
  virtual bool ShedIdle(THttpConnection& connection) = 0;
};

class THttpConnection {
 public:
  // `tls` is null for a plain connection; the peer's address as the acceptor read it; `stopping`
  // is the server's stop flag.
  THttpConnection(TIdHTTPServer& server, TConnectionOwner& owner, boost::asio::ip::tcp::socket socket,
                  boost::asio::ssl::context* tls, uint64_t id, uint16_t localPort, std::string remoteIP,
                  uint16_t remotePort, const std::atomic<bool>& stopping);
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  // Serves the connection to its end on the calling thread, then reports it finished.
  void Run();
  // Wakes a blocked read or write from another thread; the connection then ends by itself.
  void Interrupt();
  void CloseSocket() { stream_.Close(); }
  const std::string& RemoteIP() const { return remoteIP_; }
  // Marked by the owner when ShedIdle answers true; read by the owner when the connection ends.
  void MarkShed() { shed_ = true; }
  bool IsShed() const { return shed_; }

 private:
  enum class TStep { Continue, Close, Linger };

  void RunProtected();
  template <class Stream> void Serve(Stream& stream);
  template <class Stream> TStep ServeOne(Stream& stream);
  template <class Stream> bool WaitForRequest(Stream& stream);
  template <class Stream> int ReadHead(Stream& stream, size_t& headLength, bool& ok);
  template <class Stream, class HeadParser>
  int ReadBody(Stream& stream, HeadParser& parser, TIdHTTPRequestInfo& request, bool& ok);
  template <class Stream>
  bool SendResponse(Stream& stream, TIdHTTPResponseInfo& response, bool headOnly, bool keepAlive);
  template <class Stream> TStep Refuse(Stream& stream, int status);
  template <class Stream> bool WriteAll(Stream& stream, std::string_view a, std::string_view b);

  bool Check(const boost::system::error_code& ec);  // false on a quiet end; throws on others
  const std::string& HttpDate();
  void Report(const std::exception& e);

  TIdHTTPServer& server_;
  TConnectionOwner& owner_;
  TSocketStream stream_;
  boost::asio::ssl::context* tls_;
  const std::atomic<bool>& stopping_;
  std::unique_ptr<TIdContext> context_;
  uint64_t id_;
  uint16_t localPort_;
  std::string remoteIP_;
  uint16_t remotePort_;
  bool shed_ = false;
  uint64_t served_ = 0;  // requests answered on this connection
  // Reused from request to request.
  boost::beast::flat_buffer buffer_;  // received, not yet consumed (may hold a pipelined request)
  std::string head_;
  std::string refusalText_;  // body of the next refusal, when there is something to say
  bool bodyLeftUnread_ = false;  // a body sink stopped the current request's body early
  std::vector<char> chunk_;
  std::time_t dateSecond_ = 0;
  std::string date_;
};

}  // namespace zel::http
