// The delivered application under load over HTTP on loopback: the real server module with the
// application's main module and forms in process, and client threads in the same process, each a
// browser on a keep-alive connection of its own that accepts gzip and deflate.
//
//   demo_load [seconds per run, default 5] [warm-up seconds per run, default 1] [sessions...]
//     Each client opens a session with GET "/" and reads the JS name of "DENEME2" off the page's
//     script. Its first "DENEME2" shows ZelForm1 (whose first show asks too); the client answers
//     both questions and reads ZelForm1's window name off the box's answer function. From then on
//     it runs the demo cycle in a closed loop, as the client runtime sends it (numbered events):
//       1. click on "DENEME2"          -> the "Test" question (the handler waits)
//       2. "callback" ButtonID=no      -> the box "No" (the handler waits again)
//       3. "callback" ButtonID=ok      -> the handler finishes
//     and checks each answer. Per run (1, 10 and 100 sessions unless given): cycles per second,
//     p50/p99 of each step, and the server's CPU time per event: the process's CPU time over the
//     timed window less the CPU time the client threads spent in their timed cycles.
//   Only cycles that start and end inside the timed window count.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/MainModule.h"
#include "bench/support/BenchModule.h"
#include "bench/support/Inflate.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "bench/support/SessionPage.h"
#include "platform/core/Signals.h"
#include "platform/core/StrUtils.h"
#include "session/zelGUISession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;
using Clock = TLatencies::Clock;

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The text between `before` and the next `end` in text, searched from the last `before` when last.
std::string Between(const std::string& text, const std::string& before, char end, bool last = false) {
  const size_t at = last ? text.rfind(before) : text.find(before);
  if (at == std::string::npos) return {};
  const size_t from = at + before.size();
  const size_t stop = text.find(end, from);
  return stop == std::string::npos ? std::string() : text.substr(from, stop - from);
}

bool ShowsBox(const std::string& answer, const std::string& text) {
  return answer.find("Ext.Msg.show({") != std::string::npos && answer.find("msg:\"" + text + "\"") != std::string::npos;
}

constexpr int kSteps = 3;
const char* const kStepNames[kSteps] = {"click \"DENEME2\"", "answer \"No\"", "close the box"};

// One browser on the delivered application.
class TDemoClient {
 public:
  explicit TDemoClient(uint16_t port) : FHttp(port) {}

  // The first page, the names, and the first "DENEME2" of the fresh session.
  bool Open() {
    const TBenchResponse page = FHttp.Get("/");
    FSessionId = page.status == 200 ? SessionIdOfPage(page.body) : std::string();
    FBase = BaseUrlOfPage(page.body);
    FDeneme2 = Between(page.body, "_cdo_(\"ZelButton9\",", ',');
    FHttp.AddHeader("Accept-Encoding", "gzip, deflate");
    FHttp.AddHeader("X-Requested-With", "XMLHttpRequest");
    if (FSessionId.empty() || FDeneme2.empty()) return false;
    const std::string asked = Event(FDeneme2, "click");
    FWindow = Between(asked, "ajaxRequest(", ',', true);
    if (!ShowsBox(asked, "Test") || FWindow.empty()) return false;
    // ZelForm1's own question on its first show, then the one of "DENEME2".
    for (int question = 0; question < 2; ++question) {
      if (!ShowsBox(Event(FWindow, "callback", "&ButtonID=no"), "No")) return false;
      const std::string next = Event(FWindow, "callback", "&ButtonID=ok");
      if (question == 0 && !ShowsBox(next, "Test")) return false;
    }
    return true;
  }

  // One cycle, timed step by step; false when an answer was wrong. Commit() counts it.
  bool Cycle() {
    const double cpu0 = ThreadCpuSeconds();
    bool ok = true;
    auto step = [&](int index, const std::string& obj, const std::string& evt, const std::string& params,
                    auto check) {
      FLastStart[index] = Clock::now();
      const std::string answer = Event(obj, evt, params);
      FLastEnd[index] = Clock::now();
      ok = ok && check(answer);
    };
    step(0, FDeneme2, "click", "", [](const std::string& a) { return ShowsBox(a, "Test"); });
    step(1, FWindow, "callback", "&ButtonID=no", [](const std::string& a) { return ShowsBox(a, "No"); });
    step(2, FWindow, "callback", "&ButtonID=ok", [this](const std::string& a) {
      return FLastStatus == 200 && a.find("Ext.Msg.show(") == std::string::npos;
    });
    FLastCpu = ThreadCpuSeconds() - cpu0;
    return ok;
  }
  // Adds the last cycle's round trips and CPU time to the counted ones.
  void Commit() {
    for (int s = 0; s < kSteps; ++s) Steps[s].Add(FLastStart[s], FLastEnd[s]);
    CpuSeconds += FLastCpu;
  }

  TLatencies Steps[kSteps];
  double CpuSeconds = 0;  // this thread's CPU time in timed cycles

 private:
  // One numbered event as the client runtime sends it; the answer unpacked ("" on a failure).
  std::string Event(const std::string& obj, const std::string& evt, const std::string& params = "") {
    const TBenchResponse r = FHttp.Get(FBase + "HandleEvent?Ajax=1&IsEvent=1&Obj=" + obj + "&Evt=" + evt + params +
                                       "&_seq_=" + IntToHex(static_cast<uint64_t>(FSeq++), 1) + "&_S_ID=" + FSessionId);
    FLastStatus = r.status;
    return r.status == 200 ? DecodedBody(r.body) : std::string();
  }

  TKeepAliveClient FHttp;
  Clock::time_point FLastStart[kSteps], FLastEnd[kSteps];
  double FLastCpu = 0;
  std::string FSessionId, FBase = "/", FDeneme2, FWindow;
  int FSeq = 0;
  int FLastStatus = 0;
};

enum class TPhase { WarmUp, Measure, Stop };

struct TDemoRun {
  double cyclesPerSecond = 0;
  double serverCpuPerEventUs = 0;
  TLatencies steps[kSteps];
  int notOpened = 0, wrong = 0;
};

TDemoRun RunSessions(uint16_t port, int sessions, double warmUp, double seconds) {
  std::vector<std::unique_ptr<TDemoClient>> clients;
  for (int i = 0; i < sessions; ++i) clients.push_back(std::make_unique<TDemoClient>(port));
  std::atomic<TPhase> phase{TPhase::WarmUp};
  std::atomic<int> notOpened{0}, wrong{0};
  std::latch opened(sessions);
  std::vector<std::thread> threads;
  for (auto& c : clients) {
    threads.emplace_back([&, client = c.get()] {
      const bool ok = client->Open();
      opened.count_down();
      if (!ok) {
        ++notOpened;
        return;
      }
      while (phase.load() != TPhase::Stop) {
        const bool timed = phase.load() == TPhase::Measure;
        const bool ok = client->Cycle();
        if (!timed || phase.load() != TPhase::Measure) continue;
        client->Commit();
        if (!ok) ++wrong;
      }
    });
  }
  opened.wait();
  std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
  const double cpu0 = ProcessCpuSeconds();
  const auto start = Clock::now();
  phase = TPhase::Measure;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  phase = TPhase::Stop;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const double processCpu = ProcessCpuSeconds() - cpu0;
  for (auto& t : threads) t.join();

  TDemoRun run;
  double clientCpu = 0;
  for (auto& c : clients) {
    for (int s = 0; s < kSteps; ++s) run.steps[s].Merge(c->Steps[s]);
    clientCpu += c->CpuSeconds;
  }
  const double cycles = static_cast<double>(run.steps[kSteps - 1].Count());
  run.cyclesPerSecond = cycles / elapsed;
  run.serverCpuPerEventUs = cycles > 0 ? (processCpu - clientCpu) / (cycles * kSteps) * 1e6 : 0;
  run.notOpened = notOpened.load();
  run.wrong = wrong.load();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  (void)BlockShutdownSignals();  // also ignores SIGPIPE from a dropped connection
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  const double warmUp = argc > 2 ? std::atof(argv[2]) : 1;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 10, 100};
  if (seconds <= 0 || warmUp < 0) {
    std::fprintf(stderr, "usage: %s [seconds per run] [warm-up seconds per run] [sessions...]\n", argv[0]);
    return 2;
  }

  RegisterApplicationClasses();
  test::TempFolder folder;
  TBenchModule module(folder.Path(), "", NewZelGUISession);
  if (!module.Run()) {
    std::fprintf(stderr, "the server module did not start\n");
    return 1;
  }
  std::printf("%g s per run after %g s of warm-up; load average at the start of each run\n\n", seconds, warmUp);
  std::printf("%8s %9s", "sessions", "cycles/s");
  for (const char* step : kStepNames) std::printf(" | %-16s %8s %8s", step, "p50 us", "p99 us");
  std::printf(" | %12s %6s %6s\n", "cpu/event us", "wrong", "load");
  int problems = 0;
  for (int sessions : counts) {
    const std::string load = LoadAverage();
    TDemoRun run = RunSessions(module.ListeningPort(), sessions, warmUp, seconds);
    std::printf("%8d %9.0f", sessions, run.cyclesPerSecond);
    for (int s = 0; s < kSteps; ++s)
      std::printf(" | %-16s %8.0f %8.0f", "", run.steps[s].Percentile(0.5), run.steps[s].Percentile(0.99));
    std::printf(" | %12.0f %6d %6s", run.serverCpuPerEventUs, run.wrong, load.c_str());
    if (run.notOpened) std::printf("  (%d sessions not opened)", run.notOpened);
    std::printf("\n");
    std::fflush(stdout);
    problems += run.notOpened + run.wrong;
  }
  module.Shutdown();
  return problems == 0 ? 0 : 1;
}
