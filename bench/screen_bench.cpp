// Saving and restoring the whole screen: four plane files of 38,407 bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "bench_install.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

// Both benchmarks call this and the static flag lets only the first call through, so the machine
// starts once per process. Row y gets colour y % 16: row 17 is drawn in colour 1, and the bands
// repeat every 16 rows.
void SetUpInstall() {
    static bool done = false;
    if (done) return;
    done = true;
    bench::StartInstall("screen_bench", {"DATA", "DATA/TEMP"});
    pc::GraphicsMode();
    for (int y = 0; y < 480; ++y) pc::Line(0, y, 639, y, y % 16);
}

void BM_SaveScreen(benchmark::State& state) {
    SetUpInstall();
    for (auto _ : state) SaveScreen("DESKTOP");
}
BENCHMARK(BM_SaveScreen)->Unit(benchmark::kMicrosecond);

void BM_RestoreScreen(benchmark::State& state) {
    SetUpInstall();
    // Saved here, outside the timed loop, so that the restore has its files even when
    // BM_SaveScreen was filtered out.
    SaveScreen("DESKTOP");
    for (auto _ : state) RestoreScreen("DESKTOP");
}
BENCHMARK(BM_RestoreScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
