// Saves that survive the process dying at any moment. save_probe saves the
// settings, the desktop links and RUN.BAT over and over; the test kills it
// (and the child that writes RUN.BAT) with SIGKILL after a random delay,
// looks at the three files, starts it again, and so on. Every file must hold,
// byte for byte, what one of the probe's saves wrote, and the three together
// what they held at one moment of the probe's sequence: a file half written,
// empty, mixed from two saves, gone back to an older save or lost fails.
// Leftover NAME.TMP files are fine, as long as NAME is there beside them.
//
// NELVO_KILLS sets the number of kills (40 by default), NELVO_KILL_SEED the
// seed of the delays.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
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
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"
#include "nelvolib.h"
#include "save_steps.h"
#include "support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using saves::MakeStep;
using saves::Step;

// ---------------------------------------------------------------------------
// What the files must hold

// The saves in the probe's order get numbers: step s makes saves 6s to 6s+3
// (its four settings), 6s+4 (the links) and 6s+5 (RUN.BAT). A moment of the
// sequence is the number of the last save done, -1 before the first.
constexpr long kSaves = 6;

// NELVO.CFG after save j (0 to 3) of step s: the settings lines, in place
// when the key is there, added at the end when not, removed by an empty
// value. The file before step s is the file after step s-1; as every step
// writes every key and only the last one comes and goes, step s-1's writes
// on an empty file give it, lines in the same order.
std::string SettingsAfter(long s, int j) {
    std::vector<std::pair<std::string, std::string>> lines;
    auto apply = [&lines](const std::pair<std::string, std::string>& write) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const auto& line) { return line.first == write.first; });
        if (write.second.empty()) {
            if (it != lines.end()) lines.erase(it);
        } else if (it != lines.end()) {
            it->second = write.second;
        } else {
            lines.push_back(write);
        }
    };
    if (s > 0) {
        for (const auto& write : MakeStep(s - 1).settings) apply(write);
    }
    const auto writes = MakeStep(s).settings;
    for (int t = 0; t <= j; ++t) apply(writes[static_cast<size_t>(t)]);
    std::string text;
    for (const auto& [key, value] : lines) text += "$" + key + ",\"" + value + "\"\r\n";
    return text;
}

// DESKLINK.DAT after step s: the count, then the records by X, then Y, in
// the step's order where both are equal.
std::string LinksAfter(long s) {
    std::vector<LinkType> links = MakeStep(s).links;
    std::stable_sort(links.begin(), links.end(), [](const LinkType& a, const LinkType& b) {
        const int16_t ax = a.X, bx = b.X, ay = a.Y, by = b.Y;
        return ax != bx ? ax < bx : ay < by;
    });
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(links.size() & 0xFF);
    bytes[1] = static_cast<char>(links.size() >> 8 & 0xFF);
    for (const LinkType& link : links) {
        bytes.append(reinterpret_cast<const char*>(&link), sizeof link);
    }
    return bytes;
}

// RUN.BAT after step s: the lines RunProgram is meant to write, with CR LF.
std::string BatchAfter(long s) {
    const Step step = MakeStep(s);
    std::vector<std::string> lines;
    EXPECT_TRUE(MakeRunBatch(step.command, step.parameters, step.directory, step.pause, "", lines));
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The decimal number at text[at], or -1 when there is none.
long NumberAt(const std::string& text, size_t at) {
    long n = 0;
    size_t k = at;
    for (; k < text.size() && k < at + 9 && text[k] >= '0' && text[k] <= '9'; ++k) {
        n = n * 10 + (text[k] - '0');
    }
    return k == at ? -1 : n;
}

// One of the three files as a kill left it.
struct Seen {
    const char* name = "";
    bool exists = false;
    bool tempLeft = false;  // NAME.TMP beside it
    std::string content;
    long step = -1;            // the step the content names, -1 when none
    std::vector<long> saves;   // the saves that leave exactly this content; -1: not made yet
    std::string expectedNear;  // the step's content that is nearest, for the message
};

// The saves of the probe's sequence that leave the file this way.
void Identify(Seen& f, int which) {
    f.saves.clear();
    f.step = -1;
    if (!f.exists) {
        f.saves.push_back(-1);
        return;
    }
    if (which == 0) {
        if (f.content.rfind("$Counter,\"", 0) != 0) return;
        f.step = NumberAt(f.content, 10);
        if (f.step < 0) return;
        for (int j = 0; j < 4; ++j) {
            std::string want = SettingsAfter(f.step, j);
            if (want == f.content) f.saves.push_back(f.step * kSaves + j);
            if (j == 3 && f.saves.empty()) f.expectedNear = want;
        }
    } else if (which == 1) {
        if (f.content.size() < 2 + sizeof(LinkType)) return;
        f.step = NumberAt(f.content, 2);  // the first caption: step/index
        if (f.step < 0) return;
        f.expectedNear = LinksAfter(f.step);
        if (f.expectedNear == f.content) f.saves.push_back(f.step * kSaves + 4);
    } else {
        const size_t at = f.content.find("\r\nPROG");
        if (at == std::string::npos) return;
        f.step = NumberAt(f.content, at + 6);
        if (f.step < 0) return;
        f.expectedNear = BatchAfter(f.step);
        if (f.expectedNear == f.content) f.saves.push_back(f.step * kSaves + 5);
    }
    if (!f.saves.empty()) f.expectedNear.clear();
}

// The save each file shows at moment m of the sequence, -1 for none yet.
long SettingsAt(long m) {
    return m < 0 ? -1 : m / kSaves * kSaves + std::min<long>(m % kSaves, 3);
}
long LinksAt(long m) {
    return m < 4 ? -1 : (m - 4) / kSaves * kSaves + 4;
}
long BatchAt(long m) {
    return m < 5 ? -1 : (m - 5) / kSaves * kSaves + 5;
}

bool Holds(const std::vector<long>& saves, long save) {
    return std::find(saves.begin(), saves.end(), save) != saves.end();
}

// The earliest moment at which the three files were as they are; -2 when
// there is none (and -2 too when one of them is no save's content).
long MomentOf(const Seen files[3]) {
    std::vector<long> moments = {-1};
    for (int f = 0; f < 3; ++f) {
        moments.insert(moments.end(), files[f].saves.begin(), files[f].saves.end());
    }
    std::sort(moments.begin(), moments.end());
    for (long m : moments) {
        if (Holds(files[0].saves, SettingsAt(m)) && Holds(files[1].saves, LinksAt(m)) &&
            Holds(files[2].saves, BatchAt(m))) {
            return m;
        }
    }
    return -2;
}

// A file that was there at moment m and is gone, with its TMP file left
// (the TMP file must never be the only copy): its number, else -1.
int Lost(const Seen files[3], long m) {
    const long firstSave[3] = {0, 4, 5};
    for (int f = 0; f < 3; ++f) {
        if (!files[f].exists && files[f].tempLeft && m >= firstSave[f]) return f;
    }
    return -1;
}

size_t FirstDifference(const std::string& a, const std::string& b) {
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    return k;
}

std::string Describe(const Seen& f) {
    std::ostringstream out;
    out << f.name << ": ";
    if (!f.exists) {
        out << "missing";
    } else {
        out << f.content.size() << " bytes, ";
        if (f.saves.empty()) {
            out << "no save's content";
            if (f.step >= 0) {
                out << " (names step " << f.step << "; its version has " << f.expectedNear.size()
                    << " bytes, the first difference at byte "
                    << FirstDifference(f.content, f.expectedNear) << ")";
            }
        } else {
            out << "save " << f.saves[0] << " (step " << f.saves[0] / kSaves << ")";
        }
    }
    if (f.tempLeft) out << ", with a TMP file beside it";
    return out.str();
}

// ---------------------------------------------------------------------------
// Running the probe in a process group of its own

class ProbeRun {
   public:
    // The probe on the install, its output into files; every process it
    // starts stays in its process group.
    ProbeRun(const std::vector<std::string>& args, const std::string& drive) : drive_(drive) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("NELVO", 0) != 0) env.push_back(*e);
        }
        for (const char* kv : {"NELVO110=C:\\NELVO", "NELVO_VIDEO=headless"}) env.push_back(kv);
        env.push_back("NELVO_DRIVE_C=" + drive);
        // An empty script: a message box ends the run instead of waiting for
        // a key that never comes.
        env.push_back("NELVO_SCRIPT=" + drive + "/empty.scr");
        std::vector<std::string> argv = {NELVO_SAVE_PROBE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = Out(), err = Err(), cwd = drive + "/NELVO";
        // Emptied here, not in the child: a kill may come before it gets to them.
        test::WriteFile(out, "");
        test::WriteFile(err, "");

        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!freopen("/dev/null", "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
                !freopen(err.c_str(), "w", stderr) || chdir(cwd.c_str()) != 0) {
                _exit(126);
            }
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
        // Either of the two calls makes the group; whichever comes second
        // finds it made (or the probe already started).
        if (pid_ > 0) setpgid(pid_, pid_);
    }
    ProbeRun(const ProbeRun&) = delete;
    ProbeRun& operator=(const ProbeRun&) = delete;
    ~ProbeRun() {
        if (!reaped_) Kill();
    }

    // SIGKILL for the whole group; returns once every process of it is gone.
    int Kill() {
        if (pid_ > 0) kill(-pid_, SIGKILL);
        return Reap();
    }

    // Waits for the probe to end on its own, up to seconds; then kills it.
    int Wait(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return Kill();
            usleep(1000);
        }
        status_ = status;
        return Reap();
    }

    std::string Output() const { return test::ReadFile(Out()); }
    std::string Errors() const { return test::ReadFile(Err()); }

   private:
    std::string Out() const { return drive_ + "/probe.out"; }
    std::string Err() const { return drive_ + "/probe.err"; }

    // The test is the reaper of the probe's orphans (a child of a killed
    // probe comes to it), so waiting for the group until none is left means
    // no process of it can touch a file any more.
    int Reap() {
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(-pid_, &status, 0);
            if (done == pid_) status_ = status;
            if (done < 0 && errno != EINTR) break;
        }
        reaped_ = true;
        return status_;
    }

    std::string drive_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
};

std::string Status(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// The numbers of the probe's output: the step it started from (-1 when it
// did not get that far) and the last step it completed (-1 when none).
void ReadProgress(const std::string& output, long& started, long& completed) {
    started = completed = -1;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("start ", 0) == 0) {
            started = NumberAt(line, 6);
        } else if (!line.empty()) {
            completed = NumberAt(line, 0);
        }
    }
}

long EnvNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// ---------------------------------------------------------------------------
// The test

class CrashSafetyTest : public testing::Test {
   protected:
    void SetUp() override {
        // MakeRunBatch names the install directory in the last line.
        setenv("NELVO110", "C:\\NELVO", 1);
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    // A fresh install with no settings, links or batch file yet.
    static void LayOut(const test::Install& install) {
        test::LayOutData(install.drive.path(), {});
        test::WriteFile(install.drive / "empty.scr", "");
    }

    // The three files of the install as they are now.
    static void Look(const test::Install& install, Seen files[3]) {
        const std::string dir = install.Dir() + "/DATA/";
        const char* const paths[3][2] = {{"CONFIG/NELVO.CFG", "CONFIG/NELVO.TMP"},
                                         {"CONFIG/DESKLINK.DAT", "CONFIG/DESKLINK.TMP"},
                                         {"TEMP/RUN.BAT", "TEMP/RUN.TMP"}};
        for (int f = 0; f < 3; ++f) {
            files[f] = Seen();
            files[f].name = paths[f][0];
            files[f].exists = fs::is_regular_file(dir + paths[f][0]);
            files[f].tempLeft = fs::exists(dir + paths[f][1]);
            if (files[f].exists) files[f].content = test::ReadFile(dir + paths[f][0]);
            Identify(files[f], f);
        }
    }

    // Keeps the install's data and the probe's output for a look afterwards.
    static std::string KeepEvidence(const test::Install& install) {
        char tmpl[] = "/tmp/nelvo-crash-evidence-XXXXXX";
        const char* kept = mkdtemp(tmpl);
        if (!kept) return "(could not be kept)";
        std::error_code ec;
        fs::copy(install.Dir() + "/DATA", std::string(kept) + "/DATA", fs::copy_options::recursive,
                 ec);
        for (const char* name : {"probe.out", "probe.err"}) {
            fs::copy(install.drive / name, std::string(kept) + "/" + name, ec);
        }
        return kept;
    }
};

TEST_F(CrashSafetyTest, EverySaveIsWholeWheneverTheProcessDies) {
    const long kills = EnvNumber("NELVO_KILLS", 40);
    std::mt19937 random(static_cast<uint32_t>(EnvNumber("NELVO_KILL_SEED", 1)));

    // The delays are spread over a third of the time the probe takes to start
    // and make seven steps (of all the sizes), as measured on an install of
    // its own: the start and two steps or so. A slower build (the sanitizers)
    // gets longer delays, not kills at the start only.
    long span = 0;
    {
        test::Install scratch;
        LayOut(scratch);
        const auto start = std::chrono::steady_clock::now();
        ProbeRun run({"6"}, scratch.drive.path());
        const int status = run.Wait(120);
        span = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count()) /
               3;
        ASSERT_EQ(Status(status), "exit code 0") << run.Errors();
        Seen files[3];
        Look(scratch, files);
        ASSERT_EQ(MomentOf(files), 6 * kSaves + 5) << Describe(files[0]) << "\n"
                                                   << Describe(files[1]) << "\n"
                                                   << Describe(files[2]);
    }
    span = std::clamp(span, 1000L, 1000000L);

    test::Install install;
    LayOut(install);
    long moment = -1;  // where the sequence stood at the last look
    long midStep = 0, tempsLeft[3] = {0, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < kills; ++k) {
        const long delay = static_cast<long>(random() % static_cast<uint32_t>(span + 1));
        timespec wake{};
        ProbeRun run({}, install.drive.path());
        clock_gettime(CLOCK_MONOTONIC, &wake);
        wake.tv_nsec += delay % 1000000 * 1000;
        wake.tv_sec += delay / 1000000 + wake.tv_nsec / 1000000000;
        wake.tv_nsec %= 1000000000;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
        const int status = run.Kill();

        Seen files[3];
        Look(install, files);
        long started = -1, completed = -1;
        ReadProgress(run.Output(), started, completed);
        const long now = MomentOf(files);
        std::ostringstream what;
        what << "kill " << k + 1 << " of " << kills << ", " << delay << " us after the start\n"
             << Describe(files[0]) << "\n"
             << Describe(files[1]) << "\n"
             << Describe(files[2]) << "\n"
             << "before the run the sequence stood at save " << moment << "; the probe started "
             << "from step " << started << " and completed step " << completed << "\n";
        std::string fault;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            fault = "the probe ended on its own with " + Status(status) + ": " + run.Errors();
        } else if (const int lost = Lost(files, moment); lost >= 0) {
            fault = std::string("only the TMP file is left of ") + files[lost].name;
        } else if (now == -2) {
            fault = "the files are not what the saves leave at any one moment";
        } else if (now < moment) {
            fault = "a file went back to an earlier save";
        } else if (started >= 0 && started != std::max(moment, 0L) / kSaves) {
            fault = "the probe started from another step than NELVO.CFG's";
        } else if (completed >= 0 && now < completed * kSaves + 5) {
            fault = "a step the probe had completed is not all on the disk";
        }
        if (!fault.empty()) {
            FAIL() << fault << "\n" << what.str() << "evidence kept in " << KeepEvidence(install);
        }
        moment = now;
        midStep += now >= 0 && now % kSaves != 5;
        for (int f = 0; f < 3; ++f) tempsLeft[f] += files[f].tempLeft;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // And the shell goes on from what the last kill left: two steps more,
    // unhurried, leave the files of the last one and no temporary file.
    const long last = std::max(moment, 0L) / kSaves + 2;
    ProbeRun run({std::to_string(last)}, install.drive.path());
    ASSERT_EQ(Status(run.Wait(120)), "exit code 0") << run.Errors();
    Seen files[3];
    Look(install, files);
    EXPECT_EQ(MomentOf(files), last * kSaves + 5) << Describe(files[0]) << "\n"
                                                  << Describe(files[1]) << "\n"
                                                  << Describe(files[2]);
    for (const Seen& f : files) EXPECT_FALSE(f.tempLeft) << f.name;

    // Kills that all came before the first save, or after the last, would
    // prove nothing.
    EXPECT_GT(moment, 0);
    EXPECT_GT(midStep, 0);
    std::printf(
        "%ld kills in %.2f s (delays 0 to %ld us), reaching step %ld; %ld in the middle of a "
        "step; left a NELVO.TMP %ld times, a DESKLINK.TMP %ld, a RUN.TMP %ld\n",
        kills, seconds, span, moment / kSaves, midStep, tempsLeft[0], tempsLeft[1], tempsLeft[2]);
}

}  // namespace
