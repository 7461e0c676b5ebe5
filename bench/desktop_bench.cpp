// The desktop's links: drawing 8 and 200 of them (an icon file read and two
// settings read for every link), and the start of the desktop on a re-entry
// (LoadLinks of the eight default links, then DrawLinks). Each comes with and
// without DATA\CONFIG\DESKTOP.CFG: a fresh install has none, and then every
// setting read ends at the missing file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_install.h"
#include "desktop.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

// The shipped fonts, icons and themes, found beside this file's folder.
fs::path SourceData() {
    return fs::path(__FILE__).parent_path().parent_path() / "data" / "DATA";
}

std::string g_config;  // host path of DATA\CONFIG

void SetUpInstall() {
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path dir = bench::StartInstall("desktop_bench", {"DATA", "DATA/TEMP", "DATA/CONFIG"});
    const fs::path data = dir / "NELVO" / "DATA";
    for (const char* sub : {"FONTS", "IMAGES", "THEMES"}) {
        fs::copy(SourceData() / sub, data / sub, fs::copy_options::recursive);
    }
    g_config = (data / "CONFIG").string();
    LoadFonts();
    LoadTheme();
    pc::GraphicsMode();
    // The first load writes the default links and says so: Enter answers.
    pc::StuffKey("\r");
    LoadLinks();
    while (!pc::Inkey().empty()) {
    }
}

// DESKTOP.CFG as the configuration program leaves it, or none at all.
void DesktopSettings(bool present) {
    const fs::path file = fs::path(g_config) / "DESKTOP.CFG";
    if (!present) {
        fs::remove(file);
        return;
    }
    std::ofstream(file, std::ios::trunc) << "$ShowLinkDescriptions,\"1\"\r\n"
                                            "$ShowLinkTargetFiles,\"1\"\r\n"
                                            "$LinkMenuOnLeftClick,\"1\"\r\n"
                                            "$ConfirmLinkDelete,\"1\"\r\n";
}

// n links: the defaults over and over, on a grid of the desktop.
void MakeLinks(int n) {
    LoadLinks();
    const std::vector<LinkType> defaults = Desktop().Links;
    Desktop().Links.clear();
    for (int i = 0; i < n; ++i) {
        LinkType link = defaults[static_cast<size_t>(i) % defaults.size()];
        link.X = static_cast<int16_t>(15 + (i % 12) * 52);
        link.Y = static_cast<int16_t>(45 + (i / 12) % 10 * 43);
        Desktop().Links.push_back(link);
    }
}

void BM_DrawLinks(benchmark::State& state) {
    SetUpInstall();
    DesktopSettings(state.range(1) != 0);
    MakeLinks(static_cast<int>(state.range(0)));
    for (auto _ : state) DrawLinks();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawLinks)
    ->ArgNames({"links", "cfg"})
    ->ArgsProduct({{8, 200}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_DesktopReentry(benchmark::State& state) {
    SetUpInstall();
    DesktopSettings(state.range(0) != 0);
    for (auto _ : state) {
        LoadLinks();
        DrawLinks();
    }
}
BENCHMARK(BM_DesktopReentry)->ArgName("cfg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadLinks(benchmark::State& state) {
    SetUpInstall();
    for (auto _ : state) LoadLinks();
}
BENCHMARK(BM_LoadLinks)->Unit(benchmark::kMicrosecond);

}  // namespace
