// The HTTP/1.1 server: one thread per open connection (a handler may block for a long time without
// holding up other connections), keep-alive with a bounded pool, limits and time-outs where input
// enters, optional TLS. A thread whose connection has ended waits a short while for the next one
// instead of ending: a new connection then costs no thread start.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/HttpTypes.h"

namespace zel::http {

struct TBinding {
  std::string IP = "0.0.0.0";
  uint16_t Port = 0;  // 0: a free port, kept for later activations; BoundPorts() tells which
};

// One open connection. The application may derive its own (see OnCreateContext).
class TIdContext {
 public:
  virtual ~TIdContext() = default;
  std::string RemoteIP;
  uint16_t RemotePort = 0;
  uint16_t LocalPort = 0;
  bool IsTls = false;
  size_t MaxLineLength = 65536;  // longest request line (and header line) accepted
  uint64_t Id = 0;               // unique per server run
};

struct TTlsConfig {
  bool Enabled = false;
  std::string RootCertFile;  // CA chain; may be missing
  std::string CertFile;
  std::string KeyFile;
  std::string Password;      // pass phrase of an encrypted key
};

struct THttpServerConfig {
  std::vector<TBinding> Bindings;
  int ListenQueue = 0;               // connections the kernel queues until accepted; 0: the system's
                                     // maximum (net.core.somaxconn)
  int MaxConnections = 500;          // further connections get 503 and are closed; 0: unlimited
  int MaxConnectionsPerIP = 0;       // open connections from one client address, further ones get 503
                                     // and are closed; 0: unlimited
  // Peers (a load balancer) whose connections count among the open ones but are never turned away
  // by the two bounds above: the balancer bounds its own, and its health check must get through
  // however many connections its clients hold.
  std::vector<std::string> UnboundedPeers;
  bool KeepAlive = true;             // false: every response closes its connection
  // The keep-alive pool: while more than MaxPoolSize connections are open, a connection that has
  // served a request and has then waited PoolIdleMs for the next one is closed (never more than
  // bring the count back to MaxPoolSize). Busy connections stay open. 0: no bound.
  int MaxPoolSize = 0;
  int PoolIdleMs = 2000;
  std::string ServerSoftware;        // the "Server" header; empty: none
  size_t MaxHeaderBytes = 1 << 20;   // the whole header block
  uint64_t MaxBodyBytes = 32 << 20;  // a longer body is refused with 413 unless a body sink takes it
  int HeaderTimeoutMs = 30000;       // to receive a whole request head once its first byte came
  int IdleTimeoutMs = 120000;        // keep-alive wait for the next request
  int BodyTimeoutMs = 60000;         // longest pause while a body arrives
  int SendTimeoutMs = 60000;         // longest pause while the peer does not read
  // A body, and a response, must move on average at least MinTransferRate bytes a second once
  // TransferGraceMs have passed, or the connection ends: slow senders and slow readers cannot hold
  // a connection for long by keeping each pause short. 0: no rate.
  int MinTransferRate = 1024;
  int TransferGraceMs = 10000;
  size_t ThreadStackBytes = 256 * 1024;
  // Threads kept waiting for the next connection once theirs has ended, and how long each waits
  // before it ends. 0 threads: every connection starts a thread of its own.
  int MaxIdleThreads = 32;
  int ThreadIdleMs = 5000;
  int TcpKeepAliveMs = 0;            // above 0: TCP keep-alive probes after this idle time, then every 30 s
  TTlsConfig Tls;
};

class TIdHTTPServer {
 public:
  explicit TIdHTTPServer(THttpServerConfig config);
  ~TIdHTTPServer();  // deactivates
  TIdHTTPServer(const TIdHTTPServer&) = delete;
  TIdHTTPServer& operator=(const TIdHTTPServer&) = delete;

  THttpServerConfig& Config() { return config_; }  // change only while inactive

  // Handlers; set them before activating. An exception leaving a command handler becomes 500 with
  // the exception's message as the body.
  std::function<std::unique_ptr<TIdContext>()> OnCreateContext;          // default: TIdContext
  std::function<void(TIdContext&)> OnContextCreated;                     // before the first read
  std::function<void(TIdContext&)> OnConnect;
  std::function<void(TIdContext&)> OnDisconnect;
  std::function<void(TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&)> OnCommandGet;   // GET, POST, HEAD
  std::function<void(TIdContext&, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&)> OnCommandOther; // others
  std::function<void(TIdContext*, const std::exception&)> OnException;        // connection errors
  std::function<void(const std::exception&)> OnListenException;
  std::function<bool(uint16_t localPort)> OnQuerySSLPort;  // TLS on this port? default: every port
  // Asked once the head of a request is read; a sink receives the body instead of PostBody and is
  // handed to the command handler in the request's BodySink (TBodySink, HttpTypes.h).
  std::function<std::unique_ptr<TBodySink>(TIdContext&, const TIdHTTPRequestInfo&)> OnCreateBodySink;
  // Asked once the head of a request with a body is read, before OnCreateBodySink: what it returns
  // is kept in the request's BodyHold until the request has been answered (or refused), so whatever
  // the body belongs to can stay in use while it arrives.
  std::function<std::shared_ptr<void>(TIdContext&, const TIdHTTPRequestInfo&)> OnBodyStart;

  // Binds, listens and starts accepting; throws std::runtime_error (port in use, bad TLS files).
  void SetActive(bool active);
  bool Active() const;
  std::vector<uint16_t> BoundPorts() const;  // in the order of the bindings
  int ConnectionCount() const;

 private:
  class Impl;
  THttpServerConfig config_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zel::http
