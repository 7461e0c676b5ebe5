// A re-entry: the shell started again inside a boot cycle, as after a program
// has run, timed from its spawn to the restored desktop picture on the screen
// ("program-picture" in NELVO_TRACE) and to a usable desktop, links drawn and
// the menu bar up, waiting for the user ("program-waits"). Each run of the
// shell alternates with a run of a static C program that does nothing, the
// baseline, and with the shell's shortest run, /VER (start, a line of text,
// end), in the same loop; the figures are medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs argv in dir with the environment's NELVO variables replaced by env;
// returns the time of the spawn.
pid_t Spawn(std::vector<std::string> argv, const std::string& dir,
            const std::map<std::string, std::string>& env, double& spawned) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("NELVO", 0) != 0) entries.push_back(entry);
    }
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    spawned = Now();
    posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    fs::current_path(before);
    return pid;
}

// The times of the trace's events, by name.
std::map<std::string, double> ReadTrace(const fs::path& file) {
    std::map<std::string, double> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double t = 0;
        std::string name;
        fields >> t >> name;
        events.emplace(name, t);
    }
    return events;
}

struct Install {
    fs::path drive, nelvo, trace;
    std::map<std::string, std::string> env;
    std::string planes[4];
};

// An install as a boot cycle leaves it when the shell has run a program: the
// run-state file and the saved desktop picture are there.
void Prepare(const Install& install) {
    const fs::path temp = install.nelvo / "DATA" / "TEMP";
    std::ofstream(temp / "RUNSTAT.TMP", std::ios::binary) << "1\r\n";
    const char* names[] = {"DESKTOP.BLU", "DESKTOP.GRN", "DESKTOP.RED", "DESKTOP.INT"};
    for (int i = 0; i < 4; ++i)
        std::ofstream(temp / names[i], std::ios::binary) << install.planes[i];
    fs::remove(install.trace);
}

Install MakeInstall() {
    Install install;
    char tmpl[] = "/tmp/nelvo-reentry-bench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    install.drive = dir / "c";
    install.nelvo = install.drive / "NELVO";
    install.trace = dir / "trace.txt";
    double ignored = 0;
    pid_t setup =
        Spawn({NELVO_STARTUP_EXE, "setup", install.drive.string()}, dir.string(), {}, ignored);
    waitpid(setup, nullptr, 0);
    const fs::path config = install.nelvo / "DATA" / "CONFIG";
    std::ofstream(config / "NELVO.CFG", std::ios::binary)
        << "$ThemeFile,\"DEFAULT\"\r\n$TipOfTheDay,\"0\"\r\n$Animations,\"0\"\r\n";
    std::ofstream(config / "DESKTOP.CFG", std::ios::binary)
        << "$ShowLinkDescriptions,\"1\"\r\n$ShowLinkTargetFiles,\"0\"\r\n";
    // No input script, as for the user: a headless run with nobody at it
    // ends by itself once it waits for input.
    install.env = {{"NELVO_DRIVE_C", install.drive.string()},
                   {"NELVO110", "C:\\NELVO"},
                   {"NELVO_VIDEO", "headless"},
                   {"NELVO_TRACE", install.trace.string()}};
    // A desktop picture with something in every plane.
    std::mt19937 random(1);
    for (std::string& plane : install.planes) {
        plane = std::string("\xFD\x00\xA0\x00\x00\x80\x96", 7);
        for (int i = 0; i < 38400; ++i) plane += static_cast<char>(random());
    }
    Prepare(install);
    return install;
}

void BM_Reentry(benchmark::State& state) {
    Install install = MakeInstall();
    std::vector<double> picture, usable, noop, version, boot;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            double spawned = 0;
            pid_t pid = Spawn({NELVO_NOOP_EXE}, install.nelvo.string(), {}, spawned);
            waitpid(pid, nullptr, 0);
            noop.push_back(Now() - spawned);

            pid = Spawn({(install.nelvo / "NELVO110.EXE").string(), "/VER"}, install.nelvo.string(),
                        install.env, spawned);
            waitpid(pid, nullptr, 0);
            version.push_back(Now() - spawned);

            // A boot, to its first desktop frame; its banner's wait passes on
            // the virtual clock.
            fs::remove(install.trace);
            pid = Spawn({(install.nelvo / "NELVO110.EXE").string(), "/BOOT"},
                        install.nelvo.string(), install.env, spawned);
            waitpid(pid, nullptr, 0);
            boot.push_back(ReadTrace(install.trace)["program-picture"] - spawned);

            Prepare(install);
            pid = Spawn({(install.nelvo / "NELVO110.EXE").string()}, install.nelvo.string(),
                        install.env, spawned);
            waitpid(pid, nullptr, 0);
            std::map<std::string, double> events = ReadTrace(install.trace);
            if (!events.count("program-picture") || !events.count("program-waits")) {
                state.SkipWithError("the shell did not show its desktop");
                return;
            }
            picture.push_back(events["program-picture"] - spawned);
            usable.push_back(events["program-waits"] - spawned);
        }
    }
    const double base = Median(noop);
    state.counters["noop_ms"] = base * 1e3;
    state.counters["ver_ms"] = Median(version) * 1e3;
    state.counters["boot_ms"] = Median(boot) * 1e3;
    state.counters["boot_ratio"] = Median(boot) / base;
    state.counters["picture_ms"] = Median(picture) * 1e3;
    state.counters["usable_ms"] = Median(usable) * 1e3;
    state.counters["picture_ratio"] = Median(picture) / base;
    state.counters["usable_ratio"] = Median(usable) / base;
    fs::remove_all(install.drive.parent_path());
}
BENCHMARK(BM_Reentry)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
