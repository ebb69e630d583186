// Many idle sessions of the test application (tests/browser_app: a window with five buttons) in the
// real server module, in process, on a free loopback port:
//
//   idle_sessions memory [sessions per round, default 1000] [rounds, default 3]
//     Memory per idle session with its connection closed: each session is opened with GET "/" (the
//     full first page) on a connection of its own, which is then closed. After 200 warm-up sessions,
//     each round opens the given number of sessions and prints the growth of the resident set
//     (/proc/self/statm) and of the allocator's bytes in use (mallinfo2), divided by the count.
//   idle_sessions shutdown [sessions, default 15000]
//     Shutdown time: opens the sessions (4 client threads, one keep-alive connection each), then
//     times the module's Shutdown (HTTP server stopped, every session ended, log written), with
//     the CPU time the process spent meanwhile, and prints the shutdown's log lines, whose times
//     show its steps.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchModule.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "platform/core/Signals.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/browser_app/TestMainForm.h"
#include "tests/browser_app/TestMainModule.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;
using Clock = std::chrono::steady_clock;

std::string LoadAverage() {
  std::string one;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// User and system CPU time of the whole process so far: unlike the elapsed time, it does not grow
// with the other work on a shared machine.
double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One new session on a connection of its own, closed when the page has arrived.
bool OpenSessionAndClose(uint16_t port) {
  TKeepAliveClient client(port);
  TBenchResponse page = client.Get("/");
  return page.status == 200 && page.body.find("_S_ID=") != std::string::npos;
}

int RunMemory(TBenchModule& module, int perRound, int rounds) {
  const uint16_t port = module.ListeningPort();
  int failed = 0;
  for (int i = 0; i < 200; ++i) failed += !OpenSessionAndClose(port);
  std::printf("memory per idle session, connection closed (load average %s)\n", LoadAverage().c_str());
  std::printf("| round | sessions | resident per session | heap in use per session |\n");
  for (int round = 1; round <= rounds; ++round) {
    const int64_t rssBefore = ResidentBytes();
    const size_t heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < perRound; ++i) failed += !OpenSessionAndClose(port);
    const double rss = static_cast<double>(ResidentBytes() - rssBefore) / perRound / 1024;
    const double heap = static_cast<double>(mallinfo2().uordblks - heapBefore) / perRound / 1024;
    std::printf("| %d | %d | %.2f KiB | %.2f KiB |\n", round, module.Manager().Sessions().Count(), rss, heap);
    std::fflush(stdout);
  }
  if (failed) std::printf("%d sessions failed to open\n", failed);
  return failed == 0 ? 0 : 1;
}

// The server's and the session manager's lines of the log files under folder.
void PrintShutdownLog(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path());
    std::string line;
    while (std::getline(file, line))
      if (line.find("Shut") != std::string::npos || line.find("Stop") != std::string::npos ||
          line.find("TZelGUISessionManager") != std::string::npos)
        std::printf("  log: %s\n", line.c_str());
  }
}

int RunShutdown(TBenchModule& module, int sessions) {
  const uint16_t port = module.ListeningPort();
  constexpr int kClients = 4;
  std::atomic<int> next{0}, failed{0};
  const auto openStart = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      TKeepAliveClient client(port);
      while (next.fetch_add(1) < sessions) {
        TBenchResponse page = client.Get("/");
        if (page.status != 200) ++failed;
      }
    });
  }
  for (auto& t : clients) t.join();
  const int count = module.Manager().Sessions().Count();
  std::printf("%d sessions opened in %.1f s (%d failed), resident %.1f MiB, load average %s\n", count,
              Seconds(openStart), failed.load(), ResidentBytes() / 1048576.0, LoadAverage().c_str());
  const auto start = Clock::now();
  const double cpuBefore = ProcessCpuSeconds();
  module.Shutdown();
  std::printf("shutdown with %d sessions: %.3f s (CPU time of the process meanwhile: %.3f s)\n", count,
              Seconds(start), ProcessCpuSeconds() - cpuBefore);
  PrintShutdownLog(module.LogPath());
  return failed.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  zel::BlockShutdownSignals();  // also ignores SIGPIPE from a connection the server dropped
  const std::string mode = argc > 1 ? argv[1] : "memory";
  if (mode != "memory" && mode != "shutdown") {
    std::fprintf(stderr, "usage: idle_sessions memory [per round] [rounds] | shutdown [sessions]\n");
    return 2;
  }
  test::TempFolder folder;
  SetMainModuleClass([](TZelGUISession& session) { return std::make_unique<testapp::TTestMainModule>(session); });
  SetMainFormClass(testapp::TTestMainForm::kClassName);
  TBenchModule module(folder.Path(), "", NewZelGUISession);
  if (!module.Run()) {
    std::fprintf(stderr, "the server module did not start\n");
    return 1;
  }
  if (mode == "memory")
    return RunMemory(module, argc > 2 ? std::stoi(argv[2]) : 1000, argc > 3 ? std::stoi(argv[3]) : 3);
  return RunShutdown(module, argc > 2 ? std::stoi(argv[2]) : 15000);
}
