// Handing one event from a request thread to the session's worker and back, in process: the time
// RunOnWorker takes for a handler that does nothing, as p50 and p99 over many calls.
//   plain:  the worker is bound from the pool, runs the handler and goes back to the pool.
//   nested: the handler of an earlier event waits in WaitForSessionEvent, so each event is run
//           inside that wait by the worker the session keeps.
//   floor:  two threads passing a signal back and forth through auto-reset events, which is what
//           every hand-off costs at least.
// Usage: session_handoff_bench [samples per case, default 20000]
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "bench/sessions/BenchSession.h"
#include "bench/support/BenchModule.h"
#include "bench/support/Measure.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;

constexpr int kWarmUp = 1000;

void Report(const char* name, int samples, const std::function<void()>& once) {
  for (int i = 0; i < kWarmUp; ++i) once();
  TLatencies latencies;
  latencies.Reserve(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const auto start = TLatencies::Clock::now();
    once();
    latencies.Add(start, TLatencies::Clock::now());
  }
  std::printf("%-8s %8d %10.1f %10.1f %10.1f\n", name, samples, latencies.Percentile(0.5), latencies.Percentile(0.99),
              latencies.Percentile(0.999));
}

// A thread that answers every signal on `ping` with one on `pong`, until told to stop.
class TEchoThread {
 public:
  TEchoThread()
      : FThread([this] {
          for (;;) {
            FPing.WaitFor();
            if (FStop) break;
            FPong.SetEvent();
          }
        }) {}
  ~TEchoThread() {
    FStop = true;
    FPing.SetEvent();
    FThread.join();
  }
  void RoundTrip() {
    FPing.SetEvent();
    FPong.WaitFor();
  }

 private:
  TAutoResetEvent FPing, FPong;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
  test::TempFolder folder;
  TBenchModule module(folder.Path(), "", NewBenchSession);
  if (!module.Run()) {
    std::fprintf(stderr, "the server module did not start\n");
    return 1;
  }
  TZelGUISessionManager& manager = module.Manager();
  // Created busy, and kept busy for the whole run so that the purge never looks at it.
  TIdExtSession* session = manager.Sessions().CreateSession("127.0.0.1", module.SessionClass());
  session->FIsAjax = true;  // as every event request of a session is
  auto run = [&](const char* event) {
    if (!manager.RunOnWorker(*session, nullptr, event)) std::abort();
  };

  std::printf("%-8s %8s %10s %10s %10s\n", "case", "samples", "p50 us", "p99 us", "p99.9 us");
  {
    TEchoThread echo;
    Report("floor", samples, [&] { echo.RoundTrip(); });
  }
  Report("plain", samples, [&] { run("nop"); });
  run("wait:A");
  Report("nested", samples, [&] { run("nop"); });
  run("release:A");

  const int expected = 2 * (kWarmUp + samples) + 2;
  const int ran = static_cast<TBenchSession*>(session)->EventsRun();
  TZelGUISessions::ClearSessionBusy(*session);
  std::printf("workers created: %d, handlers run: %d of %d\n", manager.WorkersCreated(), ran, expected);
  return ran == expected ? 0 : 1;
}
