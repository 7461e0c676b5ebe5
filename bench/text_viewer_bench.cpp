// The text viewer: loading the largest text it holds (32,765 lines, 2 MB),
// and moving the page by one line, which shifts 26 rows of pixels through a
// one-row buffer and draws the row that comes in.
//
// The install is a scratch folder with the shipped fonts, found beside this
// file in the source tree. The line moves are typed by a script, so the
// figure per line includes the few passes of the viewer's loop that take
// each key.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform.h"
#include "textview.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFileLines = 32765;
constexpr int kLineMoves = 1000;  // Down keys typed in the scrolling run

bool g_ready = false;

void Write(const std::string& path, const std::string& content) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
}

// Lines of 62 characters and a line end: 2.1 MB in all.
std::string BigText() {
    std::string text;
    text.reserve(static_cast<size_t>(kFileLines) * 64);
    for (int i = 1; i <= kFileLines; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "%05d ", i);
        text += head;
        for (int c = 0; c < 56; ++c) text += static_cast<char>('a' + (i + c) % 26);
        text += "\r\n";
    }
    return text;
}

// The install, the file to show, and the platform, started once with the
// script of the scrolling run.
bool SetUp() {
    static bool tried = false;
    if (tried) return g_ready;
    tried = true;
    const fs::path fonts = fs::path(__FILE__).parent_path().parent_path() / "data/DATA/FONTS";
    if (!fs::exists(fonts / "SYSTEM.FNT")) return false;
    char tmpl[] = "/tmp/nelvo-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    for (const char* sub : {"/NELVO", "/NELVO/DATA", "/NELVO/DATA/TEMP", "/NELVO/DATA/THEMES"}) {
        mkdir((dir + sub).c_str(), 0755);
    }
    std::error_code ec;
    fs::copy(fonts, dir + "/NELVO/DATA/FONTS", fs::copy_options::recursive, ec);
    Write(dir + "/BIG.TXT", BigText());
    std::string script = "wait 1\n";
    for (int i = 0; i < kLineMoves; ++i) script += "key Down\n";
    script += "key Esc\n";
    Write(dir + "/scroll.scr", script);

    setenv("NELVO_DRIVE_C", dir.c_str(), 1);
    setenv("NELVO110", "C:\\NELVO", 1);
    setenv("NELVO_VIDEO", "headless", 1);
    setenv("NELVO_SCRIPT", (dir + "/scroll.scr").c_str(), 1);
    unsetenv("NELVO_TEXTLOG");
    char name[] = "text_viewer_bench";
    char* argv[] = {name, nullptr};
    pc::Start(1, argv);
    g_ready = LoadFonts() == kTrue;
    LoadTheme();
    pc::GraphicsMode();
    SaveScreen("DESKTOP");
    return g_ready;
}

void BM_LoadTextFile32765Lines(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("the shipped fonts were not found");
        return;
    }
    TextViewerState viewer;
    for (auto _ : state) {
        if (LoadTextFile(viewer, "C:\\BIG.TXT") != kTrue) {
            state.SkipWithError("the file did not load");
            return;
        }
        benchmark::DoNotOptimize(viewer.TextLines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileLines) * 64);
}
BENCHMARK(BM_LoadTextFile32765Lines)->Unit(benchmark::kMillisecond);

// A whole page, for comparison: Page up, Page down, Home and End draw it.
void BM_DrawTextPage(benchmark::State& state) {
    TextViewerState viewer;
    if (!SetUp() || LoadTextFile(viewer, "C:\\BIG.TXT") != kTrue) {
        state.SkipWithError("the fonts or the file were not found");
        return;
    }
    int first = 1;
    for (auto _ : state) {
        DrawTextPage(viewer, first);
        first = first % 30000 + 27;
    }
}
BENCHMARK(BM_DrawTextPage)->Unit(benchmark::kMicrosecond);

// One run of the viewer through the script: the file is loaded and drawn,
// then moved down line by line; "per_line" is the time of the run divided by
// the number of lines.
void BM_ScrollDownOneLine(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("the shipped fonts were not found");
        return;
    }
    for (auto _ : state) {
        TextViewerState viewer;
        TextViewer(viewer, "C:\\BIG.TXT");
    }
    state.counters["per_line"] =
        benchmark::Counter(kLineMoves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The script is typed once, so the run is too.
BENCHMARK(BM_ScrollDownOneLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
