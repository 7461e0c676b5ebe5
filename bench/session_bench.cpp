// A boot cycle as the user lives it, timed through NELVO_TRACE: the launch
// round trip (from the shell's exit code 2, through a RUN.BAT that runs a
// static program that notes its start, to the desktop shown again), and the
// same from the click (the last change of the buttons the shell read: it
// starts a link at the press) to the
// program's start and from there to the desktop shown, against a plain fork
// and exec of `sh -c true` measured in the same run, before and after; the
// peak memory of every run of the shell and of nelvo; and a program that
// writes 10 MB to the console. Headless always, and in a window under Xvfb
// when it is there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"

namespace {

namespace fs = std::filesystem;

using bench::Median;
using bench::Now;
using bench::Spawn;

// One fork and exec of `sh -c true` and the wait for it, in seconds.
double ShTrue() {
    double start = Now();
    pid_t pid = Spawn({"/bin/sh", "-c", "true"}, {});
    waitpid(pid, nullptr, 0);
    return Now() - start;
}

std::vector<double> ShTrueRuns(int n) {
    std::vector<double> runs;
    for (int i = 0; i < n; ++i) runs.push_back(ShTrue());
    return runs;
}

// The same for a static C program that does nothing.
std::vector<double> NoopRuns(int n) {
    std::vector<double> runs;
    for (int i = 0; i < n; ++i) {
        double start = Now();
        pid_t pid = Spawn({NELVO_NOOP_EXE}, {});
        waitpid(pid, nullptr, 0);
        runs.push_back(Now() - start);
    }
    return runs;
}

using bench::Link;

struct Event {
    double time;
    std::string name, detail;
};

struct Session {
    std::vector<double> roundTrips;      // seconds, shell exit 2 to desktop shown
    std::vector<double> clickToStart;    // seconds, the button's release to the program's start
    std::vector<double> startToDesktop;  // seconds, the program's start to the desktop shown
    std::vector<double> batches;         // seconds, RUN.BAT start to end
    std::vector<double>
        restarts;          // seconds, shell started (or let go, when it waited) to desktop shown
    long shellPeakKb = 0;  // the largest of every run of the shell, when sampled
    long nelvoPeakKb = 0;
    bool ok = false;
};

// The largest VmHWM of any running NELVO110.EXE, sampled every few
// milliseconds from /proc until running is false.
long SampleShellPeak(const std::atomic<bool>& running) {
    long peak = 0;
    while (running) {
        for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
            std::string pid = e.path().filename();
            if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
            std::ifstream comm(e.path() / "comm");
            std::string name;
            if (!std::getline(comm, name) || name != "NELVO110.EXE") continue;
            std::ifstream status(e.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("VmHWM:", 0) == 0)
                    peak = std::max(peak, std::atol(line.c_str() + 6));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return peak;
}

// The link's command that runs the static program noting its start.
constexpr const char* kStamp = "stamp";

// A session on a fresh install whose desktop has one link (a left click
// starts it), clicked `launches` times; the link runs `command` (kStamp: the
// stamp program, copied beside the session). The script leaves `settle`
// seconds after the last launch before it leaves the shell.
Session RunSession(const std::string& command, int launches, std::map<std::string, std::string> env,
                   double settle = 0.3, bool sampleMemory = false) {
    Session s;
    char tmpl[] = "/tmp/nelvo-session-bench-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path root = dir / "c";
    pid_t setup = Spawn({NELVO_STARTUP_EXE, "setup", root.string()}, {});
    waitpid(setup, nullptr, 0);
    fs::path config = root / "NELVO" / "DATA" / "CONFIG";
    std::string run = command;
    if (command == kStamp) {
        run = (dir / "stamp").string();
        fs::copy_file(NELVO_STAMP_EXE, run);
    }
    std::ofstream(config / "DESKLINK.DAT", std::ios::binary)
        << std::string("\x01\x00", 2) << Link("Run", run, 100, 100);
    std::ofstream(config / "DESKTOP.CFG", std::ios::binary) << "$LinkMenuOnLeftClick,\"0\"\r\n";
    std::ofstream(config / "NELVO.CFG", std::ios::binary)
        << "$ThemeFile,\"DEFAULT\"\r\n$TipOfTheDay,\"0\"\r\n$ConfirmExit,\"0\"\r\n"
           "$Animations,\"0\"\r\n";
    std::string script = "wait 2.5\n";
    // Each run of the shell settles before the click; a wait after it would
    // be over in the console already.
    for (int i = 0; i < launches; ++i) script += "wait 0.3\nclick 116 116\n";
    script += "wait " + std::to_string(settle) + "\nkey e\nwait 2\n";
    std::ofstream(dir / "session.scr") << script;
    env["NELVO_SCRIPT"] = (dir / "session.scr").string();
    env["NELVO_TRACE"] = (dir / "trace.txt").string();
    env["HOME"] = dir.string();
    std::atomic<bool> running{true};
    long sampled = 0;
    std::thread sampler;
    if (sampleMemory) sampler = std::thread([&] { sampled = SampleShellPeak(running); });
    pid_t pid =
        Spawn({NELVO_STARTUP_EXE, "run", "--root", root.string(), "--home", dir.string()}, env);
    int status = 0;
    waitpid(pid, &status, 0);
    running = false;
    if (sampler.joinable()) sampler.join();
    s.shellPeakKb = sampled;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 1;

    std::vector<Event> events;
    std::ifstream trace(dir / "trace.txt");
    for (std::string line; std::getline(trace, line);) {
        std::istringstream in(line);
        Event e;
        in >> e.time >> e.name;
        std::getline(in, e.detail);
        events.push_back(e);
    }
    double exited = -1, batch = -1, started = -1, clicked = -1, programStarted = -1;
    for (const Event& e : events) {
        std::istringstream detail(e.detail);
        std::string word;
        if (e.name == "button-down" || e.name == "button-up") {
            // The last change of the buttons the shell read before it left
            // (it starts a link at the press).
            clicked = e.time;
        } else if (e.name == "program-start") {
            if (clicked >= 0) s.clickToStart.push_back(e.time - clicked);
            clicked = -1;
            programStarted = e.time;
        } else if (e.name == "shell-end") {
            int code = 0;
            detail >> code;
            exited = code == 2 ? e.time : -1;
        } else if (e.name == "batch-start") {
            batch = e.time;
        } else if (e.name == "batch-end") {
            long kb = 0;
            detail >> word >> kb;
            s.nelvoPeakKb = std::max(s.nelvoPeakKb, kb);
            if (batch >= 0) s.batches.push_back(e.time - batch);
        } else if (e.name == "shell-start") {
            started = e.detail.empty() ? e.time : -1;  // not the boot
        } else if (e.name == "desktop-shown" && exited >= 0) {
            s.roundTrips.push_back(e.time - exited);
            if (programStarted >= 0) s.startToDesktop.push_back(e.time - programStarted);
            programStarted = -1;
            if (started >= 0) s.restarts.push_back(e.time - started);
            exited = -1;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return s;
}

// Xvfb on a display of its own, for the window's figures.
class XServer {
   public:
    XServer() {
        display_ = ":" + std::to_string(500 + getpid() % 300);
        pid_ = Spawn({"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    ~XServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

   private:
    std::string display_;
    pid_t pid_ = -1;
};

bool HaveXvfb() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

void Report(benchmark::State& state, const Session& s, const std::vector<double>& baseline,
            const std::vector<double>& noop) {
    double trip = Median(s.roundTrips);
    double sh = Median(baseline);
    double none = Median(noop);
    state.SetIterationTime(trip);
    state.counters["launches"] = static_cast<double>(s.roundTrips.size());
    state.counters["round_trip_ms"] = trip * 1e3;
    state.counters["batch_ms"] = Median(s.batches) * 1e3;
    state.counters["restart_ms"] = Median(s.restarts) * 1e3;
    state.counters["noop_ms"] = none * 1e3;
    state.counters["restart_ratio"] = none > 0 ? Median(s.restarts) / none : 0;
    state.counters["sh_true_ms"] = sh * 1e3;
    state.counters["ratio"] = sh > 0 ? trip / sh : 0;
    if (!s.clickToStart.empty()) {
        const double click = Median(s.clickToStart), back = Median(s.startToDesktop);
        state.counters["click_to_start_ms"] = click * 1e3;
        state.counters["click_ratio"] = sh > 0 ? click / sh : 0;
        state.counters["start_to_desktop_ms"] = back * 1e3;
        state.counters["start_to_desktop_ratio"] = sh > 0 ? back / sh : 0;
    }
    state.counters["nelvo_peak_MB"] = s.nelvoPeakKb / 1024.0;
    if (!s.ok || s.roundTrips.empty()) state.SkipWithError("the session did not run through");
}

// The memory of every run of the shell in a session, sampled from /proc (in
// a session of its own, as the sampling costs time).
void BM_ShellMemory(benchmark::State& state) {
    for (auto _ : state) {
        Session s = RunSession("true", 10, {{"NELVO_VIDEO", "headless"}}, 0.3, true);
        state.counters["shell_peak_MB"] = s.shellPeakKb / 1024.0;
        state.counters["nelvo_peak_MB"] = s.nelvoPeakKb / 1024.0;
        if (!s.ok) state.SkipWithError("the session did not run through");
    }
}
BENCHMARK(BM_ShellMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LaunchRoundTrip_Headless(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> baseline = ShTrueRuns(200), noop = NoopRuns(200);
        Session s = RunSession(kStamp, 40, {{"NELVO_VIDEO", "headless"}});
        std::vector<double> after = ShTrueRuns(200), noopAfter = NoopRuns(200);
        baseline.insert(baseline.end(), after.begin(), after.end());
        noop.insert(noop.end(), noopAfter.begin(), noopAfter.end());
        Report(state, s, baseline, noop);
    }
}
BENCHMARK(BM_LaunchRoundTrip_Headless)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LaunchRoundTrip_Window(benchmark::State& state) {
    if (!HaveXvfb()) {
        state.SkipWithError("Xvfb is not installed");
        for (auto _ : state) {
        }
        return;
    }
    XServer x;
    for (auto _ : state) {
        std::vector<double> baseline = ShTrueRuns(200), noop = NoopRuns(200);
        Session s = RunSession(kStamp, 40,
                               {{"DISPLAY", x.display()}, {"MESA_SHADER_CACHE_DISABLE", "true"}});
        std::vector<double> after = ShTrueRuns(200), noopAfter = NoopRuns(200);
        baseline.insert(baseline.end(), after.begin(), after.end());
        noop.insert(noop.end(), noopAfter.begin(), noopAfter.end());
        Report(state, s, baseline, noop);
    }
}
BENCHMARK(BM_LaunchRoundTrip_Window)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 10 MB of output through the console: how long RUN.BAT takes, against the
// same command writing to /dev/null, and nelvo's memory after it.
void BM_ConsoleTenMegabytes(benchmark::State& state) {
    // The link's command has room for 50 characters: the pipe goes into a
    // script of its own.
    const std::string flood = "/tmp/nelvo-flood-" + std::to_string(getpid()) + ".sh";
    std::ofstream(flood) << "#!/bin/sh\nhead -c 10000000 /dev/zero | tr '\\0' x | fold -w 79\n";
    fs::permissions(flood, fs::perms::owner_all, fs::perm_options::add);
    for (auto _ : state) {
        double start = Now();
        pid_t pid = Spawn({flood}, {});
        waitpid(pid, nullptr, 0);
        double alone = Now() - start;
        Session s = RunSession(flood, 1, {{"NELVO_VIDEO", "headless"}}, 5);
        double batch = s.batches.empty() ? 0 : s.batches.front();
        state.SetIterationTime(batch);
        state.counters["to_dev_null_ms"] = alone * 1e3;
        state.counters["nelvo_peak_MB"] = s.nelvoPeakKb / 1024.0;
        if (!s.ok || s.batches.empty()) state.SkipWithError("the session did not run through");
    }
    fs::remove(flood);
}
BENCHMARK(BM_ConsoleTenMegabytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same 10 MB in a window under Xvfb, against xterm (80 x 25, Debian's)
// showing it in the same run; and nelvo's memory at its largest with the
// flood and without it.
void BM_ConsoleTenMegabytesAgainstXterm(benchmark::State& state) {
    if (!HaveXvfb() || std::system("command -v xterm >/dev/null 2>&1") != 0) {
        state.SkipWithError("Xvfb or xterm is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const std::string flood = "/tmp/nelvo-flood-" + std::to_string(getpid()) + ".sh";
    std::ofstream(flood) << "#!/bin/sh\nhead -c 10000000 /dev/zero | tr '\\0' x | fold -w 79\n";
    fs::permissions(flood, fs::perms::owner_all, fs::perm_options::add);
    XServer x;
    const std::map<std::string, std::string> window = {{"DISPLAY", x.display()},
                                                       {"MESA_SHADER_CACHE_DISABLE", "true"}};
    for (auto _ : state) {
        std::vector<double> xterm, nelvo;
        long quietKb = 0, floodKb = 0;
        for (int round = 0; round < 3; ++round) {
            double start = Now();
            pid_t pid = Spawn({"xterm", "-geometry", "80x25", "-e", flood}, window);
            waitpid(pid, nullptr, 0);
            xterm.push_back(Now() - start);
            Session s = RunSession(flood, 1, window, 5);
            if (!s.ok || s.batches.empty()) state.SkipWithError("the session did not run through");
            if (!s.batches.empty()) nelvo.push_back(s.batches.front());
            floodKb = std::max(floodKb, s.nelvoPeakKb);
            Session quiet = RunSession("true", 1, window);
            quietKb = std::max(quietKb, quiet.nelvoPeakKb);
        }
        const double ours = Median(nelvo), theirs = Median(xterm);
        state.SetIterationTime(ours);
        state.counters["xterm_ms"] = theirs * 1e3;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["nelvo_peak_MB"] = floodKb / 1024.0;
        state.counters["nelvo_peak_quiet_MB"] = quietKb / 1024.0;
    }
    fs::remove(flood);
}
BENCHMARK(BM_ConsoleTenMegabytesAgainstXterm)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
