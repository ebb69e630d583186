// The delivered application's main form under load: the server (mainform_server, the shipped
// program with the load limits lifted, or any program that takes the same command line) runs in a
// process of its own on a free loopback port with a fresh start folder; this driver speaks HTTP to it
// like browsers opening the application: GET "/" with a browser's headers and "Accept-Encoding:
// gzip, deflate", answered with the whole first page, whose script builds the main form.
//
//   mainform_load memory <server> [sessions per round, default 1000] [rounds, default 3]
//     Resident memory per idle session, read off the server's /proc/<pid>/statm: after 200
//     warm-up sessions, the growth over each round of new sessions divided by their number. Two
//     servers in turn: "closed", keep-alive as shipped (off), every connection closed after its
//     page; "open", keep-alive on (/keepalive=1) and every session's connection kept open by the
//     driver until the end of the run.
//   mainform_load rate <server> [seconds, default 5] [connections, default "1,10"] [keepalive 0|1]
//     New sessions per second: each client thread opens sessions one after the other (the page,
//     gzip-compressed; with "ext" as a fifth argument also the page's first script tag, ext-all.js),
//     for the given seconds after one second of warm-up; a fresh server for each connection count.
//     With keep-alive off (the shipped setting, default) every page is a new connection.
//
// A page counts when its status is 200 and it is gzip-compressed; each client's first page is
// inflated and must hold a session ID and the main form's buttons.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Inflate.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

using namespace zel::bench;
using Clock = std::chrono::steady_clock;

std::string LoadAverage() {
  std::string one;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

// A loopback port nobody listens on now (the kernel's pick for a socket bound to port 0).
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The server program in a process of its own, in a temporary start folder, ended by SIGTERM (its
// shutdown sequence) when the object goes.
class TServerProcess {
 public:
  TServerProcess(const std::string& program, bool keepAlive) : FPort(FreePort()) {
    std::vector<std::string> args = {program, "/port=" + std::to_string(FPort), "/root=" + FFolder.Path()};
    if (keepAlive) args.push_back("/keepalive=1");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&FPid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) FPid = 0;
    for (int i = 0; FPid && i < 300 && !Accepts(FPort); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~TServerProcess() {
    if (!FPid) return;
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
  }
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  bool Running() const { return FPid != 0 && Accepts(FPort); }
  uint16_t Port() const { return FPort; }

  // Resident set of the server process in bytes.
  int64_t ResidentBytes() const {
    std::ifstream statm("/proc/" + std::to_string(FPid) + "/statm");
    int64_t sizePages = 0, residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * ::sysconf(_SC_PAGESIZE);
  }
  // User plus system CPU time of the server process so far, in seconds (fields 14 and 15 of
  // /proc/<pid>/stat): unlike the rate, it hardly depends on the other work of a shared machine.
  double CpuSeconds() const {
    std::ifstream file("/proc/" + std::to_string(FPid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  zel::test::TempFolder FFolder;
  uint16_t FPort;
  pid_t FPid = 0;
};

void AddBrowserHeaders(TKeepAliveClient& client) {
  client.AddHeader("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0");
  client.AddHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  client.AddHeader("Accept-Language", "en-US,en;q=0.9");
  client.AddHeader("Accept-Encoding", "gzip, deflate");
}

bool IsGzip(const std::string& body) { return body.rfind("\x1f\x8b", 0) == 0; }

// A first page that is the main form's: a session ID, the two large buttons in its script.
bool IsMainFormPage(const std::string& page) {
  return page.find("_S_ID=\"_S_ID=") != std::string::npos && page.find("\"DENEME\"") != std::string::npos &&
         page.find("\"DENEME2\"") != std::string::npos;
}

// The page's first script tag ("<script src=\"...\">"); empty when none.
std::string FirstScript(const std::string& page) {
  static const std::string kMarker = "<script src=\"";
  const size_t at = page.find(kMarker);
  if (at == std::string::npos) return {};
  const size_t from = at + kMarker.size();
  return page.substr(from, page.find('"', from) - from);
}

// One browser opening the application, on a connection of its own.
class TBrowser {
 public:
  explicit TBrowser(uint16_t port) : FHttp(port) { AddBrowserHeaders(FHttp); }

  // The first page of a new session; with withScript also the page's first script. checkForm
  // inflates the page and checks that it is the main form's.
  bool OpenSession(bool checkForm, bool withScript) {
    const TBenchResponse page = FHttp.Get("/");
    if (page.status != 200 || !IsGzip(page.body)) return false;
    if (checkForm || (withScript && FScript.empty())) {
      const std::string text = DecodedBody(page.body);
      if (!IsMainFormPage(text)) return false;
      FScript = FirstScript(text);
      FPageBytes = page.body.size();
      FPlainBytes = text.size();
    }
    if (!withScript) return true;
    const TBenchResponse script = FHttp.Get(FScript);
    return script.status == 200 && IsGzip(script.body);
  }
  int Connects() const { return FHttp.Connects(); }
  size_t PageBytes() const { return FPageBytes; }
  size_t PlainBytes() const { return FPlainBytes; }

 private:
  TKeepAliveClient FHttp;
  std::string FScript;
  size_t FPageBytes = 0, FPlainBytes = 0;
};

// Sessions per round on a fresh server; open: keep-alive on and every connection kept.
int RunMemoryCase(const std::string& program, bool open, int perRound, int rounds) {
  TServerProcess server(program, open);
  if (!server.Running()) {
    std::fprintf(stderr, "the server %s did not start\n", program.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<TBrowser>> kept;
  int failed = 0;
  auto openSessions = [&](int count) {
    for (int i = 0; i < count; ++i) {
      auto browser = std::make_unique<TBrowser>(server.Port());
      failed += !browser->OpenSession(i == 0, false);
      if (open) kept.push_back(std::move(browser));
    }
    // Let connection threads that are ending finish before the resident set is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  openSessions(200);
  for (int round = 1; round <= rounds; ++round) {
    const int64_t before = server.ResidentBytes();
    openSessions(perRound);
    const double perSession = static_cast<double>(server.ResidentBytes() - before) / perRound / 1024;
    std::printf("| %s | %d | %d | %.2f KiB | %.1f MiB | %s |\n", open ? "kept open" : "closed", round,
                200 + round * perRound, perSession, server.ResidentBytes() / 1048576.0, LoadAverage().c_str());
    std::fflush(stdout);
  }
  if (failed) std::printf("%d sessions failed to open\n", failed);
  return failed == 0 ? 0 : 1;
}

int RunMemory(const std::string& program, int perRound, int rounds) {
  std::printf("memory per idle session of the main form (%s)\n", program.c_str());
  std::printf("| connections | round | sessions | resident per session | server resident | load |\n");
  std::printf("|---|---|---|---|---|---|\n");
  const int closed = RunMemoryCase(program, false, perRound, rounds);
  const int open = RunMemoryCase(program, true, perRound, rounds);
  return closed | open;
}

struct TRateResult {
  double perSecond = 0;
  double serverCpuPerSession = 0;  // seconds
  TLatencies latencies;
  int failed = 0, connects = 0;
  size_t pageBytes = 0, plainBytes = 0;
};

TRateResult RunClients(const TServerProcess& server, int connections, double seconds, bool withScript) {
  std::atomic<int> phase{0};  // 0 warm-up, 1 measure, 2 stop
  std::vector<TLatencies> latencies(connections);
  std::vector<int> failed(connections, 0);
  std::vector<std::unique_ptr<TBrowser>> browsers;
  for (int c = 0; c < connections; ++c) browsers.push_back(std::make_unique<TBrowser>(server.Port()));
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      TBrowser& browser = *browsers[c];
      bool first = true;
      while (phase.load() != 2) {
        const bool timed = phase.load() == 1;
        const auto t0 = Clock::now();
        const bool ok = browser.OpenSession(first, withScript);
        const auto t1 = Clock::now();
        first = false;
        if (!timed || phase.load() != 1) continue;
        latencies[c].Add(t0, t1);
        failed[c] += !ok;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = Clock::now();
  const double cpuStart = server.CpuSeconds();
  phase = 1;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  phase = 2;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = server.CpuSeconds() - cpuStart;
  for (auto& t : threads) t.join();
  TRateResult result;
  for (int c = 0; c < connections; ++c) {
    result.latencies.Merge(latencies[c]);
    result.failed += failed[c];
    result.connects += browsers[c]->Connects();
  }
  result.perSecond = static_cast<double>(result.latencies.Count()) / elapsed;
  result.serverCpuPerSession = cpu / static_cast<double>(std::max<size_t>(result.latencies.Count(), 1));
  result.pageBytes = browsers[0]->PageBytes();
  result.plainBytes = browsers[0]->PlainBytes();
  return result;
}

int RunRate(const std::string& program, double seconds, const std::vector<int>& connectionCounts, bool keepAlive,
            bool withScript) {
  std::printf("new sessions per second through the main form's first page%s, keep-alive %s (%s)\n",
              withScript ? " and its first script" : "", keepAlive ? "on" : "off", program.c_str());
  std::printf("| connections | sessions/s | p50 | p99 | server CPU per session | failed | connects | page (gzip / plain) | load |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  for (int connections : connectionCounts) {
    TServerProcess server(program, keepAlive);
    if (!server.Running()) {
      std::fprintf(stderr, "the server %s did not start\n", program.c_str());
      return 1;
    }
    TRateResult r = RunClients(server, connections, seconds, withScript);
    std::printf("| %d | %.0f | %.0f µs | %.0f µs | %.0f µs | %d | %d | %zu / %zu bytes | %s |\n", connections,
                r.perSecond, r.latencies.Percentile(0.5), r.latencies.Percentile(0.99), r.serverCpuPerSession * 1e6,
                r.failed, r.connects, r.pageBytes, r.plainBytes, LoadAverage().c_str());
    std::fflush(stdout);
    failures += r.failed;
  }
  return failures == 0 ? 0 : 1;
}

std::vector<int> ParseCounts(const std::string& text) {
  std::vector<int> counts;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) counts.push_back(std::stoi(item));
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 3 || (mode != "memory" && mode != "rate")) {
    std::fprintf(stderr,
                 "usage: mainform_load memory <server> [sessions per round] [rounds]\n"
                 "       mainform_load rate <server> [seconds] [connections, e.g. 1,10] [keepalive 0|1] [ext]\n");
    return 2;
  }
  const std::string program = argv[2];
  if (mode == "memory") return RunMemory(program, argc > 3 ? std::stoi(argv[3]) : 1000, argc > 4 ? std::stoi(argv[4]) : 3);
  return RunRate(program, argc > 3 ? std::stod(argv[3]) : 5, ParseCounts(argc > 4 ? argv[4] : "1,10"),
                 argc > 5 && std::string(argv[5]) == "1", argc > 6 && std::string(argv[6]) == "ext");
}
