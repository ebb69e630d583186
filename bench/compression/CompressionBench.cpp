// What compression costs per answer: a small Ajax answer through a reused zlib stream of the shared pool
// against a stream set up for each answer, and a large client library compressed per request
// against the cached copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "server/zelGUICompression.h"

namespace {

std::string SomeScript(size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) {
    const std::string name = "O" + std::to_string(i);
    s.append(name).append(".setText('Row ").append(std::to_string(i * 7)).append("');");
    s.append(name).append(".show();\n");
  }
  s.resize(size);
  return s;
}

void BM_SmallAnswerReusedStream(benchmark::State& state) {
  const std::string text = SomeScript(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zel::ZLibCompress(text, true, 9));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SmallAnswerReusedStream)->Arg(2048)->Arg(16384);

void BM_SmallAnswerFreshStream(benchmark::State& state) {
  const std::string text = SomeScript(static_cast<size_t>(state.range(0)));
  std::string out(compressBound(text.size()) + 64, '\0');
  for (auto _ : state) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    deflateEnd(&s);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SmallAnswerFreshStream)->Arg(2048)->Arg(16384);

// A 2.2 MB script file served gzip-compressed at level 9; range(0) 1 = with the cache.
void BM_LargeFile(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "zel-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = dir + "/ext-all.js";
  std::ofstream(file, std::ios::binary) << SomeScript(2'200'000);
  zel::TZelHTTPCompression compression;
  if (state.range(0) == 0) compression.SetCacheLimit(0);
  const zel::TZelEncodingChoice gzip{true, true};
  for (auto _ : state) benchmark::DoNotOptimize(compression.OpenFile(gzip, file, "text/javascript"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LargeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
