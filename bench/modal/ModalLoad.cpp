// Blocking ShowModal of real forms under load, server and driver in one process on loopback.
//
//   modal_load waiting [sessions, default 10000]
//     That many sessions each click "Open", whose handler waits in ShowModal of a small form (one
//     worker thread each; ThreadPoolSize is raised above the count): resident memory and threads
//     before and with all of them waiting, the time to open and to release them all (OK on each
//     window), and another session's "Ping" p50/p99 over HTTP idle and with all of them waiting.
//   modal_load step [rounds, default 2000]
//     One dialog step over HTTP: the click that opens a modal form until its answer arrives, and the
//     click on its OK that ends the wait until the resumed handler's answer arrives; p50, p99.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchModule.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "controls/zelButton.h"
#include "controls/zelStandardControls.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/components/ClassBuilder.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;
using Clock = TLatencies::Clock;
using zel::test::TempFolder;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
double MiB(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

TZelButton& AddButton(TZelForm& form, const char* name, int modalResult) {
  auto& button = NewComponent<TZelButton>(form);
  button.SetName(name);
  button.SetParent(&form);
  button.SetCaption(name);
  button.SetBounds(10, 10, 75, 25);
  button.SetModalResult(modalResult);
  return button;
}

// The small modal form: one OK button; kept after closing, so that its names stay the same.
class TBenchDialog : public TZelForm {
 public:
  explicit TBenchDialog(TComponent* owner) : TZelForm(owner) {
    SetName("BenchDialog");
    OnCreate = [this](TComponent*) {
      SetFreeOnClose(false);
      AddButton(*this, "OK", mrOk);
    };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TBenchDialog>("TBenchDialog", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }
};

// The main form: "Open" waits in the dialog's ShowModal and then answers "closed(<result>);",
// "Ping" answers "pong();".
class TBenchMain : public TZelForm {
 public:
  explicit TBenchMain(TComponent* owner) : TZelForm(owner) {
    SetName("BenchMain");
    OnCreate = [this](TComponent*) {
      AddButton(*this, "Open", mrNone).SetOnClick([this](TComponent*) {
        const int result = MainModule()->GetFormInstance<TBenchDialog>()->ShowModal();
        CurrentSession()->JSCode("closed(" + std::to_string(result) + ");");
      });
      AddButton(*this, "Ping", mrNone).SetOnClick([](TComponent*) { CurrentSession()->JSCode("pong();"); });
    };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TBenchMain>("TBenchMain", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

 protected:
  bool LoadsDescription() const override { return false; }
};

// A session as the driver sees it: its ID and the JS names of the buttons it clicks.
struct TPage {
  std::string Id, Open, Ping, Ok;
};

std::string ButtonName(TZelBaseForm* form, const char* name) {
  auto* control = form ? dynamic_cast<TZelControl*>(form->FindComponent(name)) : nullptr;
  return control && control->JSComponent() ? RemoveNameDelimiters(control->JSComponent()->FJSName) : std::string();
}

// Reads the names of every session's buttons (no request runs meanwhile).
std::map<std::string, TPage> ReadPages(TZelGUISessionManager& manager) {
  std::map<std::string, TPage> pages;
  manager.Sessions().ForEach([&](TIdExtSession& s) {
    auto* session = dynamic_cast<TZelGUISession*>(&s);
    auto* module = session ? dynamic_cast<TZelGUIMainModule*>(session->MainModule()) : nullptr;
    if (!module) return;
    TPage page;
    page.Id = s.FSessionId;
    page.Open = ButtonName(module->MainFormInstance(), "Open");
    page.Ping = ButtonName(module->MainFormInstance(), "Ping");
    page.Ok = ButtonName(module->GetFormInstance<TBenchDialog>(false), "OK");
    pages[s.FSessionId] = page;
  });
  return pages;
}

TBenchResponse Click(TKeepAliveClient& client, const std::string& id, const std::string& button) {
  return client.Get("/HandleEvent?Ajax=1&IsEvent=1&Obj=" + button + "&Evt=click&_S_ID=" + id);
}

template <typename Body>
void OnThreads(int clients, Body body) {
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) threads.emplace_back([&body, c] { body(c); });
  for (auto& t : threads) t.join();
}

// The p50 and p99 of `calls` pings of one session.
void MeasurePing(uint16_t port, const TPage& page, int calls, const char* phase) {
  TKeepAliveClient client(port);
  TLatencies latencies;
  int failed = 0;
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    TBenchResponse r = Click(client, page.Id, page.Ping);
    latencies.Add(start, Clock::now());
    if (r.body.find("pong();") == std::string::npos) ++failed;
  }
  std::printf("  %-28s ping p50 %8.1f us  p99 %8.1f us  (%d calls, %d failed)\n", phase, latencies.Percentile(0.5),
              latencies.Percentile(0.99), calls, failed);
}

void PrintLimits(int threads) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NPROC, &limit);
  long threadsMax = 0, mapCount = 0;
  std::ifstream("/proc/sys/kernel/threads-max") >> threadsMax;
  std::ifstream("/proc/sys/vm/max_map_count") >> mapCount;
  std::printf("limits: ulimit -u %lld, kernel threads-max %ld, vm.max_map_count %ld; threads needed about %d\n",
              static_cast<long long>(limit.rlim_cur), threadsMax, mapCount, threads);
}

std::unique_ptr<TBenchModule> StartServer(const std::string& folder, int poolSize) {
  SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
    auto module = std::make_unique<TZelGUIMainModule>(session.Application());
    module->SetEnableSynchronousOperations(true);
    return module;
  });
  SetMainFormClass("TBenchMain");
  auto module = std::make_unique<TBenchModule>(
      folder, "  ServerLimits.ThreadPoolSize = " + std::to_string(poolSize) + "\n  ServerLimits.MaxConnections = 0\n",
      NewZelGUISession);
  if (!module->Run()) {
    std::fprintf(stderr, "no port\n");
    std::exit(1);
  }
  return module;
}

void NewSessions(uint16_t port, int count, int clients) {
  std::atomic<int> next{0};
  OnThreads(clients, [&](int) {
    TKeepAliveClient client(port);
    while (next.fetch_add(1) < count)
      if (client.Get("/").status != 200) std::printf("  session refused\n");
  });
}

void Waiting(int sessions) {
  constexpr int kClients = 8;
  PrintLimits(sessions + 100);
  TempFolder folder;
  auto server = StartServer(folder.Path(), sessions + 100);
  const uint16_t port = server->ListeningPort();
  NewSessions(port, sessions + 1, kClients);
  std::map<std::string, TPage> pages = ReadPages(server->Manager());
  std::vector<TPage> list;
  for (auto& [id, page] : pages) list.push_back(page);
  const TPage other = list.back();
  list.pop_back();
  std::printf("%d sessions each waiting in ShowModal, 1 other session\n", sessions);

  MeasurePing(port, other, 2000, "idle:");
  const int64_t rssIdle = ResidentBytes();
  const int threadsIdle = ThreadCount();

  auto start = Clock::now();
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};
  OnThreads(kClients, [&](int) {
    TKeepAliveClient client(port);
    for (size_t i; (i = next.fetch_add(1)) < list.size();)
      if (Click(client, list[i].Id, list[i].Open).body.find("BenchDialog") == std::string::npos) ++failed;
  });
  const double openSeconds = SecondsSince(start);
  const int64_t rssWaiting = ResidentBytes();
  std::printf("  opened all in %.2f s (%d failed); busy workers %d\n", openSeconds, failed.load(),
              server->Manager().WorkersBusy());
  std::printf("  RSS idle %.1f MiB, with all waiting %.1f MiB: %.1f KiB per waiting session; threads %d -> %d\n",
              MiB(rssIdle), MiB(rssWaiting), static_cast<double>(rssWaiting - rssIdle) / 1024.0 / sessions,
              threadsIdle, ThreadCount());
  MeasurePing(port, other, 2000, "with all waiting:");

  pages = ReadPages(server->Manager());
  start = Clock::now();
  next = 0;
  failed = 0;
  OnThreads(kClients, [&](int) {
    TKeepAliveClient client(port);
    for (size_t i; (i = next.fetch_add(1)) < list.size();)
      if (Click(client, list[i].Id, pages[list[i].Id].Ok).body.find("closed(1);") == std::string::npos) ++failed;
  });
  std::printf("  released all in %.2f s (%d failed); busy workers %d\n", SecondsSince(start), failed.load(),
              server->Manager().WorkersBusy());
  MeasurePing(port, other, 2000, "after release:");
  start = Clock::now();
  server.reset();
  std::printf("  shutdown %.2f s\n", SecondsSince(start));
}

void Step(int rounds) {
  TempFolder folder;
  auto server = StartServer(folder.Path(), 10);
  const uint16_t port = server->ListeningPort();
  NewSessions(port, 1, 1);
  TPage page = ReadPages(server->Manager()).begin()->second;
  TKeepAliveClient client(port);
  Click(client, page.Id, page.Open);  // the dialog is made once and kept
  page = ReadPages(server->Manager()).begin()->second;
  Click(client, page.Id, page.Ok);
  TLatencies open, close;
  int failed = 0;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    if (Click(client, page.Id, page.Open).body.find("show") == std::string::npos) ++failed;
    open.Add(start, Clock::now());
    start = Clock::now();
    if (Click(client, page.Id, page.Ok).body.find("closed(1);") == std::string::npos) ++failed;
    close.Add(start, Clock::now());
  }
  std::printf("one dialog step over HTTP, %d rounds (%d failed)\n", rounds, failed);
  std::printf("  click that opens the modal form: p50 %.1f us  p99 %.1f us\n", open.Percentile(0.5),
              open.Percentile(0.99));
  std::printf("  click that ends the wait:        p50 %.1f us  p99 %.1f us\n", close.Percentile(0.5),
              close.Percentile(0.99));
}

}  // namespace

int main(int argc, char** argv) {
  RegisterStandardControls();
  RegisterClass<TBenchMain>();
  RegisterClass<TBenchDialog>();
  const std::string mode = argc > 1 ? argv[1] : "waiting";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "waiting") {
    Waiting(count > 0 ? count : 10000);
  } else if (mode == "step") {
    Step(count > 0 ? count : 2000);
  } else {
    std::fprintf(stderr, "usage: modal_load waiting|step [count]\n");
    return 2;
  }
  return 0;
}
