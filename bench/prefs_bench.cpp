// Preference store costs: a write must be on disk in at most 5 ms (median), a read must take
// well under 1 microsecond. The store file lives in the system temp folder, on a real disk
// here; run with TMPDIR pointing at the disk you care about.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs.h"

namespace fs = std::filesystem;

namespace {

// A store the size of a well-played save: a few hundred keys of all three types.
struct BenchStore {
    fs::path dir;
    std::unique_ptr<rp::PrefStore> store;

    BenchStore() {
        std::string tmpl = (fs::temp_directory_path() / "prefs_bench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        store = rp::PrefStore::open((dir / "prefs.db").string());
        if (!store) return;
        rp::PrefStore::Batch fill;
        for (int n = 0; n < 300; ++n) {
            fill.SetInt("level/" + std::to_string(n) + "/stars", n % 4);
            fill.SetFloat("level/" + std::to_string(n) + "/best", 30.0f + float(n));
            if (n % 10 == 0) fill.SetString("bike/" + std::to_string(n) + "/paint", "red");
        }
        store->Commit(fill);
    }
    ~BenchStore() {
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_DurableSetInt(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open a store");
    int n = 0;
    for (auto _ : state) b.store->SetInt("bank", ++n);
}
BENCHMARK(BM_DurableSetInt)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_DurableBatchOfFour(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open a store");
    int n = 0;
    for (auto _ : state) {
        rp::PrefStore::Batch buy;
        buy.SetInt("bank", ++n);
        buy.SetInt("bike/7/owned", 1);
        buy.SetString("bike/selected", "7");
        buy.SetFloat("spent", float(n));
        b.store->Commit(buy);
    }
}
BENCHMARK(BM_DurableBatchOfFour)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

void BM_GetInt(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open a store");
    // Keys built beforehand, as game code passes existing strings.
    std::vector<std::string> keys;
    for (int n = 0; n < 300; n += 7) keys.push_back("level/" + std::to_string(n) + "/stars");
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.store->GetInt(keys[k]));
        if (++k == keys.size()) k = 0;
    }
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kNanosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_GetString(benchmark::State& state) {
    BenchStore b;
    if (!b.store) return state.SkipWithError("cannot open a store");
    const std::string key = "bike/120/paint";
    for (auto _ : state) benchmark::DoNotOptimize(b.store->GetString(key));
}
BENCHMARK(BM_GetString)->Unit(benchmark::kNanosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
