// Ajax event protocol load over HTTP on loopback: the real server module and the session class of
// this server in process, with the bench application (BenchMainModule.h), and client threads in the
// same process, each on a keep-alive connection of its own (so server and driver share the cores).
//
//   ajax_load [seconds per run, default 5] [warm-up seconds per run, default 1]
//     Events per second: each client opens a session with GET "/" (the full first page), then
//     sends "click" events one after the other as the client runtime does, "/HandleEvent?Ajax=1&
//     IsEvent=1&Obj=BTN&Evt=click&_seq_=<hex>&n=<n>&_S_ID=<id>" with the sequence counting up
//     from 0, and checks each answer is "BTN.setWidth(<n>);". 1, 10 and 100 sessions with
//     synchronous operations off, then 1 and 10 with them on (each event runs on the session's
//     worker thread).
//     New sessions per second: clients GET "/" in a loop, each answer the full first page of a
//     new session; 1 and 10 connections, without and with "Accept-Encoding: gzip, deflate".
//   ajax_load many [seconds per run, default 5] [warm-up seconds per run, default 1] [MaxRequests]
//     Many sessions at once: 1, 10, 100, 300 and 1,000 sessions, each on its own keep-alive
//     connection with a browser's headers (gzip accepted), clicking as above with the server's
//     default keep-alive pool (`MaxPoolSize`) and request gate (`MaxRequests`). Each row prints
//     events/s, p50, p99, max, the reconnects (connections opened beyond each client's first) and
//     the kernel's listen-queue overflows (TcpExtListenOverflows) during the row. The server takes
//     up to 2,000 connections here; the process needs `ulimit -n` of at least 2,100. A third number
//     sets `MaxRequests` for the run (0: the gate off).
//   ajax_load node <start folder> [server parameters]
//     Serves the bench application as one node on a free port (prints "PORT <n>") until SIGTERM,
//     e.g. with "/nodetag=n1" behind HAProxy (bench/deploy/run.sh).
//   ajax_load remote <port> <seconds> <warm-up seconds> <sessions>...
//     Events per second against 127.0.0.1:<port> (a node or HAProxy in front of nodes), one run per
//     session count; the events go to the session's own URLs (a tagged node's "/~<tag>/").
//   Every run warms up first (the same loop, not counted); only calls that start and end inside the
//   timed window count. Latencies are nearest-rank percentiles of single round trips.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "bench/protocol/BenchMainModule.h"
#include "bench/support/BenchModule.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "bench/support/SessionPage.h"
#include "platform/core/Signals.h"
#include "platform/core/StrUtils.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;
using Clock = TLatencies::Clock;

// The kernel's count of connections dropped because a listen queue was full (TcpExt
// ListenOverflows in /proc/net/netstat, what `nstat` shows as TcpExtListenOverflows); -1 unknown.
long long ListenOverflows() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names, values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "ListenOverflows") return std::stoll(value);
  }
  return -1;
}

// What the scheduler makes of a 1 ms sleep on this machine, in microseconds.
double OneMillisecondSleep() {
  TLatencies sleeps;
  for (int i = 0; i < 200; ++i) {
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sleeps.Add(t0, Clock::now());
  }
  return sleeps.Percentile(0.5);
}

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

enum class TOutcome { Ok, Failed, Wrong };  // Failed: no answer or not status 200

// One client of a run: Open once on its own connection, then Step in a loop.
class TLoadClient {
 public:
  explicit TLoadClient(uint16_t port) : FHttp(port) {}
  virtual ~TLoadClient() = default;
  virtual bool Open() { return true; }
  virtual TOutcome Step() = 0;
  int Connects() const { return FHttp.Connects(); }

 protected:
  TKeepAliveClient FHttp;
};

// A browser's session: its first page, then numbered click events.
class TEventClient : public TLoadClient {
 public:
  explicit TEventClient(uint16_t port, bool browserHeaders = false)
      : TLoadClient(port), FBrowserHeaders(browserHeaders) {}
  // The page comes plain, to read the session ID off it; the events then carry the Accept-Encoding
  // of a browser (their short answers stay uncompressed all the same).
  bool Open() override {
    const TBenchResponse page = FHttp.Get("/");
    FSessionId = page.status == 200 ? SessionIdOfPage(page.body) : std::string();
    FBase = BaseUrlOfPage(page.body);
    FHttp.AddHeader("Accept-Encoding", "gzip, deflate");
    if (FBrowserHeaders) {
      FHttp.AddHeader("User-Agent",
                      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
                      "Safari/537.36");
      FHttp.AddHeader("Accept", "*/*");
      FHttp.AddHeader("Accept-Language", "en-US,en;q=0.9");
      FHttp.AddHeader("X-Requested-With", "XMLHttpRequest");
      FHttp.AddHeader("Referer", "http://127.0.0.1/");
    }
    return !FSessionId.empty();
  }
  TOutcome Step() override {
    const int seq = FSeq++;
    const std::string n = std::to_string(seq);
    const TBenchResponse r = FHttp.Get(FBase + "HandleEvent?Ajax=1&IsEvent=1&Obj=BTN&Evt=click&_seq_=" +
                                       IntToHex(static_cast<uint64_t>(seq), 1) + "&n=" + n + "&_S_ID=" + FSessionId);
    if (r.status != 200) return TOutcome::Failed;
    return r.body == ClickAnswer(seq) ? TOutcome::Ok : TOutcome::Wrong;
  }

 private:
  const bool FBrowserHeaders;
  std::string FSessionId;
  std::string FBase = "/";
  int FSeq = 0;
};

// A new browser on every step: the first page of a new session, plain or gzip-compressed as a
// browser accepts it (a compressed page is checked by its gzip header only).
class TPageClient : public TLoadClient {
 public:
  TPageClient(uint16_t port, bool gzip) : TLoadClient(port), FGzip(gzip) {
    if (gzip) FHttp.AddHeader("Accept-Encoding", "gzip, deflate");
  }
  TOutcome Step() override {
    const TBenchResponse page = FHttp.Get("/");
    if (page.status != 200) return TOutcome::Failed;
    FPageBytes = page.body.size();
    const bool ok = FGzip ? page.body.rfind("\x1f\x8b", 0) == 0 : !SessionIdOfPage(page.body).empty();
    return ok ? TOutcome::Ok : TOutcome::Wrong;
  }
  size_t PageBytes() const { return FPageBytes; }

 private:
  const bool FGzip;
  size_t FPageBytes = 0;
};

struct TRunResult {
  double perSecond = 0;
  TLatencies latencies;
  int notOpened = 0, failed = 0, wrong = 0, connects = 0;
};

enum class TPhase { WarmUp, Measure, Stop };

// Runs the clients on a thread each: all open, then step through the warm-up and the timed window.
TRunResult RunClients(std::vector<std::unique_ptr<TLoadClient>>& clients, double warmUp, double seconds) {
  const size_t count = clients.size();
  std::atomic<TPhase> phase{TPhase::WarmUp};
  std::atomic<int> notOpened{0}, failed{0}, wrong{0};
  std::vector<TLatencies> latencies(count);
  std::latch opened(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (size_t c = 0; c < count; ++c) {
    threads.emplace_back([&, c] {
      TLoadClient& client = *clients[c];
      const bool ok = client.Open();
      opened.count_down();
      if (!ok) {
        ++notOpened;
        return;
      }
      while (phase.load() != TPhase::Stop) {
        const bool timed = phase.load() == TPhase::Measure;
        const auto t0 = Clock::now();
        const TOutcome outcome = client.Step();
        const auto t1 = Clock::now();
        if (!timed || phase.load() != TPhase::Measure) continue;
        latencies[c].Add(t0, t1);
        if (outcome == TOutcome::Failed) ++failed;
        if (outcome == TOutcome::Wrong) ++wrong;
      }
    });
  }
  opened.wait();
  SleepSeconds(warmUp);
  const auto start = Clock::now();
  phase = TPhase::Measure;
  SleepSeconds(seconds);
  phase = TPhase::Stop;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& t : threads) t.join();

  TRunResult result;
  for (TLatencies& l : latencies) result.latencies.Merge(l);
  result.perSecond = static_cast<double>(result.latencies.Count()) / elapsed;
  result.notOpened = notOpened.load();
  result.failed = failed.load();
  result.wrong = wrong.load();
  for (auto& client : clients) result.connects += client->Connects();
  return result;
}

void PrintHeader(const char* what, const char* clients) {
  std::printf("%-24s %8s %10s %9s %9s %9s %7s %7s %8s %6s\n", what, clients, "per s", "p50 us", "p99 us",
              "p99.9 us", "failed", "wrong", "connects", "load");
}

void PrintRow(const std::string& label, int clients, TRunResult& r, const std::string& load) {
  std::printf("%-24s %8d %10.0f %9.0f %9.0f %9.0f %7d %7d %8d %6s", label.c_str(), clients, r.perSecond,
              r.latencies.Percentile(0.5), r.latencies.Percentile(0.99), r.latencies.Percentile(0.999), r.failed,
              r.wrong, r.connects, load.c_str());
  if (r.notOpened) std::printf("  (%d sessions not opened)", r.notOpened);
  std::printf("\n");
  std::fflush(stdout);
}

struct TSettings {
  double seconds = 5;
  double warmUp = 1;
  int maxRequests = -1;  // many sessions: the MaxRequests setting of the run; -1 the default
};

// Each new session's main module reads synchronous when it is made.
void UseBenchApplication(const std::atomic<bool>& synchronous) {
  SetMainModuleClass([&synchronous](TZelGUISession& session) {
    return std::make_unique<TBenchMainModule>(session, synchronous.load());
  });
  SetMainFormClass("TBenchMainForm");
}

int RunAll(const TSettings& settings) {
  test::TempFolder folder;
  // Read by the main module of each new session: the runs switch it between their sessions.
  std::atomic<bool> synchronous{false};
  UseBenchApplication(synchronous);
  TBenchModule module(folder.Path(), "", NewZelGUISession);
  if (!module.Run()) {
    std::fprintf(stderr, "the server module did not start\n");
    return 1;
  }
  const uint16_t port = module.ListeningPort();
  std::printf("%g s per run after %g s of warm-up; load average at the start of each run\n", settings.seconds,
              settings.warmUp);
  std::printf("for reference: a 1 ms sleep of this thread takes %.0f us (p50 of 200)\n\n", OneMillisecondSleep());

  int problems = 0;
  auto events = [&](bool sync, int sessions) {
    synchronous = sync;
    const std::string load = LoadAverage();
    std::vector<std::unique_ptr<TLoadClient>> clients;
    for (int i = 0; i < sessions; ++i) clients.push_back(std::make_unique<TEventClient>(port));
    TRunResult r = RunClients(clients, settings.warmUp, settings.seconds);
    PrintRow(sync ? "events, synchronous on" : "events, synchronous off", sessions, r, load);
    problems += r.notOpened + r.failed + r.wrong;
  };
  PrintHeader("click events", "sessions");
  for (int sessions : {1, 10, 100}) events(false, sessions);
  for (int sessions : {1, 10}) events(true, sessions);

  std::printf("\n");
  PrintHeader("first pages", "conns");
  synchronous = false;
  size_t pageBytes[2] = {0, 0};
  for (bool gzip : {false, true}) {
    for (int connections : {1, 10}) {
      const std::string load = LoadAverage();
      std::vector<std::unique_ptr<TLoadClient>> clients;
      for (int i = 0; i < connections; ++i) clients.push_back(std::make_unique<TPageClient>(port, gzip));
      TRunResult r = RunClients(clients, settings.warmUp, settings.seconds);
      PrintRow(gzip ? "new sessions, gzip" : "new sessions, plain", connections, r, load);
      problems += r.notOpened + r.failed + r.wrong;
      pageBytes[gzip] = static_cast<TPageClient&>(*clients.front()).PageBytes();
    }
  }
  std::printf("\nfirst page: %zu bytes plain, %zu bytes gzip\n", pageBytes[0], pageBytes[1]);
  const int sessions = module.Manager().Sessions().Count();
  const auto start = Clock::now();
  module.Shutdown();  // ends every session: each frees its application and deletes its cache folder
  std::printf("shutdown with %d sessions: %.1f s\n", sessions,
              std::chrono::duration<double>(Clock::now() - start).count());
  return problems == 0 ? 0 : 1;
}

// The descriptors a run with this many sessions needs: both ends of every connection in this
// process, plus room for the server's files and listeners.
bool EnoughDescriptors(int sessions) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
  const rlim_t needed = static_cast<rlim_t>(2 * sessions + 100);
  if (limit.rlim_cur >= needed) return true;
  if (limit.rlim_max >= needed) {
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
  std::fprintf(stderr, "%d sessions need `ulimit -n` of at least %llu (it is %llu)\n", sessions,
               static_cast<unsigned long long>(needed), static_cast<unsigned long long>(limit.rlim_cur));
  return false;
}

int RunMany(const TSettings& settings) {
  const int counts[] = {1, 10, 100, 300, 1000};
  if (!EnoughDescriptors(counts[std::size(counts) - 1])) return 2;
  test::TempFolder folder;
  static const std::atomic<bool> synchronous{false};
  UseBenchApplication(synchronous);
  // Room for every connection of the largest row, all from one address; keep-alive period, pool
  // and request gate as shipped (the keep-alive period also switches the pool bound on).
  std::string lines =
      "  ServerLimits.MaxConnections = 2000\n  ServerLimits.MaxConnectionsPerIP = 0\n"
      "  HTTPServerOptions.MaxAliveSecs = 120\n";
  if (settings.maxRequests >= 0) lines += "  ServerLimits.MaxRequests = " + std::to_string(settings.maxRequests) + "\n";
  TBenchModule module(folder.Path(), lines, NewZelGUISession);
  if (!module.Run()) {
    std::fprintf(stderr, "the server module did not start\n");
    return 1;
  }
  const uint16_t port = module.ListeningPort();
  std::printf("%g s per run after %g s of warm-up; MaxPoolSize %d, MaxAliveSecs %d, MaxRequests %d; load "
              "average at the start of each run\n\n",
              settings.seconds, settings.warmUp, module.HTTPServerOptions().MaxPoolSize(),
              module.HTTPServerOptions().MaxAliveSecs(), module.ServerLimits().MaxRequests());
  std::printf("%8s %10s %9s %9s %9s %7s %7s %10s %10s %6s\n", "sessions", "events/s", "p50 us", "p99 us", "max us",
              "failed", "wrong", "reconnects", "overflows", "load");
  int problems = 0;
  for (int sessions : counts) {
    const std::string load = LoadAverage();
    const long long overflowsBefore = ListenOverflows();
    std::vector<std::unique_ptr<TLoadClient>> clients;
    for (int i = 0; i < sessions; ++i) clients.push_back(std::make_unique<TEventClient>(port, true));
    TRunResult r = RunClients(clients, settings.warmUp, settings.seconds);
    const long long overflows = ListenOverflows() - overflowsBefore;
    std::printf("%8d %10.0f %9.0f %9.0f %9.0f %7d %7d %10d %10lld %6s", sessions, r.perSecond,
                r.latencies.Percentile(0.5), r.latencies.Percentile(0.99), r.latencies.Percentile(1.0), r.failed,
                r.wrong, r.connects - sessions, overflows, load.c_str());
    if (r.notOpened) std::printf("  (%d sessions not opened)", r.notOpened);
    std::printf("\n");
    std::fflush(stdout);
    problems += r.notOpened + r.failed + r.wrong;
  }
  return problems == 0 ? 0 : 1;
}

// One node of the bench application in its own process.
int ServeNode(const std::string& folder, const std::vector<std::string>& parameters, const sigset_t& signals) {
  static const std::atomic<bool> synchronous{false};
  UseBenchApplication(synchronous);
  TBenchModule module(folder, "", NewZelGUISession);
  if (!module.Run(parameters)) return 1;
  std::printf("PORT %u\n", module.ListeningPort());
  std::fflush(stdout);
  WaitForShutdownSignal(signals);
  module.Shutdown();
  return 0;
}

// Events per second against a server in another process (a node or a balancer).
int RunRemote(uint16_t port, const TSettings& settings, const std::vector<int>& sessionCounts) {
  int problems = 0;
  PrintHeader("click events", "sessions");
  for (int sessions : sessionCounts) {
    const std::string load = LoadAverage();
    std::vector<std::unique_ptr<TLoadClient>> clients;
    for (int i = 0; i < sessions; ++i) clients.push_back(std::make_unique<TEventClient>(port));
    TRunResult r = RunClients(clients, settings.warmUp, settings.seconds);
    PrintRow("events", sessions, r, load);
    problems += r.notOpened + r.failed + r.wrong;
  }
  return problems == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signals = zel::BlockShutdownSignals();  // also ignores SIGPIPE from a dropped connection
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "node" && args.size() >= 2)
    return ServeNode(args[1], std::vector<std::string>(args.begin() + 2, args.end()), signals);
  if (!args.empty() && args[0] == "remote" && args.size() >= 5) {
    TSettings settings{std::atof(argv[3]), std::atof(argv[4])};
    std::vector<int> counts;
    for (size_t i = 4; i < args.size(); ++i) counts.push_back(std::atoi(args[i].c_str()));
    return RunRemote(static_cast<uint16_t>(std::atoi(argv[2])), settings, counts);
  }
  const bool many = argc > 1 && std::string(argv[1]) == "many";
  const int first = many ? 2 : 1;
  TSettings settings;
  if (argc > first) settings.seconds = std::atof(argv[first]);
  if (argc > first + 1) settings.warmUp = std::atof(argv[first + 1]);
  if (many && argc > first + 2) settings.maxRequests = std::atoi(argv[first + 2]);
  if (settings.seconds <= 0 || settings.warmUp < 0) {
    std::fprintf(stderr, "usage: %s [many] [seconds per run] [warm-up seconds per run] [MaxRequests, many only]\n",
                 argv[0]);
    return 2;
  }
  return many ? RunMany(settings) : RunAll(settings);
}
