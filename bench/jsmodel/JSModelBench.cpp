// Building one answer that declares N components, each with 10 config entries and one event
// listener (an Ajax event request taken back as a function, declared and attached with on()),
// then cleaning it. The cost per component should not grow with N.
#include <benchmark/benchmark.h>

#include "jsmodel/ExtBridge.h"

namespace {

using namespace zel;

void DeclareComponent() {
  auto* c = new TExtFunction();  // registered: the session frees it
  c->JSCreate("Ext.button.Button");
  for (int i = 0; i < 10; ++i) c->JSCode(FormatParams({"option" + std::to_string(i), i * 7}, false, 0, true));
  c->Ajax("click", {"x", "%0.getValue()"}, true);
  std::string handler = FormatValues({c, true});
  auto* listener = new TExtFunction();
  listener->DeclareVar("(" + handler + ");");
  c->JSCode(c->FJSName + ".on(\"click\"," + listener->FJSName + ");", "TExtFunction");
}

void BM_BuildAnswer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<TExtThread>("bench");
    TSessionScope scope(session.get());
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) DeclareComponent();
    std::string answer = session->CleanResponse();
    benchmark::DoNotOptimize(answer);
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_BuildAnswer)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
