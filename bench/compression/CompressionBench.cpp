// What compression costs per answer: a small Ajax answer through a reused zlib stream of the shared pool
// against a stream set up for each answer, a large client library compressed per request against the
// cached copy, and a session's first page compressed whole against split at its session ID with the
// shared parts from the segment cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "server/zelGUICompression.h"
#include "server/zelGUISegmentCache.h"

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

// A 12.9 KB first page holding its session's ID three times near its start, as the main form's does,
// a different ID for each page (64 in turn; IDs are never cached); range(0) 1 = split at the ID
// through the segment cache, 0 = whole.
void BM_SessionPage(benchmark::State& state) {
  const std::string script = SomeScript(12800);
  std::vector<std::pair<std::string, std::string>> pages;  // ID, page
  for (int session = 0; session < 64; ++session) {
    const std::string id = "Qw3rTzU1oP" + std::to_string(1000000 + session);
    pages.emplace_back(id, "<link href=\"/cache/" + id + "/favicon.ico\">" + script.substr(0, 1200) +
                               "_S_ID=\"_S_ID=" + id + "\";" + script.substr(1200, 600) + "_ifrm_(\"FRM_" +
                               id + "\");" + script.substr(1800));
  }
  zel::TZelSegmentCache cache;
  size_t next = 0, bytes = 0;
  for (auto _ : state) {
    const auto& [id, page] = pages[next++ % pages.size()];
    const std::string out =
        state.range(0) == 1 ? zel::ZLibCompressSplit(page, id, true, 9, cache) : zel::ZLibCompress(page, true, 9);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["compressed"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionPage)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
