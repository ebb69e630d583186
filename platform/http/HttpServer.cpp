#include "platform/http/HttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <openssl/ssl.h>

#include "platform/core/Threads.h"
#include "platform/http/HttpConnection.h"
#include "platform/http/ResponseHead.h"

namespace zel::http {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t kAcceptorStackBytes = 128 * 1024;

// The longest listen queue the kernel grants (net.core.somaxconn); a longer request is cut to it.
int SystemListenQueue() {
  std::ifstream file("/proc/sys/net/core/somaxconn");
  int value = 0;
  if (file >> value && value > 0) return value;
  return SOMAXCONN;
}

// Loads certificate chain and key; throws std::runtime_error naming the file that failed.
std::unique_ptr<asio::ssl::context> MakeTlsContext(const TTlsConfig& tls) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  // TLS 1.2 and 1.3 only: older protocol versions are refused by current OpenSSL builds anyway.
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                       asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
  std::string password = tls.Password;
  context->set_password_callback(
      [password](size_t, asio::ssl::context::password_purpose) { return password; });
  auto load = [](const std::string& what, const std::string& file, auto&& action) {
    error_code ec;
    action(ec);
    if (ec) throw std::runtime_error("Cannot load TLS " + what + " \"" + file + "\": " + ec.message());
  };
  load("certificate", tls.CertFile,
       [&](error_code& ec) { context->use_certificate_chain_file(tls.CertFile, ec); });
  load("private key", tls.KeyFile,
       [&](error_code& ec) { context->use_private_key_file(tls.KeyFile, asio::ssl::context::pem, ec); });
  if (SSL_CTX_check_private_key(context->native_handle()) != 1)
    throw std::runtime_error("TLS private key \"" + tls.KeyFile + "\" does not match certificate \"" +
                             tls.CertFile + "\"");
  // The root file completes the chain sent to clients; it is optional.
  if (!tls.RootCertFile.empty() && std::filesystem::exists(tls.RootCertFile))
    load("root certificate", tls.RootCertFile,
         [&](error_code& ec) { context->load_verify_file(tls.RootCertFile, ec); });
  return context;
}

}  // namespace

// A running server: listeners with their acceptor threads, and the open connections.
class TIdHTTPServer::Impl : public TConnectionOwner {
 public:
  explicit Impl(TIdHTTPServer& owner) : owner_(owner) {}
  ~Impl() override { Stop(); }

  void Start();
  void Stop();
  std::vector<uint16_t> Ports() const;
  int Count();
  void ConnectionFinished(THttpConnection& connection) override;
  bool ShedIdle(THttpConnection& connection) override;

 private:
  struct TListener {
    explicit TListener(asio::io_context& io) : Acceptor(io) {}
    tcp::acceptor Acceptor;
    uint16_t Port = 0;
    zel::Thread Thread;
  };
  // A connection thread: serves one connection at a time; between connections it waits, parked,
  // for the acceptor to hand it the next one.
  struct TWorker {
    zel::Thread Thread;
    std::condition_variable Wake;
    THttpConnection* Next = nullptr;  // handed over while parked
  };

  void Listen(const TBinding& binding);
  void AcceptLoop(TListener& listener);
  void Admit(tcp::socket socket, const tcp::endpoint& remote, uint16_t port);
  static void TurnAway(tcp::socket& socket, bool tls, const std::string& serverSoftware);
  void StartOn(THttpConnection& connection);
  void Work(TWorker& worker, THttpConnection* connection);
  THttpConnection* Park(TWorker& worker);
  void Forget(const std::string& address);
  void Reap();
  void ReportListenError(const std::exception& e);

  TIdHTTPServer& owner_;
  asio::io_context io_;  // gives sockets an executor; all I/O here is synchronous
  std::unique_ptr<asio::ssl::context> tls_;
  std::vector<std::unique_ptr<TListener>> listeners_;
  int wake_[2] = {-1, -1};  // written once to wake the acceptor threads on stop
  std::atomic<bool> stopping_{false};

  std::mutex mutex_;  // guards the connection and worker lists, the counts below and nextId_
  std::condition_variable allFinished_;  // open_ or workers_ became empty
  std::unordered_map<THttpConnection*, std::unique_ptr<THttpConnection>> open_;
  std::vector<std::unique_ptr<THttpConnection>> finished_;  // still to be freed
  std::unordered_map<TWorker*, std::unique_ptr<TWorker>> workers_;  // every running worker
  std::vector<TWorker*> parked_;  // waiting for a connection; the last parked is handed the next
  std::vector<std::unique_ptr<TWorker>> exited_;  // threads still to be joined
  std::unordered_map<std::string, int> perAddress_;        // open connections by client address
  int shedding_ = 0;  // open connections that are closing because the pool is over its bound
  uint64_t nextId_ = 0;
};

void TIdHTTPServer::Impl::Start() {
  const THttpServerConfig& config = owner_.Config();
  if (config.Tls.Enabled) tls_ = MakeTlsContext(config.Tls);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("Cannot create wake pipe");
  for (const TBinding& binding : config.Bindings) Listen(binding);
  for (auto& listener : listeners_) {
    TListener* l = listener.get();
    l->Thread = zel::Thread(kAcceptorStackBytes, [this, l] { AcceptLoop(*l); });
  }
}

void TIdHTTPServer::Impl::Listen(const TBinding& binding) {
  auto listener = std::make_unique<TListener>(io_);
  error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address(binding.IP, ec), binding.Port);
  if (ec) throw std::runtime_error("Invalid listen address \"" + binding.IP + "\"");
  tcp::acceptor& acceptor = listener->Acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  const int queue = owner_.Config().ListenQueue;
  if (!ec) acceptor.listen(queue > 0 ? queue : SystemListenQueue(), ec);
  if (!ec) acceptor.non_blocking(true, ec);
  if (ec)
    throw std::runtime_error("Could not bind socket " + binding.IP + ":" + std::to_string(binding.Port) +
                             ": " + ec.message());
  listener->Port = acceptor.local_endpoint().port();
  listeners_.push_back(std::move(listener));
}

void TIdHTTPServer::Impl::AcceptLoop(TListener& listener) {
  int fd = listener.Acceptor.native_handle();
  while (!stopping_) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;  // EINTR
    if (fds[1].revents != 0) break;
    error_code ec;
    tcp::endpoint remote;  // filled by the accept itself: no separate peer lookup
    tcp::socket socket = listener.Acceptor.accept(remote, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
    if (ec) {
      ReportListenError(boost::system::system_error(ec, "accept"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // e.g. out of descriptors: do not spin
      continue;
    }
    Reap();
    Admit(std::move(socket), remote, listener.Port);
  }
}

void TIdHTTPServer::Impl::Admit(tcp::socket socket, const tcp::endpoint& remote, uint16_t port) {
  const THttpServerConfig& config = owner_.Config();
  bool tls = tls_ && (!owner_.OnQuerySSLPort || owner_.OnQuerySSLPort(port));
  std::string address = remote.address().to_string();
  std::lock_guard lock(mutex_);
  int& fromAddress = perAddress_[address];
  const bool tooMany = config.MaxConnections > 0 && static_cast<int>(open_.size()) >= config.MaxConnections;
  const bool tooManyFromAddress = config.MaxConnectionsPerIP > 0 && fromAddress >= config.MaxConnectionsPerIP;
  const bool bounded = std::find(config.UnboundedPeers.begin(), config.UnboundedPeers.end(), address) ==
                       config.UnboundedPeers.end();
  if (bounded && (tooMany || tooManyFromAddress)) {
    if (fromAddress == 0) perAddress_.erase(address);
    TurnAway(socket, tls, config.ServerSoftware);
    return;
  }
  auto connection = std::make_unique<THttpConnection>(owner_, *this, std::move(socket), tls ? tls_.get() : nullptr,
                                                       ++nextId_, port, address, remote.port(), stopping_);
  THttpConnection* raw = connection.get();
  open_.emplace(raw, std::move(connection));
  ++fromAddress;
  try {
    // Under the lock, so the connection cannot report itself finished before it is recorded.
    StartOn(*raw);
  } catch (const std::exception& e) {
    raw->CloseSocket();
    open_.erase(raw);
    Forget(address);
    ReportListenError(e);
  }
}

// Hands the connection to the worker parked last (its stack is the likeliest still in the cache),
// else to a new worker thread (under the lock).
void TIdHTTPServer::Impl::StartOn(THttpConnection& connection) {
  if (!parked_.empty()) {
    TWorker* worker = parked_.back();
    parked_.pop_back();
    worker->Next = &connection;
    worker->Wake.notify_one();
    return;
  }
  auto worker = std::make_unique<TWorker>();
  TWorker* raw = worker.get();
  THttpConnection* first = &connection;
  raw->Thread = zel::Thread(owner_.Config().ThreadStackBytes, [this, raw, first] { Work(*raw, first); });
  workers_.emplace(raw, std::move(worker));
}

void TIdHTTPServer::Impl::Work(TWorker& worker, THttpConnection* connection) {
  while (connection) {
    connection->Run();
    connection = Park(worker);
  }
}

// Waits up to ThreadIdleMs for the next connection and returns it; nullptr when the worker is to
// end (no room among the parked, the wait ran out, the server stops). An ending worker leaves its
// thread to be joined by the acceptor or by Stop.
THttpConnection* TIdHTTPServer::Impl::Park(TWorker& worker) {
  const THttpServerConfig& config = owner_.Config();
  std::unique_lock lock(mutex_);
  if (!stopping_ && static_cast<int>(parked_.size()) < config.MaxIdleThreads) {
    parked_.push_back(&worker);
    worker.Wake.wait_for(lock, std::chrono::milliseconds(config.ThreadIdleMs),
                         [&] { return worker.Next != nullptr || stopping_; });
    if (THttpConnection* next = std::exchange(worker.Next, nullptr)) return next;
    std::erase(parked_, &worker);
  }
  auto it = workers_.find(&worker);
  exited_.push_back(std::move(it->second));
  workers_.erase(it);
  if (workers_.empty()) allFinished_.notify_all();
  return nullptr;
}

// One connection from the address less (under the lock).
void TIdHTTPServer::Impl::Forget(const std::string& address) {
  auto it = perAddress_.find(address);
  if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

bool TIdHTTPServer::Impl::ShedIdle(THttpConnection& connection) {
  const int bound = owner_.Config().MaxPoolSize;
  std::lock_guard lock(mutex_);
  if (bound <= 0 || static_cast<int>(open_.size()) - shedding_ <= bound) return false;
  ++shedding_;
  connection.MarkShed();
  return true;
}

// Refuses a connection beyond the limit: 503 on a plain port, a plain close on a TLS port.
void TIdHTTPServer::Impl::TurnAway(tcp::socket& socket, bool tls, const std::string& serverSoftware) {
  error_code ec;
  if (!tls) {
    socket.non_blocking(true, ec);
    std::string answer = PlainStatusResponse(503, serverSoftware);
    asio::write(socket, asio::buffer(answer), ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
  }
  socket.close(ec);
}

void TIdHTTPServer::Impl::ConnectionFinished(THttpConnection& connection) {
  std::lock_guard lock(mutex_);
  connection.CloseSocket();
  if (connection.IsShed()) --shedding_;
  Forget(connection.RemoteIP());
  auto it = open_.find(&connection);
  finished_.push_back(std::move(it->second));
  open_.erase(it);
  if (open_.empty()) allFinished_.notify_all();
}

// Frees finished connections and joins ended workers, outside the lock.
void TIdHTTPServer::Impl::Reap() {
  std::vector<std::unique_ptr<THttpConnection>> done;
  std::vector<std::unique_ptr<TWorker>> ended;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
    ended.swap(exited_);
  }
  done.clear();
  for (auto& worker : ended) worker->Thread.Join();
}

void TIdHTTPServer::Impl::Stop() {
  if (stopping_.exchange(true)) return;
  if (wake_[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
  }
  for (auto& listener : listeners_) listener->Thread.Join();
  listeners_.clear();  // closes the listening sockets
  {
    std::unique_lock lock(mutex_);
    for (auto& [raw, connection] : open_) raw->Interrupt();
    // A handler that is still running is waited for: it owns its request and response objects.
    allFinished_.wait(lock, [this] { return open_.empty(); });
    // Parked workers see the stop flag and end at once.
    for (TWorker* worker : parked_) worker->Wake.notify_one();
    allFinished_.wait(lock, [this] { return workers_.empty(); });
  }
  Reap();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

std::vector<uint16_t> TIdHTTPServer::Impl::Ports() const {
  std::vector<uint16_t> ports;
  for (const auto& listener : listeners_) ports.push_back(listener->Port);
  return ports;
}

int TIdHTTPServer::Impl::Count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(open_.size());
}

void TIdHTTPServer::Impl::ReportListenError(const std::exception& e) {
  if (!owner_.OnListenException) return;
  try {
    owner_.OnListenException(e);
  } catch (...) {
    // the acceptor keeps running whatever the report does
  }
}

// ---- TIdHTTPServer ----

TIdHTTPServer::TIdHTTPServer(THttpServerConfig config) : config_(std::move(config)) {}

TIdHTTPServer::~TIdHTTPServer() { SetActive(false); }

void TIdHTTPServer::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    impl_->Stop();
    impl_.reset();
    return;
  }
  auto impl = std::make_unique<Impl>(*this);
  impl->Start();  // on failure the half-started Impl stops itself in its destructor
  // A binding that asked for a free port keeps the one it got: a pause and resume must not move
  // the server away from its clients.
  const std::vector<uint16_t> ports = impl->Ports();
  for (size_t i = 0; i < ports.size() && i < config_.Bindings.size(); ++i)
    if (config_.Bindings[i].Port == 0) config_.Bindings[i].Port = ports[i];
  impl_ = std::move(impl);
}

bool TIdHTTPServer::Active() const { return impl_ != nullptr; }

std::vector<uint16_t> TIdHTTPServer::BoundPorts() const { return impl_ ? impl_->Ports() : std::vector<uint16_t>{}; }

int TIdHTTPServer::ConnectionCount() const { return impl_ ? impl_->Count() : 0; }

}  // namespace zel::http
