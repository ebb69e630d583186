// The component model's render passes: the first render of a form whose panel holds N controls
// with a few properties each (bounds, colour, hint, a click listener), a later render in which one
// property of one control among 1,000 changed, and the heap a rendered control holds (counter
// "bytes_per_control", measured with mallinfo2 after the answer was sent).
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "components/zelGUIRenderRoot.h"
#include "jsmodel/ExtThread.h"

namespace {

using namespace zel;

size_t HeapInUse() { return mallinfo2().uordblks; }

// One session with a form (a render root) holding a panel of N controls.
struct TBenchForm {
  explicit TBenchForm(int n) : session(std::make_unique<TExtThread>("bench")), scope(session.get()) {
    session->FParams = {"SCRIPT_NAME=/app"};
    owner = std::make_unique<TComponent>();
    form = &NewComponent<TZelRenderRoot>(*owner);
    form->SetName("Form1");
    form->SetBounds(0, 0, 1024, 768);
    panel = &NewComponent<TZelCustomContainerPanel>(*form);
    panel->SetName("Panel1");
    panel->SetParent(form);
    panel->SetAlign(alClient);
    for (int i = 0; i < n; ++i) AddControl(i);
  }
  ~TBenchForm() { owner.reset(); }  // while the session is current

  TZelControl& AddControl(int i) {
    auto& c = NewComponent<TZelControl>(*form, "Ext.button.Button");
    c.SetName("B" + std::to_string(i));
    c.SetParent(panel);
    c.SetBounds((i % 10) * 100, (i / 10) * 25, 96, 22);
    c.SetColor(clSilver);
    c.SetHint("Button " + std::to_string(i));
    c.SetShowHint(true);
    c.OnClick = [](TComponent*) {};
    return c;
  }
  std::string Render() {
    RenderForm(*form);
    return session->CleanResponse();
  }
  void NextEvent() {
    session->Response.Clear();
    session->JSReturns.clear();
    session->FIsAjax = true;
    form->SnapshotBounds();
  }

  std::unique_ptr<TExtThread> session;
  TSessionScope scope;
  std::unique_ptr<TComponent> owner;
  TZelRenderRoot* form = nullptr;
  TZelCustomContainerPanel* panel = nullptr;
};

void BM_FirstRender(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<TBenchForm>(0);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) bench->AddControl(i);
    std::string answer = bench->Render();
    benchmark::DoNotOptimize(answer);
    bytes = answer.size();
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["answer_bytes_per_control"] = static_cast<double>(bytes) / n;
  state.SetComplexityN(n);
}
BENCHMARK(BM_FirstRender)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LaterRenderOneChange(benchmark::State& state) {
  TBenchForm bench(1000);
  bench.Render();
  TZelControl& changed = *static_cast<TZelControl*>(bench.form->FindComponent("B500"));
  bench.NextEvent();
  changed.SetColor(clRed);
  const std::string answer = bench.Render();
  if (answer.find("setElProp(\"background-color\",\"#FF0000\",0);") == std::string::npos ||
      answer.size() > 80) {
    state.SkipWithError(("the answer holds more than the change: " + answer.substr(0, 200)).c_str());
    return;
  }
  bool red = true;
  for (auto _ : state) {
    bench.NextEvent();
    red = !red;
    changed.SetColor(red ? clRed : clBlue);
    std::string text = bench.Render();
    benchmark::DoNotOptimize(text);
  }
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_LaterRenderOneChange)->Unit(benchmark::kMicrosecond);

// Heap bytes per rendered control: the form with 1,000 controls minus the form with none.
void BM_BytesPerControl(benchmark::State& state) {
  double perControl = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    {
      TBenchForm empty(0);
      empty.Render();
      empty.NextEvent();
      const size_t emptyBytes = HeapInUse() - before;
      TBenchForm full(1000);
      full.Render();
      full.NextEvent();
      const size_t fullBytes = HeapInUse() - before - emptyBytes;
      perControl = (static_cast<double>(fullBytes) - static_cast<double>(emptyBytes)) / 1000;
    }
  }
  state.counters["bytes_per_control"] = perControl;
}
BENCHMARK(BM_BytesPerControl)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
