// Whole sessions of `nelvo run` killed at random moments. One install goes
// through one headless session after another, each driven by the same input
// script: the boot, the tip of the day, a link moved away, a host command
// from the Execute box on the console (while the next run of the shell,
// started ahead, waits for its turn), the desktop again, the link moved
// back, Exit. Most sessions get a SIGKILL for nelvo alone at a random moment
// of one of four stretches in turn: the first run of the shell, the program
// on the console, the batch's PAUSE, the second run. Each stretch is as long
// as a whole session measured first spent in it, and is counted from where
// the session's NELVO_TRACE says it began. After every fourth kill a session
// runs to its end. After each session the test looks at what it left:
// - no process of it runs a few seconds on: the shell, the run waiting for
//   its turn, the program on the console (found by a mark in the session's
//   environment, and by their program files in the install);
// - the install is whole: every file setup made is as setup made it, the
//   settings file and the links hold what the shell writes at one of the
//   script's steps, never an earlier one than the last look found, RUN.BAT
//   what RunProgram writes, and no other file is new;
// - the install's lock is free (in $XDG_RUNTIME_DIR/nelvo for one session,
//   in ~/.cache/nelvo for the next), and no session is refused for it;
// - the session's TMPDIR is empty, and no window place was kept (a
//   headless session has no window);
// - the script's command ran at most once in a session, and exactly once in
//   a session that ran to its end.
//
// NELVO_SESSION_KILLS sets the number of kills (16 by default),
// NELVO_KILL_SEED the seed of the moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "nelvolib.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Every process of a session has this in its environment, with the test's
// folder as its value.
constexpr const char* kMark = "SESSION_KILL_MARK";

// The link the script moves: the DOS prompt's, where setup puts it, and
// where four steps left and two down (15 pixels each) take it.
constexpr int kLinkX = 480, kLinkY = 45;
constexpr int kMovedX = 420, kMovedY = 75;

// How long the program on the console runs, in seconds, before the batch's
// PAUSE.
constexpr double kProgramSeconds = 0.6;

// How long the processes of a killed session may take to end.
constexpr auto kEndLimit = std::chrono::seconds(10);

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long EnvNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// ---------------------------------------------------------------------------
// What a session does and what the shell writes on the way

// Each session has a day of its own, so that the tip of the day comes in
// every one and writes its day stamp.
std::chrono::year_month_day DayOf(long session) {
    using namespace std::chrono;
    return year_month_day{sys_days{year{2026} / January / 1} + days{session}};
}

std::string ClockOf(long session) {
    const auto day = DayOf(session);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u 09:30:00", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// NELVO.CFG after the tip of the day of a session: its day stamp alone.
std::string SettingsAfterTip(long session) {
    const auto day = DayOf(session);
    return "$TipLastShown,\" " + std::to_string(static_cast<unsigned>(day.day())) + " " +
           std::to_string(static_cast<unsigned>(day.month())) + "\"\r\n";
}

std::string Command(long session) {
    char sleep[32];
    std::snprintf(sleep, sizeof sleep, "sleep %.1f; echo ", kProgramSeconds);
    return sleep + std::to_string(session) + " >> ran.txt";
}

std::string Keys(const char* key, int times) {
    std::string steps;
    for (int i = 0; i < times; ++i) steps += std::string("key ") + key + "\n";
    return steps;
}

// A click on the icon whose top left corner is at x, y.
std::string ClickIcon(int x, int y) {
    return "click " + std::to_string(x + 16) + " " + std::to_string(y + 16) + "\nwait 1\n";
}

std::string Script(long session) {
    // The tip of the day.
    std::string steps = "wait 2\nkey Enter\nwait 1\n";
    // The DOS prompt's link: its menu, Move, four steps left and two down.
    steps += ClickIcon(kLinkX, kLinkY) + "key m\n" + Keys("Left", 4) + Keys("Down", 2) +
             "key Enter\nwait 1\n";
    // The command on the console, the key for its PAUSE, the desktop again.
    steps += test::ExecuteSteps(Command(session)) + "wait 1\nkey Enter\nwait 2\n";
    // The link back where it was, and Exit.
    steps += ClickIcon(kMovedX, kMovedY) + "key m\n" + Keys("Right", 4) + Keys("Up", 2) +
             "key Enter\nwait 1\n";
    return steps + "key e\nwait 1\nkey y\n";
}

// DESKLINK.DAT with the DOS prompt's link moved, as SaveLinks writes it:
// the count, then the records by X, then Y.
std::string MovedLinks(const std::string& original) {
    std::vector<LinkType> links;
    for (size_t at = 2; at + sizeof(LinkType) <= original.size(); at += sizeof(LinkType)) {
        LinkType link;
        std::memcpy(&link, original.data() + at, sizeof link);
        if (link.X == kLinkX && link.Y == kLinkY) {
            link.X = kMovedX;
            link.Y = kMovedY;
        }
        links.push_back(link);
    }
    std::stable_sort(links.begin(), links.end(), [](const LinkType& a, const LinkType& b) {
        const int16_t ax = a.X, bx = b.X, ay = a.Y, by = b.Y;
        return ax != bx ? ax < bx : ay < by;
    });
    std::string bytes = original.substr(0, 2);
    for (const LinkType& link : links) {
        bytes.append(reinterpret_cast<const char*>(&link), sizeof link);
    }
    return bytes;
}

// RUN.BAT of a session's command, as RunProgram writes it.
std::string BatchOf(long session) {
    std::vector<std::string> lines;
    EXPECT_TRUE(MakeRunBatch(Command(session), "", "", kTrue, "", lines));
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// ---------------------------------------------------------------------------
// The processes of a session

struct Process {
    int pid = 0;
    std::string comm;
    std::string cmdline;
};

std::string ReadProc(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The processes that carry the session's mark or run a program of its
// folder; a process that has ended (a zombie) shows neither.
std::vector<Process> SessionProcesses(const std::string& folder) {
    const std::string mark = std::string(kMark) + "=" + folder;
    const std::string prefix = folder + "/";
    std::vector<Process> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string env = ReadProc(e.path() / "environ");
        bool ours = false;
        for (size_t at = 0; at < env.size() && !ours;) {
            const size_t end = std::min(env.find('\0', at), env.size());
            ours = env.compare(at, end - at, mark) == 0;
            at = end + 1;
        }
        std::error_code linkEc;
        const std::string exe = fs::read_symlink(e.path() / "exe", linkEc).string();
        if (!linkEc && exe.rfind(prefix, 0) == 0) ours = true;
        if (!ours) continue;
        Process p;
        p.pid = std::stoi(name);
        p.comm = ReadProc(e.path() / "comm");
        if (!p.comm.empty() && p.comm.back() == '\n') p.comm.pop_back();
        p.cmdline = ReadProc(e.path() / "cmdline");
        std::replace(p.cmdline.begin(), p.cmdline.end(), '\0', ' ');
        found.push_back(p);
    }
    return found;
}

// A process and the processes it started, and theirs, as the kernel lists
// their children: quick enough to take just before a kill.
void AddTree(int pid, std::vector<Process>& tree) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    Process p;
    p.pid = pid;
    p.comm = ReadProc(proc / "comm");
    if (!p.comm.empty() && p.comm.back() == '\n') p.comm.pop_back();
    p.cmdline = ReadProc(proc / "cmdline");
    std::replace(p.cmdline.begin(), p.cmdline.end(), '\0', ' ');
    tree.push_back(p);
    std::error_code ec;
    for (const fs::directory_entry& task : fs::directory_iterator(proc / "task", ec)) {
        std::istringstream children(ReadProc(task.path() / "children"));
        for (int child = 0; children >> child;) AddTree(child, tree);
    }
}

std::string Describe(const std::vector<Process>& processes) {
    std::string text;
    for (const Process& p : processes) {
        text += "  " + std::to_string(p.pid) + " " + p.comm + ": " + p.cmdline + "\n";
    }
    return text;
}

// The test is the subreaper of the session's processes: those a killed
// nelvo leaves come to it, and are reaped here when they end.
void ReapOrphans() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// One `nelvo run`, its output into files of the folder.
class Session {
   public:
    Session(const std::string& folder, std::vector<std::string> env) : folder_(folder) {
        for (const char* name : {"/out.txt", "/err.txt", "/trace.txt"}) {
            test::WriteFile(folder + name, "");
        }
        std::vector<std::string> argv = {NELVO_STARTUP_EXE, "run",    "--root",
                                         folder + "/c",     "--home", folder + "/home"};
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = folder + "/out.txt", err = folder + "/err.txt";
        started_ = Now();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!freopen("/dev/null", "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
                !freopen(err.c_str(), "w", stderr) || chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            close_range(3, ~0U, 0);
            execve(argp[0], argp.data(), envp.data());
            std::fprintf(stderr, "cannot start %s: %s\n", argp[0], std::strerror(errno));
            _exit(127);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (pid_ > 0 && !reaped_) Kill();
    }

    double Started() const { return started_; }
    double Ended() const { return ended_; }

    std::vector<Process> Tree() const {
        std::vector<Process> tree;
        if (!reaped_) AddTree(pid_, tree);
        return tree;
    }

    // SIGKILL for nelvo alone; whatever else of the session there is must
    // end by itself.
    int Kill() {
        if (reaped_) return status_;
        kill(pid_, SIGKILL);
        return Wait(0);
    }

    // Whether nelvo has ended (it is reaped then).
    bool Over() {
        if (reaped_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ended_ = Now();
        reaped_ = true;
        status_ = status;
        return true;
    }

    // Waits for nelvo to end, up to seconds (0: as long as it takes); then
    // kills it.
    int Wait(int seconds) {
        const double deadline = Now() + seconds;
        int status = 0;
        for (;;) {
            const pid_t got = waitpid(pid_, &status, seconds > 0 ? WNOHANG : 0);
            if (got == pid_) break;
            if (got < 0 && errno != EINTR) break;
            if (got == 0 && Now() > deadline) {
                kill(pid_, SIGKILL);
                seconds = 0;
            }
            if (got == 0) usleep(100);
        }
        ended_ = Now();
        reaped_ = true;
        status_ = status;
        return status_;
    }

    std::string Errors() const { return test::ReadFile(folder_ + "/err.txt"); }

   private:
    std::string folder_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    double started_ = 0;
    double ended_ = 0;
};

std::string Status(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// ---------------------------------------------------------------------------
// The campaign

// The stretches of a session, in seconds from its start: the first run of
// the shell (with nelvo's own start), the program on the console, the
// batch's PAUSE, the second run (with nelvo's end).
constexpr int kStretches = 4;
constexpr const char* kStretchNames[kStretches] = {
    "the first run of the shell", "the program on the console", "the PAUSE", "the second run"};
struct Stretches {
    double from[kStretches] = {};
    double to[kStretches] = {};
};

// When a session's NELVO_TRACE says the batch began, and the shell began
// again after it (on the clock of Now()); -1 for what has not come yet.
void ReadTrace(const std::string& trace, double& batchStart, double& shellAgain) {
    batchStart = shellAgain = -1;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        double at = 0;
        std::string event;
        if (!(words >> at >> event)) continue;
        if (event == "batch-start" && batchStart < 0) batchStart = at;
        if (event == "shell-start" && batchStart >= 0 && shellAgain < 0) shellAgain = at;
    }
}

// Where each stretch begins: the session's start, the batch's, the batch's,
// the second run's.
constexpr int kAnchorOf[kStretches] = {0, 1, 1, 3};

// The stretches of a session from its NELVO_TRACE.
bool ReadStretches(const std::string& trace, double started, double ended, Stretches& s) {
    double batchStart = -1, shellAgain = -1;
    ReadTrace(trace, batchStart, shellAgain);
    batchStart -= started;
    shellAgain -= started;
    const double end = ended - started;
    const double pause = std::min(batchStart + kProgramSeconds, shellAgain);
    const double bounds[kStretches + 1] = {0, batchStart, pause, shellAgain, end};
    for (int i = 0; i < kStretches; ++i) {
        s.from[i] = bounds[i];
        s.to[i] = bounds[i + 1];
    }
    return batchStart > 0 && shellAgain > batchStart && end > shellAgain;
}

class SessionKillTest : public testing::Test {
   protected:
    void SetUp() override {
        // RunProgram's lines name the install directory.
        setenv("NELVO110", "C:\\NELVO", 1);
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        folder_ = fs::canonical(dir_.path()).string();
        test::MakeDirs(folder_ + "/home");
        test::MakeDirs(folder_ + "/tmp");
        ASSERT_EQ(mkdir((folder_ + "/run").c_str(), 0700), 0);
    }

    void TearDown() override {
        // Whatever a failure left running goes before the folder does.
        for (const Process& p : SessionProcesses(folder_)) kill(p.pid, SIGKILL);
        test::WaitFor(
            [&] {
                ReapOrphans();
                return SessionProcesses(folder_).empty();
            },
            kEndLimit);
    }

    std::string C() const { return folder_ + "/c/NELVO/"; }

    // The lock's folder of a session: its runtime folder for an even one,
    // the user's cache for an odd one.
    std::string LockFolder(long session) const {
        return session % 2 == 0 ? folder_ + "/run/nelvo" : folder_ + "/home/.cache/nelvo";
    }

    std::vector<std::string> Environment(long session) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name.rfind("NELVO", 0) == 0 || name.rfind("XDG_", 0) == 0 || name == "TMPDIR" ||
                name == "HOME" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
                name == "SHELL" || name == "ENV") {
                continue;
            }
            env.push_back(entry);
        }
        env.push_back(std::string(kMark) + "=" + folder_);
        env.push_back("NELVO_VIDEO=headless");
        env.push_back("NELVO_SCRIPT=" + folder_ + "/input.scr");
        env.push_back("NELVO_CLOCK=" + ClockOf(session));
        env.push_back("TMPDIR=" + folder_ + "/tmp");
        env.push_back("HOME=" + folder_ + "/home");
        env.push_back("SHELL=/bin/sh");
        if (session % 2 == 0) env.push_back("XDG_RUNTIME_DIR=" + folder_ + "/run");
        env.push_back("NELVO_TRACE=" + folder_ + "/trace.txt");
        return env;
    }

    // What setup made, file by file (relative to drive C:), but for the files
    // a session writes.
    void TakeSetup() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder_ + "/c", ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string rel = fs::relative(it->path(), folder_ + "/c").string();
            if (Written(rel)) continue;
            setup_[rel] = std::hash<std::string>()(test::ReadFile(it->path()));
        }
        links_ = test::ReadFile(C() + "DATA/CONFIG/DESKLINK.DAT");
        moved_ = MovedLinks(links_);
    }

    // The files a session may write or leave on drive C:.
    static bool Written(const std::string& rel) {
        static const std::set<std::string> names = {
            "NELVO/ran.txt", "NELVO/DATA/CONFIG/NELVO.CFG", "NELVO/DATA/CONFIG/NELVO.TMP",
            "NELVO/DATA/CONFIG/DESKLINK.DAT", "NELVO/DATA/CONFIG/DESKLINK.TMP"};
        return names.count(rel) || rel.rfind("NELVO/DATA/TEMP/", 0) == 0;
    }

    // Everything a session must leave as it should be, after session; the
    // faults found, "" when none.
    std::string Look(long session, bool toItsEnd) {
        std::ostringstream fault;

        // No process of it runs on.
        const bool ended = test::WaitFor(
            [&] {
                ReapOrphans();
                return SessionProcesses(folder_).empty();
            },
            kEndLimit);
        if (!ended) {
            fault << "still running " << std::chrono::seconds(kEndLimit).count()
                  << " s after nelvo's end:\n"
                  << Describe(SessionProcesses(folder_));
        }

        // Nothing in its TMPDIR, no window place.
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_ + "/tmp", ec)) {
            fault << "left in TMPDIR: " << e.path().filename().string() << "\n";
        }
        if (test::Exists(folder_ + "/home/.config/nelvo/window.cfg")) {
            fault << "a headless session kept a window place\n";
        }

        // The lock free.
        for (const fs::directory_entry& e : fs::directory_iterator(LockFolder(session), ec)) {
            const int fd = open(e.path().c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
                fault << "the lock " << e.path().string() << " is held\n";
            }
            if (fd >= 0) close(fd);
            ++filesChecked_;
        }

        // Setup's files as setup made them, and no file new but the
        // session's own.
        std::set<std::string> seen;
        for (auto it = fs::recursive_directory_iterator(folder_ + "/c", ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string rel = fs::relative(it->path(), folder_ + "/c").string();
            if (Written(rel)) continue;
            seen.insert(rel);
            const auto made = setup_.find(rel);
            if (made == setup_.end()) {
                fault << "a file setup did not make: " << rel << "\n";
            } else if (made->second != std::hash<std::string>()(test::ReadFile(it->path()))) {
                fault << "changed: " << rel << "\n";
            }
            ++filesChecked_;
        }
        for (const auto& [rel, hash] : setup_) {
            if (!seen.count(rel)) fault << "gone: " << rel << "\n";
        }

        // The settings: the day stamp of this session's tip or of an earlier
        // one, never of one before the last look's.
        const std::string cfg = C() + "DATA/CONFIG/NELVO.CFG";
        long tip = -1;
        if (test::Exists(cfg)) {
            const std::string text = test::ReadFile(cfg);
            for (long s = session; s >= 0 && tip < 0; --s) {
                if (text == SettingsAfterTip(s)) tip = s;
            }
            if (tip < 0) {
                fault << "NELVO.CFG is no version the shell writes: \"" << text << "\"\n";
            } else if (tip < lastTip_) {
                fault << "NELVO.CFG went back from session " << lastTip_ << "'s tip to session "
                      << tip << "'s\n";
            }
        } else if (lastTip_ >= 0) {
            fault << "NELVO.CFG is gone\n";
        }
        ++filesChecked_;
        tempsLeft_ += test::Exists(C() + "DATA/CONFIG/NELVO.TMP");

        // The links: as setup made them, or with the link moved.
        const std::string links = test::ReadFile(C() + "DATA/CONFIG/DESKLINK.DAT");
        if (links == moved_) {
            ++movedSeen_;
        } else if (links != links_) {
            fault << "DESKLINK.DAT is neither setup's nor the moved version (" << links.size()
                  << " bytes)\n";
        }
        ++filesChecked_;
        tempsLeft_ += test::Exists(C() + "DATA/CONFIG/DESKLINK.TMP");

        // RUN.BAT, when there is one, as RunProgram writes it.
        const std::string batch = C() + "DATA/TEMP/RUN.BAT";
        if (test::Exists(batch)) {
            const std::string text = test::ReadFile(batch);
            bool known = false;
            for (long s = session; s >= 0 && !known; --s) known = text == BatchOf(s);
            if (!known) fault << "RUN.BAT is no version RunProgram writes: \"" << text << "\"\n";
            ++filesChecked_;
        }

        // The command: each line of its file a session's number, each
        // session at most once and in order, this one once when it ran to
        // its end, and after the tip that comes before it.
        long times = 0, previous = -1;
        for (const std::string& line : test::Lines(test::ReadFile(C() + "ran.txt"))) {
            const long n = line.empty() ? -1 : std::strtol(line.c_str(), nullptr, 10);
            if (n <= previous || n > session || line != std::to_string(n)) {
                fault << "ran.txt: \"" << line << "\" after session " << previous
                      << "'s line: a command ran twice, or out of order\n";
            }
            previous = std::max(previous, n);
            times += n == session;
        }
        if (toItsEnd && times != 1) fault << "the session's command ran " << times << " times\n";
        if (times > 0 && tip != session) {
            fault << "the command ran but the tip before it is not in NELVO.CFG\n";
        }
        ++filesChecked_;
        commandRuns_ += times;

        if (toItsEnd) {
            if (links != links_) fault << "the link was not moved back\n";
            if (tip != session) fault << "NELVO.CFG does not hold this session's tip\n";
            if (test::Exists(C() + "DATA/TEMP/RUNSTAT.TMP")) fault << "RUNSTAT.TMP is left\n";
        }
        if (tip >= 0) lastTip_ = tip;
        return fault.str();
    }

    // Keeps the session's folder but the programs, for a look afterwards.
    std::string KeepEvidence() const {
        char tmpl[] = "/tmp/nelvo-session-kill-evidence-XXXXXX";
        const char* kept = mkdtemp(tmpl);
        if (!kept) return "(could not be kept)";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder_, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path rel = fs::relative(it->path(), folder_);
            const std::string ext = it->path().extension().string();
            if (it->is_directory()) {
                fs::create_directories(fs::path(kept) / rel, ec);
            } else if (ext != ".EXE") {
                fs::copy(it->path(), fs::path(kept) / rel, ec);
            }
        }
        return kept;
    }

    test::TempDir dir_;
    std::string folder_;
    std::map<std::string, size_t> setup_;
    std::string links_, moved_;
    long lastTip_ = -1;
    long filesChecked_ = 0, movedSeen_ = 0, tempsLeft_ = 0, commandRuns_ = 0;
};

TEST_F(SessionKillTest, AKilledSessionLeavesNothingRunningAndItsInstallWhole) {
    const long kills = EnvNumber("NELVO_SESSION_KILLS", 16);
    std::mt19937 random(static_cast<uint32_t>(EnvNumber("NELVO_KILL_SEED", 1)));

    test::RunResult setup = test::Run({NELVO_STARTUP_EXE, "setup", "--root", folder_ + "/c"},
                                      {{"HOME", folder_ + "/home"}});
    ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
    TakeSetup();
    ASSERT_NE(links_, moved_) << "the DOS prompt's link is not at " << kLinkX << "," << kLinkY;

    long session = 0;
    long sessionsToTheEnd = 0, endedBeforeTheKill = 0;
    long drawn[kStretches] = {};
    long withProgram = 0, withWaitingRun = 0;
    auto fail = [&](const std::string& fault, const std::string& what) {
        FAIL() << fault << what << "evidence kept in " << KeepEvidence();
    };

    // A session that runs to its end; the first one measures the stretches.
    Stretches stretches;
    auto toTheEnd = [&](bool measure) {
        test::WriteFile(folder_ + "/input.scr", Script(session));
        Session run(folder_, Environment(session));
        const int status = run.Wait(120);
        std::string fault;
        if (Status(status) != "exit code 1") fault = "ended with " + Status(status) + "\n";
        if (measure && !ReadStretches(test::ReadFile(folder_ + "/trace.txt"), run.Started(),
                                      run.Ended(), stretches)) {
            fault += "no console and second run in the trace:\n" +
                     test::ReadFile(folder_ + "/trace.txt");
        }
        fault += Look(session, true);
        ++sessionsToTheEnd;
        const std::string what =
            "session " + std::to_string(session) + ", run to its end\n" + run.Errors() + "\n";
        ++session;
        return std::make_pair(fault, what);
    };

    if (auto [fault, what] = toTheEnd(true); !fault.empty()) return fail(fault, what);

    const double start = Now();
    for (long k = 0; k < kills; ++k) {
        // The stretches in turn, and a moment in each, counted from where
        // the trace says the stretch's part of the session began (its
        // length as measured, not its place, since the console's real time
        // moves the second run by some milliseconds from one session to the
        // next).
        const int which = static_cast<int>(k % kStretches);
        const double from = stretches.from[which], to = stretches.to[which];
        const double anchorAt = stretches.from[kAnchorOf[which]];
        const double delay = from + (to - from) * static_cast<double>(random()) /
                                        static_cast<double>(std::mt19937::max());
        ++drawn[which];
        test::WriteFile(folder_ + "/input.scr", Script(session));
        Session run(folder_, Environment(session));
        double anchor = run.Started();
        while (which > 0 && !run.Over() && Now() < run.Started() + 60) {
            double batchStart = -1, shellAgain = -1;
            ReadTrace(test::ReadFile(folder_ + "/trace.txt"), batchStart, shellAgain);
            if (const double seen = kAnchorOf[which] == 1 ? batchStart : shellAgain; seen > 0) {
                anchor = seen;
                break;
            }
            usleep(200);
        }
        const double wake = anchor + delay - anchorAt;
        for (double left = wake - Now(); left > 0 && !run.Over(); left = wake - Now()) {
            timespec ts{0, static_cast<long>(std::min(left, 0.001) * 1e9)};
            nanosleep(&ts, nullptr);
        }
        // What ran at the moment, for the figures: on the console, the shell
        // has ended, so a run of it is the one waiting for its turn.
        const std::vector<Process> at = run.Tree();
        const bool shell = std::any_of(at.begin(), at.end(),
                                       [](const Process& p) { return p.comm == "NELVO110.EXE"; });
        const bool program = std::any_of(at.begin(), at.end(), [](const Process& p) {
            return p.comm == "sleep" || p.comm == "sh";
        });
        const int status = run.Kill();

        std::ostringstream what;
        what << "kill " << k + 1 << " of " << kills << ", session " << session << ", "
             << (Now() - run.Started()) * 1000 << " ms after its start, in " << kStretchNames[which]
             << " (" << from * 1000 << " to " << to * 1000 << " ms as measured); running then:\n"
             << Describe(at) << "nelvo's output:\n"
             << run.Errors() << "\n";
        const bool beforeTheKill = Status(status) == "exit code 1";
        std::string fault;
        if (Status(status) == "exit code 75") {
            fault = "refused: the install was in use\n";
        } else if (!beforeTheKill && Status(status) != "signal 9") {
            fault = "ended with " + Status(status) + " before the kill\n";
        }
        fault += Look(session, beforeTheKill);
        ++session;
        if (!fault.empty()) return fail(fault, what.str());
        if (beforeTheKill) {
            ++endedBeforeTheKill;
        } else {
            withProgram += program;
            withWaitingRun += program && shell;
        }

        if ((k + 1) % 4 == 0 || k + 1 == kills) {
            if (auto [f, w] = toTheEnd(false); !f.empty()) return fail(f, w);
        }
    }
    const double seconds = Now() - start;

    // Kills that all missed the console, or the link while it was away,
    // would prove little.
    EXPECT_GT(withWaitingRun, 0);
    EXPECT_GT(movedSeen_, 0);
    std::printf(
        "%ld kills, and %ld sessions that ran to their end (%ld of them before the kill meant "
        "for them), in %.1f s.\n",
        kills - endedBeforeTheKill, sessionsToTheEnd + endedBeforeTheKill, endedBeforeTheKill,
        seconds);
    for (int i = 0; i < kStretches; ++i) {
        std::printf("  %ld moments in %s (%.0f to %.0f ms)\n", drawn[i], kStretchNames[i],
                    stretches.from[i] * 1000, stretches.to[i] * 1000);
    }
    std::printf(
        "At %ld kills a program on the console ran, at %ld of them with the next run of the "
        "shell waiting. %ld files checked: nothing damaged, nothing left running, the lock free "
        "and TMPDIR empty every time; the links found moved away %ld times, a TMP file left "
        "beside a settings file %ld times, the command run %ld times in %ld sessions.\n",
        withProgram, withWaitingRun, filesChecked_, movedSeen_, tempsLeft_, commandRuns_, session);
}

}  // namespace
