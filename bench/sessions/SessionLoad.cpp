// HTTP load on the session manager, server and driver in one process on loopback, each client on a
// keep-alive connection of its own.
//
//   session_load create [seconds per run, default 5]
//     Resident memory per idle session (RSS growth over rounds of 1,000 new sessions, divided by
//     1,000), then new sessions per second: clients that GET "/" in a loop, each answer a new
//     session, at 1, 10 and 40 connections.
//   session_load parked [sessions, default 2000]
//     That many sessions each park a handler in the session's wait (one worker thread each; the
//     pool limit is raised above the count), with the process's RSS and threads before and after,
//     and the p50 and p99 of another session's "echo" events over HTTP: before parking, while
//     parked, and after every handler has been released.
//   session_load purge [parked sessions, default 400]
//     One pass of the time-out purge, which holds the session list's lock throughout: over 25,000,
//     50,000 and 100,000 idle sessions of which the older half has timed out, then over that many
//     parked sessions that have all timed out, with the longest "echo" round trip of another
//     session while the pass runs.
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/sessions/BenchSession.h"
#include "bench/support/BenchModule.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "platform/core/DateTime.h"
#include "platform/core/Signals.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;
using Clock = TLatencies::Clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
double MiB(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// A new session over the client's connection; its ID, or empty when the answer was not "id=...".
std::string NewSession(TKeepAliveClient& client) {
  TBenchResponse r = client.Get("/");
  return r.status == 200 && r.body.rfind("id=", 0) == 0 ? r.body.substr(3) : std::string();
}

TBenchResponse Event(TKeepAliveClient& client, const std::string& id, const std::string& event) {
  return client.Get("/HandleEvent?_S_ID=" + id + "&Ajax=1&Evt=" + event);
}

// Runs body(clientIndex) on `clients` threads at once and waits for all of them.
template <typename Body>
void OnThreads(int clients, Body body) {
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) threads.emplace_back([&body, c] { body(c); });
  for (auto& t : threads) t.join();
}

// ---------------------------------------------------------------- create

void MeasureIdleSessionMemory(uint16_t port) {
  TKeepAliveClient client(port);
  for (int i = 0; i < 200; ++i) NewSession(client);  // warm-up: the server's first allocations
  std::printf("resident memory per idle session (RSS growth over 1,000 new sessions / 1,000)\n");
  int64_t total = 0;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    const int64_t before = ResidentBytes();
    for (int i = 0; i < 1000; ++i)
      if (NewSession(client).empty()) std::printf("  session refused\n");
    const int64_t grown = ResidentBytes() - before;
    total += grown;
    std::printf("  round %d: %.2f KiB per session\n", round + 1, static_cast<double>(grown) / 1000.0 / 1024.0);
  }
  std::printf("  mean:    %.2f KiB per session\n\n", static_cast<double>(total) / kRounds / 1000.0 / 1024.0);
}

void MeasureSessionRate(uint16_t port, int connections, double seconds) {
  std::vector<TLatencies> latencies(static_cast<size_t>(connections));
  std::atomic<int> failed{0}, connects{0};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  OnThreads(connections, [&](int c) {
    TKeepAliveClient client(port);
    while (Clock::now() < deadline) {
      const auto t0 = Clock::now();
      const bool ok = !NewSession(client).empty();
      latencies[static_cast<size_t>(c)].Add(t0, Clock::now());
      if (!ok) ++failed;
    }
    connects += client.Connects();
  });
  const double elapsed = SecondsSince(start);
  TLatencies all;
  for (TLatencies& l : latencies) all.Merge(l);
  std::printf("%11d %12.0f %10.0f %10.0f %9d %9d\n", connections, static_cast<double>(all.Count()) / elapsed,
              all.Percentile(0.5), all.Percentile(0.99), failed.load(), connects.load());
}

int RunCreate(double seconds) {
  test::TempFolder folder;
  TBenchModule module(folder.Path(), "", NewBenchSession);
  if (!module.Run()) return 1;
  MeasureIdleSessionMemory(module.ListeningPort());
  std::printf("new sessions per second (GET \"/\", %.0f s per run)\n", seconds);
  std::printf("%11s %12s %10s %10s %9s %9s\n", "connections", "sessions/s", "p50 us", "p99 us", "failed", "connects");
  for (int connections : {1, 10, 40}) MeasureSessionRate(module.ListeningPort(), connections, seconds);
  std::printf("sessions alive at the end: %d\n", module.Manager().Sessions().Count());
  return 0;
}

// ---------------------------------------------------------------- parked

// Whether `threads` threads may run: RLIMIT_NPROC (ulimit -u, which counts all of the user's
// threads) and the kernel's threads-max, both printed.
bool ThreadLimitAllows(int threads) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NPROC, &limit);
  long kernelMax = 0;
  std::ifstream("/proc/sys/kernel/threads-max") >> kernelMax;
  const bool unlimited = limit.rlim_cur == RLIM_INFINITY;
  std::printf("thread limits: ulimit -u %s, kernel threads-max %ld, threads needed about %d\n",
              unlimited ? "unlimited" : std::to_string(limit.rlim_cur).c_str(), kernelMax, threads);
  return (unlimited || limit.rlim_cur >= static_cast<rlim_t>(threads)) && kernelMax >= threads;
}

void ReportEcho(const char* phase, TKeepAliveClient& client, const std::string& id, TZelGUISessionManager& manager) {
  constexpr int kWarmUp = 500, kSamples = 10000;
  for (int i = 0; i < kWarmUp; ++i) Event(client, id, "echo");
  TLatencies latencies;
  latencies.Reserve(kSamples);
  int wrong = 0;
  for (int i = 0; i < kSamples; ++i) {
    const auto t0 = Clock::now();
    const bool ok = Event(client, id, "echo").body == "echo;";
    latencies.Add(t0, Clock::now());
    if (!ok) ++wrong;
  }
  std::printf("%-10s %8.1f %8.1f %8.1f %8d %8d %10.1f %8d\n", phase, latencies.Percentile(0.5),
              latencies.Percentile(0.99), latencies.Percentile(0.999), wrong, manager.WorkersBusy(),
              MiB(ResidentBytes()), ThreadCount());
}

// Sends `event` for every session, split over `clients` connections; the number of answers that
// were not `expected`.
int ForAll(uint16_t port, const std::vector<std::string>& ids, const std::string& event, const std::string& expected) {
  constexpr int kClients = 4;
  std::atomic<int> wrong{0};
  OnThreads(kClients, [&](int c) {
    TKeepAliveClient client(port);
    for (size_t i = static_cast<size_t>(c); i < ids.size(); i += kClients)
      if (Event(client, ids[i], event).body != expected) ++wrong;
  });
  return wrong.load();
}

int RunParked(int count) {
  if (!ThreadLimitAllows(count + 100)) {
    std::printf("the thread limit is below what the run needs: raise ulimit -u\n");
    return 1;
  }
  test::TempFolder folder;
  TBenchModule module(folder.Path(), "  ServerLimits.ThreadPoolSize = " + std::to_string(count + 100) + "\n",
                      NewBenchSession);
  if (!module.Run()) return 1;
  const uint16_t port = module.ListeningPort();
  TZelGUISessionManager& manager = module.Manager();

  TKeepAliveClient echoClient(port);
  const std::string echoId = NewSession(echoClient);
  std::vector<std::string> ids;
  {
    TKeepAliveClient client(port);
    for (int i = 0; i < count; ++i) ids.push_back(NewSession(client));
  }

  std::printf("\n%d sessions besides the echo session; echo event round trips over HTTP\n", count);
  std::printf("%-10s %8s %8s %8s %8s %8s %10s %8s\n", "phase", "p50 us", "p99 us", "p99.9 us", "wrong", "busy",
              "RSS MiB", "threads");
  ReportEcho("idle", echoClient, echoId, manager);
  const int64_t idleRss = ResidentBytes();
  const int idleThreads = ThreadCount();

  auto start = Clock::now();
  const int notParked = ForAll(port, ids, "wait:P", "waitingP;");
  const double parkSeconds = SecondsSince(start);
  const int64_t parkedRss = ResidentBytes();
  const int parkedThreads = ThreadCount();
  ReportEcho("parked", echoClient, echoId, manager);

  start = Clock::now();
  const int notResumed = ForAll(port, ids, "release:P", "resumedP;");
  const double releaseSeconds = SecondsSince(start);
  ReportEcho("released", echoClient, echoId, manager);

  std::printf("\nparking %d handlers: %.2f s (%d not parked); releasing them: %.2f s (%d not resumed)\n", count,
              parkSeconds, notParked, releaseSeconds, notResumed);
  std::printf("parked: RSS %.1f MiB, %+.1f MiB over idle = %.1f KiB per parked session; threads %d -> %d\n",
              MiB(parkedRss), MiB(parkedRss - idleRss),
              static_cast<double>(parkedRss - idleRss) / count / 1024.0, idleThreads, parkedThreads);
  const int idleWorkers = manager.WorkersIdle();
  start = Clock::now();
  module.Shutdown();  // destroys the manager
  std::printf("shutdown with %d sessions and %d idle workers: %.2f s\n", count + 1, idleWorkers, SecondsSince(start));
  return notParked == 0 && notResumed == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- purge

// Makes every session that `expire` picks (by creation order) look idle for two hours.
template <typename Pick>
void ExpireSessions(TZelGUISessions& sessions, Pick expire) {
  int index = 0;
  sessions.ForEach([&](TIdExtSession& session) {
    if (expire(index++, session)) session.SetLastTimeStamp(Now() - 2.0 / 24.0);
  });
}

double TimedPurge(TZelGUISessions& sessions) {
  const auto start = Clock::now();
  sessions.PurgeSessions(false);
  return SecondsSince(start) * 1000.0;
}

void PurgeIdleSessions(TBenchModule& module) {
  TZelGUISessions& sessions = module.Manager().Sessions();
  std::printf("purge pass over idle sessions, the older half timed out\n");
  std::printf("%10s %10s %10s\n", "sessions", "purged", "pass ms");
  for (int total : {25000, 50000, 100000}) {
    while (sessions.Count() < total)
      TZelGUISessions::ClearSessionBusy(*sessions.CreateSession("127.0.0.1", module.SessionClass()));
    ExpireSessions(sessions, [&](int index, TIdExtSession&) { return index < total / 2; });
    const double ms = TimedPurge(sessions);
    std::printf("%10d %10d %10.1f\n", total, total - sessions.Count(), ms);
  }
  // The survivors go too, so that the next pass sees only the parked sessions.
  ExpireSessions(sessions, [](int, TIdExtSession&) { return true; });
  sessions.PurgeSessions(false);
}

void PurgeParkedSessions(TBenchModule& module, int count) {
  const uint16_t port = module.ListeningPort();
  TZelGUISessions& sessions = module.Manager().Sessions();
  TKeepAliveClient echoClient(port);
  const std::string echoId = NewSession(echoClient);
  std::vector<std::string> ids;
  {
    TKeepAliveClient client(port);
    for (int i = 0; i < count; ++i) ids.push_back(NewSession(client));
  }
  const int notParked = ForAll(port, ids, "wait:P", "waitingP;");
  ExpireSessions(sessions, [&](int, TIdExtSession& session) { return session.FSessionId != echoId; });

  // Another session's events go on while the pass runs.
  std::atomic<bool> stop{false};
  TLatencies during;
  std::thread echo([&] {
    while (!stop.load()) {
      const auto t0 = Clock::now();
      Event(echoClient, echoId, "echo");
      during.Add(t0, Clock::now());
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double ms = TimedPurge(sessions);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  echo.join();
  std::printf("\npurge pass over %d parked sessions (%d not parked), all timed out: %.1f ms, %.2f ms each\n", count,
              notParked, ms, ms / count);
  std::printf("another session's echo meanwhile: %zu round trips, p50 %.1f us, longest %.1f ms\n", during.Count(),
              during.Percentile(0.5), during.Percentile(1.0) / 1000.0);
}

int RunPurge(int parked) {
  test::TempFolder folder;
  TBenchModule module(folder.Path(), "  ServerLimits.ThreadPoolSize = " + std::to_string(parked + 100) + "\n",
                      NewBenchSession);
  if (!module.Run()) return 1;
  PurgeIdleSessions(module);
  PurgeParkedSessions(module, parked);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zel::BlockShutdownSignals();  // also ignores SIGPIPE from a connection the server dropped
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "create") return RunCreate(argc > 2 ? std::atof(argv[2]) : 5.0);
  if (mode == "parked") return RunParked(argc > 2 ? std::atoi(argv[2]) : 2000);
  if (mode == "purge") return RunPurge(argc > 2 ? std::atoi(argv[2]) : 400);
  std::fprintf(stderr, "usage: %s create [seconds per run] | parked [sessions] | purge [parked sessions]\n", argv[0]);
  return 2;
}
