// The settings reader on a typical NELVO.CFG, and the theme loading of every
// start: thirteen reads of one theme file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench_install.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

// A throw-away install with a NELVO.CFG as the configuration program leaves
// it and the default theme.
const std::string& Install() {
    // The initializer of a static runs on the first call only: the install is started and its
    // files are written once per process, and later calls just return the same folder.
    static std::string root = [] {
        const std::string dir =
            bench::StartInstall("settings_bench", {"DATA", "DATA/CONFIG", "DATA/THEMES"});
        auto put = [&](const char* name, const char* text) {
            if (FILE* f = std::fopen((dir + "/NELVO/DATA/" + name).c_str(), "wb")) {
                std::fputs(text, f);
                std::fclose(f);
            }
        };
        // GreyOutOnMsgBox has to stay the last of the seven keys, as BM_ReadSettingLastKey asks
        // for it as the one at the end of the file.
        put("CONFIG/NELVO.CFG",
            "$ThemeFile,\"Default\"\r\n$AssignFileTypes,\"1\"\r\n$Animations,\"1\"\r\n"
            "$ConfirmExit,\"1\"\r\n$TipOfTheDay,\"1\"\r\n$TipLastShown,\"22/12\"\r\n"
            "$GreyOutOnMsgBox,\"0\"\r\n");
        // Thirteen colours follow the name and the author, ClrSelectText last.
        put("THEMES/DEFAULT.THM",
            "$ThemeName,\"Nelvo Default\"\r\n$ThemeAuthor,\"The Nelvo developers\"\r\n"
            "$ClrDesktop,\"3\"\r\n$ClrDesktopText,\"0\"\r\n$ClrWindow,\"7\"\r\n"
            "$ClrButton,\"7\"\r\n$ClrTextbox,\"15\"\r\n$ClrTextboxText,\"0\"\r\n"
            "$ClrWindowText,\"0\"\r\n$ClrTitlebar,\"0\"\r\n$ClrTitlebarText,\"15\"\r\n"
            "$Clr3DLight,\"7\"\r\n$Clr3DShadow,\"8\"\r\n$ClrSelect,\"1\"\r\n"
            "$ClrSelectText,\"15\"\r\n");
        return dir;
    }();
    return root;
}

void BM_ReadSettingLastKey(benchmark::State& state) {
    Install();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadSetting("DATA\\CONFIG\\NELVO.CFG", "GreyOutOnMsgBox", "0"));
    }
}
BENCHMARK(BM_ReadSettingLastKey);

void BM_ReadSettingMissingKey(benchmark::State& state) {
    Install();
    for (auto _ : state) {
        // None of the keys that Install writes has this name, so no line of the file can match.
        benchmark::DoNotOptimize(ReadSetting("DATA\\CONFIG\\NELVO.CFG", "NoSuchKey", "d"));
    }
}
BENCHMARK(BM_ReadSettingMissingKey);

void BM_LoadTheme(benchmark::State& state) {
    Install();
    for (auto _ : state) {
        LoadTheme();
        benchmark::DoNotOptimize(Theme.ClrSelectText);
    }
}
BENCHMARK(BM_LoadTheme);

void BM_WriteSetting(benchmark::State& state) {
    Install();
    int i = 0;
    for (auto _ : state) {
        // The day runs through 1 to 28 and differs from that of the pass before: i = 1 gives
        // "2/12", i = 27 gives "28/12", i = 28 gives "1/12". The text is thus four or five
        // characters long, and the setting's length changes as the loop goes.
        WriteSetting("DATA\\CONFIG\\NELVO.CFG", "TipLastShown",
                     std::to_string(++i % 28 + 1) + "/12");
    }
}
// Registered last, so that in the default order the reads above are timed on the file as Install
// wrote it.
BENCHMARK(BM_WriteSetting);

}  // namespace
