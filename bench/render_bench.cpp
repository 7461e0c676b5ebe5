// One frame of the machine's screen turned into host pixels (RenderRgb), as
// the window presents it and a screenshot takes it: the graphics screen with
// random bytes in its planes and the pointer on top, and a text
// screen of mixed characters, colours and styles with the cursor shown. The
// frame's bytes cleared by memset are the floor in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_install.h"
#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace {

// A fixed sequence of bytes, the same in every run.
uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    bench::StartInstall("render_bench", {});
    pc::MouseRegs regs;
    regs.ax = 1;  // show the pointer
    pc::MouseInterrupt(regs);
}

void GraphicsFrame() {
    SetUp();
    pc::GraphicsMode();
    pc::detail::VgaState& v = pc::detail::Vga();
    uint32_t state = 2463534242u;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < pc::kPlaneBytes; ++i)
            v.planes[p][i] = static_cast<uint8_t>(NextRandom(state));
}

void TextFrame() {
    SetUp();
    pc::TextMode();
    pc::TextBlink(false);
    uint32_t state = 88675123u;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            uint32_t r = NextRandom(state);
            pc::SetTextCell(row, col, static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8),
                            static_cast<uint8_t>(r >> 16 & 3));
        }
    }
    pc::SetTextCursor(12, 40, true);
}

std::vector<uint32_t> pixels(static_cast<size_t>(pc::kScreenWidth) * pc::kScreenHeight);

void BM_RenderGraphics(benchmark::State& state) {
    GraphicsFrame();
    for (auto _ : state) {
        int width = 0, height = 0;
        pc::detail::RenderRgb(pixels.data(), width, height, true);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderGraphics)->Unit(benchmark::kMicrosecond);

void BM_RenderText(benchmark::State& state) {
    TextFrame();
    for (auto _ : state) {
        int width = 0, height = 0;
        pc::detail::RenderRgb(pixels.data(), width, height, true);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderText)->Unit(benchmark::kMicrosecond);

// The floor: the bytes of a whole graphics frame cleared by memset.
void BM_ClearFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size() * sizeof(pixels[0]));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
