// The start-up program `nelvo`: setup, the boot cycle with a stand-in shell,
// and the two ways of running the shell's RUN.BAT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test::Lines;

// The defaults are also the answer when RunProgram cannot make its pipes: code -1 with signal 0
// and hung false means that nothing was started. A program that cannot be executed gives code 127
// instead.
struct Outcome {
    int code = -1;   // exit code, when the program ended normally
    int signal = 0;  // the signal that killed it
    // Set when the deadline passed. The program is then sent SIGKILL, so signal normally holds 9
    // as well and code stays -1.
    bool hung = false;
    std::string out;
    std::string err;
};

// With Null a read gets end of file at once; with SilentPipe it blocks. The pipe therefore shows
// up a program that waits on standard input where it should take keys from its console.
enum class Input { Null, SilentPipe };

// Runs a program with our environment cleaned of what the tests set
// themselves (display, NELVO_* variables), plus env. Input::SilentPipe gives
// it a pipe that stays open and empty until it ends.
Outcome RunProgram(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, Input input = Input::Null,
                   std::atomic<pid_t>* started = nullptr) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name.rfind("NELVO_", 0) == 0 || name == "NELVO110" || name == "DISPLAY" ||
            name == "WAYLAND_DISPLAY" || name == "XDG_DATA_HOME" || name == "SDL_VIDEODRIVER" ||
            env.count(name)) {
            continue;
        }
        entries.push_back(entry);
    }
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = args;
    std::vector<char*> argv;
    for (std::string& a : argCopy) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(input == Input::Null ? null : in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {null, out[0], out[1], err[0], err[1], in[0], in[1]}) close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    close(in[0]);
    if (started) *started = pid;

    Outcome o;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            o.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? o.out : o.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

// Makes missing parent directories and replaces an existing file. The stream is a temporary, so
// the file is written and closed at the end of its statement; a script still open for writing
// could be refused when it is executed.
void WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A file that does not exist reads as an empty string. Log relies on this while no shell has
// started yet.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A batch file as the shell writes it: CR LF after every line.
std::string Batch(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool OnPath(const std::string& name) {
    // An unset PATH is taken as empty, because a std::string must not be built from a null
    // pointer.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Stands in for NELVO110.EXE: logs each start, and on /BOOT leaves
// NELVO_TEST_BAT as its RUN.BAT and ends with 2; a restart ends with 1.
// Bash: dash redirects only descriptors 0 to 9, and the display's may be more.
constexpr const char* kFakeShell = R"sh(#!/bin/bash
pos=no
if [ -n "$NELVO_SCRIPT_POS" ] && [ -f "$NELVO_SCRIPT_POS" ]; then pos=yes; fi
printf 'start [%s] cwd=%s NELVO110=%s C=%s D=%s pos=%s posfile=%s\n' "$*" "$(pwd -P)" \
  "$NELVO110" "$NELVO_DRIVE_C" "$NELVO_DRIVE_D" "$NELVO_SCRIPT_POS" "$pos" >> "$NELVO_TEST_LOG"
if [ "$1" = "/BOOT" ]; then
  if [ -n "$NELVO_TEST_KILL" ]; then kill -KILL $$; fi
  link=${NELVO_DISPLAY%,*}
  if [ "$NELVO_TEST_LINK" = junk ]; then printf junk >&"$link"; exec sleep 10; fi
  if [ "$NELVO_TEST_LINK" = close ]; then eval "exec $link>&-"; exec sleep 10; fi
  if [ -n "$NELVO_TEST_SLEEP" ]; then sleep "$NELVO_TEST_SLEEP"; fi
  if [ -n "$NELVO_TEST_BOOT_EXIT" ]; then exit "$NELVO_TEST_BOOT_EXIT"; fi
  mkdir -p DATA/TEMP
  cp "$NELVO_TEST_BAT" "DATA/TEMP/${NELVO_TEST_BAT_NAME:-RUN.BAT}"
  exit 2
fi
exit 1
)sh";

class StartupTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // pattern holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "nelvo-startup-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = fs::canonical(pattern);
        root_ = base_ / "root";
        home_ = base_ / "home";
        data_ = base_ / "data";
        log_ = base_ / "log.txt";
        shell_ = base_ / "fake_shell.sh";
        // home_ is created here but root_ is not, so the program under test has to make the
        // install directory itself.
        fs::create_directories(home_);
        WriteFile(data_ / "DATA" / "CONFIG" / "NELVO.CFG", "$ThemeFile,\"DEFAULT.THM\"\r\n");
        WriteFile(data_ / "DOCS" / "README.TXT", "Read me.\r\n");
        WriteFile(shell_, kFakeShell, true);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // Holds no display and no NELVO_VIDEO. RunProgram strips inherited ones, so a test that passes
    // this map unchanged runs without any display.
    std::map<std::string, std::string> Env() const {
        return {{"HOME", home_.string()},
                {"NELVO_DATA_SOURCE", data_.string()},
                {"NELVO_SHELL_EXE", shell_.string()},
                {"NELVO_TEST_LOG", log_.string()},
                {"NELVO_TEST_BAT", (base_ / "batch.bat").string()}};
    }

    // The boot cycle on root_ with the stand-in shell and this RUN.BAT,
    // headless; a script, when given, drives the console.
    Outcome Cycle(const std::vector<std::string>& batch, std::map<std::string, std::string> env,
                  const std::vector<std::string>& options = {}, Input input = Input::Null,
                  const std::string& script = "", std::atomic<pid_t>* started = nullptr) {
        WriteFile(base_ / "batch.bat", Batch(batch));
        std::map<std::string, std::string> all = Env();
        all["NELVO_VIDEO"] = "headless";
        if (!script.empty()) {
            WriteFile(base_ / "console.scr", script);
            all["NELVO_SCRIPT"] = (base_ / "console.scr").string();
        }
        for (const auto& [name, value] : env) all[name] = value;
        std::vector<std::string> args = {NELVO_STARTUP_EXE, "run",    "--root",
                                         root_.string(),    "--home", home_.string()};
        args.insert(args.end(), options.begin(), options.end());
        Outcome o = RunProgram(args, all, input, started);
        EXPECT_FALSE(o.hung) << "nelvo did not end";
        return o;
    }

    std::vector<std::string> Log() const { return Lines(ReadFile(log_)); }

    // The start of a log line up to, but not including, " pos=". C is the install root and D the
    // home directory, so a boot gives "start [/BOOT] cwd=<root>/NELVO NELVO110=C:\NELVO C=<root>
    // D=<home>". It must match the printf format in kFakeShell.
    std::string StartLine(const std::string& args) const {
        return "start [" + args + "] cwd=" + (root_ / "NELVO").string() +
               " NELVO110=C:\\NELVO C=" + root_.string() + " D=" + home_.string();
    }

    fs::path base_, root_, home_, data_, log_, shell_;
};

// ---------------------------------------------------------------------------
// setup

TEST_F(StartupTest, SetupLaysOutTheInstall) {
    Outcome o = RunProgram({NELVO_STARTUP_EXE, "setup", root_.string()}, Env());
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find(root_.string()), std::string::npos) << o.out;

    fs::path install = root_ / "NELVO";
    EXPECT_EQ(ReadFile(install / "NELVO110.EXE"), kFakeShell);
    EXPECT_EQ(access((install / "NELVO110.EXE").c_str(), X_OK), 0);
    EXPECT_EQ(ReadFile(install / "DATA" / "CONFIG" / "NELVO.CFG"),
              "$ThemeFile,\"DEFAULT.THM\"\r\n");
    EXPECT_EQ(ReadFile(install / "DOCS" / "README.TXT"), "Read me.\r\n");
    // Of these directories the data source has only CONFIG; the others can be there only if setup
    // makes them itself.
    for (const char* dir : {"TEMP", "CONFIG", "FONTS", "IMAGES", "THEMES"}) {
        EXPECT_TRUE(fs::is_directory(install / "DATA" / dir)) << dir;
    }
}

TEST_F(StartupTest, SetupKeepsTheUsersFilesAndUpdatesTheProgram) {
    ASSERT_EQ(RunProgram({NELVO_STARTUP_EXE, "setup", root_.string()}, Env()).code, 0);
    fs::path install = root_ / "NELVO";
    WriteFile(install / "DATA" / "CONFIG" / "NELVO.CFG", "$ThemeFile,\"MINE.THM\"\r\n");
    WriteFile(data_ / "DATA" / "THEMES" / "NEW.THM", "new\r\n");
    // The added shell comment changes the bytes of the file but not what it does, so an updated
    // copy can be told apart and still runs.
    std::string newShell = std::string(kFakeShell) + "# a newer build\n";
    WriteFile(shell_, newShell, true);

    Outcome o = RunProgram({NELVO_STARTUP_EXE, "setup", root_.string()}, Env());
    ASSERT_EQ(o.code, 0) << o.err;
    // The user's edited setting survives although the data source still holds a file of that name,
    // while a file new to the source is added and the program is replaced.
    EXPECT_EQ(ReadFile(install / "DATA" / "CONFIG" / "NELVO.CFG"), "$ThemeFile,\"MINE.THM\"\r\n");
    EXPECT_EQ(ReadFile(install / "DATA" / "THEMES" / "NEW.THM"), "new\r\n");
    EXPECT_EQ(ReadFile(install / "NELVO110.EXE"), newShell);
    EXPECT_EQ(access((install / "NELVO110.EXE").c_str(), X_OK), 0);
    // A name starting with a dot directly under the install counts as a leftover of the copying.
    // Subdirectories are not searched.
    for (const fs::directory_entry& e : fs::directory_iterator(install)) {
        EXPECT_NE(e.path().filename().string()[0], '.') << "left over: " << e.path();
    }
}

TEST_F(StartupTest, RunBringsTheProgramUpToDateAndKeepsTheUsersFiles) {
    // As after an upgrade of Nelvo: a newer shell than the install's.
    ASSERT_EQ(RunProgram({NELVO_STARTUP_EXE, "setup", root_.string()}, Env()).code, 0);
    fs::path install = root_ / "NELVO";
    WriteFile(install / "DATA" / "CONFIG" / "NELVO.CFG", "$ThemeFile,\"MINE.THM\"\r\n");
    std::string newShell = std::string(kFakeShell) + "# a newer build\n";
    WriteFile(shell_, newShell, true);

    Outcome o = Cycle({"@ECHO OFF"}, {});
    // 1 is the code of a full cycle here: the shell's boot ends with 2, which has RUN.BAT run, and
    // the restart without arguments ends with 1, which the program passes on. Most tests below
    // expect it for this reason.
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(ReadFile(install / "NELVO110.EXE"), newShell);
    EXPECT_EQ(access((install / "NELVO110.EXE").c_str(), X_OK), 0);
    EXPECT_EQ(ReadFile(install / "DATA" / "CONFIG" / "NELVO.CFG"), "$ThemeFile,\"MINE.THM\"\r\n");
}

TEST_F(StartupTest, SetupDefaultsToTheDataHome) {
    std::map<std::string, std::string> env = Env();
    // RunProgram drops an inherited XDG_DATA_HOME and then adds this one. With no directory
    // argument the install root becomes "nelvo" below it, and the install itself lies in NELVO
    // under that.
    env["XDG_DATA_HOME"] = (base_ / "xdg").string();
    Outcome o = RunProgram({NELVO_STARTUP_EXE, "setup"}, env);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_TRUE(fs::is_regular_file(base_ / "xdg" / "nelvo" / "NELVO" / "NELVO110.EXE"));
}

// ---------------------------------------------------------------------------
// The boot cycle

TEST_F(StartupTest, CycleBootsRunsTheBatchFileAndRestarts) {
    // The input script's place goes from run to run over the display: no
    // file is made for it, in TMPDIR or anywhere.
    const fs::path tmp = base_ / "tmp";
    fs::create_directories(tmp);
    Outcome o = Cycle({"@ECHO OFF", "echo batch >> \"$NELVO_TEST_LOG\""},
                      {{"NELVO_TEST_BAT_NAME", "run.bat"}, {"TMPDIR", tmp.string()}}, {},
                      Input::Null, "# no input\n");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(Log(), (std::vector<std::string>{StartLine("/BOOT") + " pos= posfile=no", "batch",
                                               StartLine("") + " pos= posfile=no"}));
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(StartupTest, CycleStopsWithTheShellsExitCode) {
    Outcome o = Cycle({"echo batch >> \"$NELVO_TEST_LOG\""}, {{"NELVO_TEST_BOOT_EXIT", "0"}});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Log(), std::vector<std::string>{StartLine("/BOOT") + " pos= posfile=no"})
        << "only the boot ran";
}

TEST_F(StartupTest, CycleReportsAShellKilledByASignal) {
    Outcome o = Cycle({}, {{"NELVO_TEST_KILL", "1"}});
    // 128 plus 9 is 137, the way a shell reports a command killed by a signal. The program itself
    // ends normally here; if it had been killed, code would be -1.
    EXPECT_EQ(o.code, 128 + SIGKILL);
    EXPECT_NE(o.err.find("nelvo: the shell was killed by signal 9 (SIGKILL)"), std::string::npos)
        << o.err;
    // The kill comes after the log line is written, so the boot is recorded, and no restart
    // follows.
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(StartupTest, ASecondSessionOnTheSameInstallIsRefused) {
    Outcome first;
    // The sleep holds the first session in its boot for a second, long enough for the second one
    // to meet it. first is written by this thread and may be read only after join.
    std::thread cycle([&] { first = Cycle({"@ECHO OFF"}, {{"NELVO_TEST_SLEEP", "1"}}); });
    // Waits up to 3 seconds, in steps of 10 ms, for the first shell's log line, the sign that the
    // first session has got as far as running its shell.
    for (int i = 0; i < 300 && Log().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Log().size(), 1u) << "the first session's shell runs";
    std::map<std::string, std::string> env = Env();
    env["NELVO_VIDEO"] = "headless";
    auto start = std::chrono::steady_clock::now();
    // Started directly and not through Cycle, which would rewrite batch.bat while the first
    // session's shell may still have to copy it.
    Outcome second = RunProgram({NELVO_STARTUP_EXE, "run", "--root", root_.string()}, env);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cycle.join();
    EXPECT_EQ(second.code, 75);
    EXPECT_NE(second.err.find("the install in " + root_.string() + " is in use"), std::string::npos)
        << second.err;
    EXPECT_LT(seconds, 2.0) << "at once";
    EXPECT_EQ(first.code, 1) << first.err;
    // Counted after join. A second session that got as far as its shell would have added lines of
    // its own.
    EXPECT_EQ(Log().size(), 2u) << "only the first session's two starts";
}

// Another user who can read the install holds what they can of it: a lock
// on its folder, and the lock file if they could open it. The owner's run
// goes on; the lock is a file only the owner can open.
// An empty folder on the command line is no folder: refused, not taken as
// the default install or home.
TEST_F(StartupTest, AnEmptyRootOrHomeIsRefused) {
    for (const char* option : {"--root", "--home"}) {
        std::map<std::string, std::string> env = Env();
        env["NELVO_VIDEO"] = "headless";
        Outcome o = RunProgram({NELVO_STARTUP_EXE, "run", option, ""}, env);
        EXPECT_EQ(o.code, 64) << option;
        EXPECT_NE(o.err.find(std::string(option) + " needs a directory"), std::string::npos)
            << o.err;
        EXPECT_TRUE(Log().empty()) << option << ": nothing ran";
    }
}

TEST_F(StartupTest, AnotherUserCannotHoldTheInstallsLock) {
    ASSERT_EQ(geteuid(), 0u) << "the test plays another user with setpriv, as root";
    ASSERT_TRUE(OnPath("setpriv") && OnPath("flock"));
    fs::create_directories(root_);
    for (const fs::path& p : {base_, root_}) {
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    }
    const fs::path runtime = base_ / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime.string()}};

    // The other user locks the folder, as the lock once was, for longer
    // than the run takes.
    std::atomic<pid_t> holder{0};
    std::thread other([&] {
        RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                    "/usr/bin/flock", "-n", root_.string(), "/bin/sleep", "2"},
                   {}, Input::Null, &holder);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Outcome o = Cycle({"@ECHO OFF"}, env);
    if (holder > 0) kill(holder, SIGTERM);
    other.join();
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(Log().size(), 2u) << "the owner's cycle ran";

    // The lock file: the owner's alone, in a folder of the owner's alone.
    std::vector<fs::path> locks;
    for (const auto& e : fs::directory_iterator(runtime / "nelvo")) locks.push_back(e.path());
    ASSERT_EQ(locks.size(), 1u);
    struct stat folder {
    }, file{};
    ASSERT_EQ(stat((runtime / "nelvo").c_str(), &folder), 0);
    ASSERT_EQ(stat(locks[0].c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    Outcome open =
        RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                    "/usr/bin/flock", "-n", locks[0].string(), "/bin/true"},
                   {});
    EXPECT_NE(open.code, 0) << "another user cannot open the lock file";
}

TEST_F(StartupTest, ASignalEndsTheCycleWhateverTheConsoleWaitsFor) {
    // At a PAUSE, and with a program that ignores SIGTERM, as an
    // interactive shell does.
    WriteFile(base_ / "stubborn.sh", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.1; done\n",
              true);
    // The script ignores SIGTERM, and an ignored signal stays ignored in the sleep commands it
    // starts, so for this line the polite signal ends nothing.
    for (const std::string& line : {std::string("PAUSE"), (base_ / "stubborn.sh").string()}) {
        SCOPED_TRACE(line);
        WriteFile(base_ / "batch.bat", Batch({"@ECHO OFF", line}));
        // Keeps the console script busy for far longer than the test takes, so no key from it can
        // end the PAUSE.
        WriteFile(base_ / "console.scr", "wait 60\n");
        std::map<std::string, std::string> env = Env();
        env["NELVO_VIDEO"] = "headless";
        env["NELVO_SCRIPT"] = (base_ / "console.scr").string();
        // Filled in by RunProgram on the other thread and read here while that call is still
        // running, hence atomic.
        std::atomic<pid_t> pid{0};
        Outcome o;
        std::thread cycle([&] {
            o = RunProgram(
                {NELVO_STARTUP_EXE, "run", "--root", root_.string(), "--home", home_.string()}, env,
                Input::Null, &pid);
        });
        // Time for the cycle to boot and reach the line that waits. On a slower start the signal
        // would come earlier in the cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto sent = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        cycle.join();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        // 128 plus 15 is 143. The code shows that the program caught the signal and ended in its
        // own way, as dying from it would leave -1.
        EXPECT_EQ(o.code, 128 + SIGTERM) << o.err;
        EXPECT_LT(seconds, 5.0);
        fs::remove(log_);
    }
}

TEST_F(StartupTest, WithoutADisplayTheCycleSaysHowToRunHeadless) {
    // Neither DISPLAY, WAYLAND_DISPLAY nor NELVO_VIDEO reaches the program. The missing NELVO
    // directory then shows that the display is checked before anything is installed.
    Outcome o = RunProgram({NELVO_STARTUP_EXE, "run", "--root", root_.string()}, Env());
    EXPECT_EQ(o.code, 69);
    EXPECT_NE(o.err.find("set NELVO_VIDEO=headless"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(root_ / "NELVO")) << "nothing installed";
}

TEST_F(StartupTest, ADisplayThatCannotBeOpenedIsNamed) {
    std::map<std::string, std::string> env = Env();
    // A display number that no server is expected to use. The time limit below makes sure that a
    // failed connection is reported and not retried for long.
    env["DISPLAY"] = ":9876";
    auto start = std::chrono::steady_clock::now();
    Outcome o = RunProgram({NELVO_STARTUP_EXE, "run", "--root", root_.string()}, env);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(o.code, 69);
    EXPECT_NE(o.err.find("cannot open a window on display :9876"), std::string::npos) << o.err;
    EXPECT_LT(seconds, 5.0);
}

TEST_F(StartupTest, ABrokenDisplayConnectionEndsTheCycle) {
    // The shell writes what is not a message, or closes its end and goes on.
    for (const char* how : {"junk", "close"}) {
        SCOPED_TRACE(how);
        Outcome o = Cycle({"@ECHO OFF"}, {{"NELVO_TEST_LINK", how}});
        EXPECT_EQ(o.code, 70) << o.err;
        EXPECT_NE(o.err.find("ending the session"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(std::string(how) == "junk" ? "a message of the wrong length"
                                                        : "closed its display connection"),
                  std::string::npos)
            << o.err;
        fs::remove(log_);
    }
}

// ---------------------------------------------------------------------------
// The host runner

TEST_F(StartupTest, HostRunnerChangesDriveAndDirectory) {
    // Spelled differently from the "work\SUB" in the batch file, so CD has to find directories
    // without regard to case.
    fs::create_directories(home_ / "Work" / "Sub");
    Outcome o = Cycle({"@ECHO OFF", "D:", "CD\\", "CD work\\SUB", "touch MADE.TXT",
                       "echo through the shell > SHELL.TXT", "C:", "CD \\NELVO", "touch BACK.TXT"},
                      {});
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_TRUE(fs::exists(home_ / "Work" / "Sub" / "MADE.TXT"));
    // touch can be run directly, but the line with ">" needs a shell. Both files landing in
    // Work/Sub shows that the directory set by CD holds for either way of running a line.
    EXPECT_EQ(ReadFile(home_ / "Work" / "Sub" / "SHELL.TXT"), "through the shell\n");
    EXPECT_TRUE(fs::exists(root_ / "NELVO" / "BACK.TXT"));
    EXPECT_EQ(o.err.find("passing"), std::string::npos) << o.err;
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(StartupTest, HostRunnerShowsOutputAndPauseInTheConsole) {
    // Input that never comes on standard input: the key is the window's.
    Outcome o = Cycle({"@ECHO OFF", "echo before the pause", "PAUSE", "touch AFTER.TXT"}, {}, {},
                      Input::SilentPipe, "wait 0.3\ntext pause.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> screen = Lines(ReadFile(base_ / "pause.txt"));
    // The text dump has a line for each of the console's 25 rows. The check also guards the
    // indexing below, since a dump that was never written reads as no lines.
    ASSERT_EQ(screen.size(), 25u);
    // The script dumps the screen before it presses Enter, so the file shows the console as it
    // stands at the pause.
    EXPECT_EQ(screen[0], "before the pause");
    EXPECT_EQ(screen[1], "Press any key to continue . . .");
    EXPECT_TRUE(fs::exists(root_ / "NELVO" / "AFTER.TXT")) << "the batch file went on";
    EXPECT_EQ(o.out.find("Press any key"), std::string::npos) << "not on the terminal";
}

TEST_F(StartupTest, HostRunnerNamesWhatCannotRunAndWaitsForAKey) {
    // Written without the executable bit, which is where "Permission denied" comes from. The batch
    // file leaves out .EXE, and the message repeats the name as it was typed there.
    WriteFile(root_ / "NELVO" / "NOTAPROG.EXE", "MZ not a host program");
    Outcome o = Cycle({"@ECHO OFF", "NOSUCH.EXE one two", "NOTAPROG", "touch LATER.TXT"}, {}, {},
                      Input::Null, "wait 0.3\ntext failed.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> screen = Lines(ReadFile(base_ / "failed.txt"));
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[0], "NOSUCH.EXE: not found");
    EXPECT_EQ(screen[1], "NOTAPROG: Permission denied");
    EXPECT_EQ(screen[2], "Press any key to return to Nelvo . . .");
    // Two failed lines do not stop the batch file, and one key press answers for both of them at
    // its end.
    EXPECT_TRUE(fs::exists(root_ / "NELVO" / "LATER.TXT"));
    EXPECT_EQ(Log().size(), 2u) << "the shell came back after the key";
}

// A program that fails says how it ended and the console waits for a key,
// its output still on it; one that ends well says nothing more. A PAUSE of
// the batch's own is the only wait.
TEST_F(StartupTest, HostRunnerTellsHowAFailedProgramEndedAndWaits) {
    WriteFile(root_ / "NELVO" / "fails.sh", "#!/bin/sh\necho a line\necho an error >&2\nexit 3\n",
              true);
    WriteFile(root_ / "NELVO" / "crashes.sh", "#!/bin/sh\nkill -SEGV $$\n", true);
    struct Case {
        std::vector<std::string> batch;
        std::vector<std::string> screen;  // its first lines at the wait; none: no wait
    };
    const Case cases[] = {
        {{"@ECHO OFF", "fails.sh", "touch LATER.TXT"},
         {"a line", "an error", "fails.sh ended with exit code 3",
          "Press any key to return to Nelvo . . .", ""}},
        {{"@ECHO OFF", "crashes.sh", "touch LATER.TXT"},
         {"crashes.sh ended with signal 11 (SIGSEGV)", "Press any key to return to Nelvo . . .",
          ""}},
        {{"@ECHO OFF", "echo ok; exit 4", "touch LATER.TXT"},
         {"ok", "echo ended with exit code 4", "Press any key to return to Nelvo . . ."}},
        {{"@ECHO OFF", "fails.sh", "PAUSE", "touch LATER.TXT"},
         {"a line", "an error", "fails.sh ended with exit code 3",
          "Press any key to continue . . .", ""}},
        {{"@ECHO OFF", "echo fine", "touch LATER.TXT"}, {}},  // no wait at all
    };
    for (const Case& c : cases) {
        fs::remove(log_);
        fs::remove(root_ / "NELVO" / "LATER.TXT");
        fs::remove(base_ / "shown.txt");
        Outcome o = Cycle(c.batch, {}, {}, Input::Null, "wait 0.5\ntext shown.txt\nkey Enter\n");
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_TRUE(fs::exists(root_ / "NELVO" / "LATER.TXT")) << c.batch[1];
        if (c.screen.empty()) {
            EXPECT_FALSE(fs::exists(base_ / "shown.txt")) << c.batch[1] << ": no wait";
        } else {
            std::vector<std::string> screen = Lines(ReadFile(base_ / "shown.txt"));
            ASSERT_EQ(screen.size(), 25u) << c.batch[1];
            screen.resize(c.screen.size());
            EXPECT_EQ(screen, c.screen) << c.batch[1];
        }
        EXPECT_EQ(Log().size(), 2u) << c.batch[1] << ": the shell came back after the key";
    }
}

// Closing the window while a program runs on the console asks first, on
// the console's bottom row; a key goes on with the program, and the
// question with it; a close after the question hangs the program up and
// ends the session.
TEST_F(StartupTest, ClosingTheWindowOverAProgramOnTheConsoleAsksFirst) {
    WriteFile(
        base_ / "hup.sh",
        "#!/bin/sh\ntrap 'echo hung up > " + (base_ / "hup.txt").string() +
            "; exit 0' HUP\necho running\nwhile :; do read -r line; echo \"got $line\"; done\n",
        true);
    Outcome o =
        Cycle({"@ECHO OFF", (base_ / "hup.sh").string(), "touch LATER.TXT"}, {}, {}, Input::Null,
              "wait 0.5\nclose\nwait 0.3\ntext asked.txt\n"
              "type a\nkey Enter\nwait 0.3\ntext on.txt\n"
              "close\nwait 0.3\nclose\nwait 5\n");
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> asked = Lines(ReadFile(base_ / "asked.txt"));
    ASSERT_EQ(asked.size(), 25u);
    EXPECT_EQ(asked[0], "running");
    EXPECT_EQ(asked[24].rfind(" hup.sh is still running: close the window again to end it, or "
                              "press a key.",
                              0),
              0u)
        << asked[24];
    std::vector<std::string> on = Lines(ReadFile(base_ / "on.txt"));
    ASSERT_EQ(on.size(), 25u);
    EXPECT_EQ(on[1], "a");
    EXPECT_EQ(on[2], "got a");
    EXPECT_EQ(on[24], "") << "the question is gone with the key";
    EXPECT_EQ(ReadFile(base_ / "hup.txt"), "hung up\n") << "the second close hung it up";
    EXPECT_FALSE(fs::exists(root_ / "NELVO" / "LATER.TXT")) << "and ended the session";
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(StartupTest, HostRunnerSaysWhatRunsWhenItSaysNothing) {
    // A program with a window of its own writes nothing on the console.
    Outcome o = Cycle({"@ECHO OFF", "sleep 1.5", "PAUSE"}, {}, {}, Input::Null,
                      "wait 2\ntext quiet.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> screen = Lines(ReadFile(base_ / "quiet.txt"));
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[0], "Running sleep; Nelvo comes back when it ends.");
    EXPECT_EQ(screen[1], "Press any key to continue . . .");
}

TEST_F(StartupTest, HostRunnerGivesADocumentToItsProgramAsOneArgument) {
    // What RunProgram writes for a document whose type is associated with a
    // program: the name holds what /bin/sh would take for commands.
    WriteFile(home_ / "args", "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done > ARGS.TXT\n", true);
    // The script prints each argument in brackets, so the file shows exactly where the command
    // line was split.
    const std::string program = (home_ / "args").string();
    for (const std::string& document :
         {std::string("A;touch INJECTED;B.ZZZ"), std::string("A$(touch INJECTED)B.ZZZ"),
          std::string("`touch INJECTED`.ZZZ"), std::string("A|touch INJECTED.ZZZ")}) {
        SCOPED_TRACE(document);
        Outcome o = Cycle(
            {"@ECHO OFF", "REM Document: " + document, program + " " + document + " -x  -y"}, {});
        EXPECT_EQ(o.code, 1) << o.err;
        // For the first name this is "[A;touch INJECTED;B.ZZZ][-x][-y]": the document stays one
        // argument although it holds a blank, while the rest of the line is split at blanks and
        // the double one adds no empty argument.
        EXPECT_EQ(ReadFile(root_ / "NELVO" / "ARGS.TXT"), "[" + document + "][-x][-y]");
        EXPECT_FALSE(fs::exists(root_ / "NELVO" / "INJECTED")) << "nothing else ran";
        // Both files are removed so that the next document is judged by its own run; a stale
        // ARGS.TXT could hide a program that did not start.
        fs::remove(root_ / "NELVO" / "ARGS.TXT");
        fs::remove(log_);
    }
}

TEST_F(StartupTest, HostRunnerNeverGivesADocumentWithoutAProgramToTheShell) {
    // A file type associated with nothing but blanks or an @: the line that
    // opens the document is the document's name alone.
    for (const std::string& opener : {std::string("@ "), std::string("   ")}) {
        const std::string document = "A;touch INJECTED;B.ZZZ";
        SCOPED_TRACE(opener);
        Outcome o = Cycle({"@ECHO OFF", "REM Document: " + document, opener + document}, {}, {},
                          Input::Null, "wait 1\ntext nothing.txt\nkey Enter\n");
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_FALSE(fs::exists(root_ / "NELVO" / "INJECTED")) << "nothing ran";
        // The message holds the full name, so the line was looked up as one program name and not
        // cut at its blank or semicolons.
        EXPECT_EQ(Lines(ReadFile(base_ / "nothing.txt"))[0], document + ": not found");
        fs::remove(log_);
    }
}

TEST_F(StartupTest, HostRunnerPassesShellLinesToTheShell) {
    // The first line needs one shell for both of its commands, as X is set by one and read by the
    // other. The second is a shell builtin with no program file behind it, and the cycle still has
    // to reach its normal end.
    Outcome o = Cycle({"@ECHO OFF", "X=from_sh; echo $X > UNKNOWN.TXT", "export Y=1"}, {});
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(ReadFile(root_ / "NELVO" / "UNKNOWN.TXT"), "from_sh\n");
}

TEST_F(StartupTest, HostRunnerRunsAProgramOfTheDosDirectory) {
    // The script writes next to the path it was started by, $0, so mytool.out also shows that it
    // ran under its name on disk and not as the MYTOOL typed in the batch file.
    WriteFile(
        home_ / "Tools" / "mytool",
        "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$#\" \"$1\" \"$2\" \"$(pwd -P)\" > \"$0.out\"\n",
        true);
    Outcome o = Cycle({"@ECHO OFF", "D:", "CD \\TOOLS", "MYTOOL alpha  beta"}, {});
    EXPECT_EQ(o.code, 1) << o.err;
    // Two arguments, so the double blank between them made no empty third one, and the current
    // directory is the one CD chose on drive D.
    EXPECT_EQ(ReadFile(home_ / "Tools" / "mytool.out"),
              "2|alpha|beta|" + (home_ / "Tools").string() + "\n");
    EXPECT_EQ(o.err.find("passing"), std::string::npos) << o.err;
}

// A program found on PATH is looked for there first the next time, as a
// shell remembers it; once it is gone from there, PATH is searched again.
TEST_F(StartupTest, HostRunnerFindsAProgramAgainWhereItWentOnPath) {
    // Both copies log the name of their own directory, which tells which one ran. The new PATH
    // keeps the old entries at its end, so rm and the other commands are still found.
    const fs::path first = base_ / "first", second = base_ / "second";
    for (const fs::path& dir : {first, second}) {
        WriteFile(dir / "nelvotool",
                  "#!/bin/sh\necho " + dir.filename().string() + " >> \"$NELVO_TEST_LOG\"\n", true);
    }
    const std::string path = first.string() + ":" + second.string() + ":" + std::getenv("PATH");
    Outcome o = Cycle({"@ECHO OFF", "nelvotool", "nelvotool",
                       "rm " + (first / "nelvotool").string(), "nelvotool"},
                      {{"PATH", path}});
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> log = Log();
    // Boot, three runs of the tool and the restart. The batch file removes the first copy before
    // the third run, so that run has to come from the second directory.
    ASSERT_EQ(log.size(), 5u) << ReadFile(log_);
    EXPECT_EQ(log[1], "first");
    EXPECT_EQ(log[2], "first");
    EXPECT_EQ(log[3], "second");
}

TEST_F(StartupTest, HostRunnerOpensTheUsersShellForCommandCom) {
    fs::create_directories(home_ / "Games");
    // Takes the place of the user's shell through SHELL and records its directory in a file of its
    // own, so the start lines in the log are not mixed with it. It ends at once, and the PAUSE
    // keeps the console up for the dump.
    WriteFile(base_ / "user_shell.sh", "#!/bin/sh\npwd -P > \"$NELVO_TEST_LOG.shell\"\n", true);
    Outcome o = Cycle({"@ECHO OFF", "D:", "CD \\GAMES", "C:\\DOS\\command.com", "PAUSE"},
                      {{"SHELL", (base_ / "user_shell.sh").string()}}, {}, Input::Null,
                      "wait 0.3\ntext shell.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(Lines(ReadFile(base_ / "shell.txt"))[0], "Type exit to return to Nelvo.");
    EXPECT_EQ(ReadFile(log_.string() + ".shell"), (home_ / "Games").string() + "\n");
}

TEST_F(StartupTest, TheConsoleIsATerminalOfEightyByTwentyFive) {
    // What a program finds: a terminal, its size, Ctrl+C as an interrupt.
    WriteFile(base_ / "probe.sh",
              "#!/bin/sh\n"
              "[ -t 0 ] && [ -t 1 ] && echo terminal\n"
              "stty size\n"
              "trap 'echo interrupted; exit 0' INT\n"
              "echo ready\n"
              "while :; do sleep 0.05; done\n",
              true);
    // Ctrl+C comes after half a second, when the trap should be set, and the dump another half
    // second later, when the loop has had time to notice it.
    Outcome o = Cycle({"@ECHO OFF", (base_ / "probe.sh").string(), "PAUSE"}, {}, {}, Input::Null,
                      "wait 0.5\nkey ctrl+c\nwait 0.5\ntext tty.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> screen = Lines(ReadFile(base_ / "tty.txt"));
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[0], "terminal");
    // stty prints rows before columns.
    EXPECT_EQ(screen[1], "25 80");
    // The terminal echoes ^C when the key comes, before or after "ready".
    std::string rest = screen[2] + "|" + screen[3] + "|" + screen[4];
    // The pause prompt in the third row shows that the interrupt ended the program alone and the
    // batch file went on.
    EXPECT_TRUE(rest == "ready|^Cinterrupted|Press any key to continue . . ." ||
                rest == "^Cready|interrupted|Press any key to continue . . .")
        << rest;
}

TEST_F(StartupTest, TheConsoleDrawsColoursAndTheCharactersOfTheTextFont) {
    Outcome o = Cycle({"@ECHO OFF",
                       "printf '\\033[31mRED\\033[0m \\303\\251 \\342\\225\\224\\342\\225\\220"
                       "\\342\\225\\227 \\342\\230\\272 \\344\\270\\255\\n'",
                       "PAUSE"},
                      {}, {}, Input::Null, "wait 0.3\ntext chars.txt\nshot chars.png\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    // A character code page 437 lacks (a CJK one) shows as "?".
    EXPECT_EQ(Lines(ReadFile(base_ / "chars.txt"))[0], "RED \u00e9 \u2554\u2550\u2557 \u263a ?");
    test::Image shot;
    ASSERT_TRUE(test::ReadPng((base_ / "chars.png").string(), shot));
    int red = 0, grey = 0;
    // A character cell is 8 pixels wide and 16 high. "RED" fills columns 0 to 2, so x runs from 0
    // to 23; column 3 is the blank, and the accented letter in column 4 covers x from 32 to 39.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) red += shot.Pixel(x, y) == test::VgaRgb(4);
        for (int x = 32; x < 40; ++x) grey += shot.Pixel(x, y) == test::VgaRgb(7);
    }
    // Loose limits, 20 of 384 pixels and 10 of 128, so the check depends on the colours and hardly
    // on the shapes of the letters.
    EXPECT_GT(red, 20) << "RED in red";
    EXPECT_GT(grey, 10) << "then the default light grey";
}

TEST_F(StartupTest, TheConsoleSurvivesWhatNoTerminalExpects) {
    // Random bytes, broken UTF-8, other terminals' sequences (title, DCS,
    // the alternate screen, a bogus CSI), then a reset and a line to find.
    WriteFile(base_ / "noise.sh",
              "#!/bin/sh\n"
              "head -c 200000 /dev/urandom\n"
              "printf '\\377\\376\\303 \\033]0;title\\007 \\033P+q544e\\033\\\\ "
              "\\033[?1049h\\033[?1049l \\033[99999;99999H \\033[38;5;300m'\n"
              "printf '\\033c'\n"
              "echo survived\n",
              true);
    // The random bytes differ from run to run, so a failure here need not come back with the next
    // one.
    Outcome o = Cycle({"@ECHO OFF", (base_ / "noise.sh").string(), "PAUSE"}, {}, {}, Input::Null,
                      "wait 0.5\ntext noise.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    std::vector<std::string> screen = Lines(ReadFile(base_ / "noise.txt"));
    ASSERT_EQ(screen.size(), 25u);
    // The reset at the end of the noise clears the screen and puts the cursor at the top, which
    // makes the first row predictable whatever came before.
    EXPECT_EQ(screen[0], "survived");
    // Questions in the noise get the terminal's answers, which the terminal
    // echoes like any input, as a real one does.
    EXPECT_NE(screen[1].find("Press any key to continue . . ."), std::string::npos) << screen[1];
}

// Output that the terminal library (libvterm 0.1.4) cannot take as it comes:
// a C1 control in UTF-8 at the start of a line before an erase, and strings
// (OSC, DCS) with a control after an ESC, also when the string's end comes
// in a later write, a control sequence of twenty parameters, REP with
// nothing printed before it, and a status request for a setting that begins
// with a blank. The console gets past every one of them.
TEST_F(StartupTest, TheConsoleSurvivesWhatBreaksItsTerminalLibrary) {
    WriteFile(base_ / "breaks.sh",
              "#!/bin/sh\n"
              // A reset first, as it clears the screen.
              "printf '\\033c\\033[b seven\\n'\n"
              "printf '\\302\\205\\033[K one\\n'\n"
              "printf '\\033]\\033\\031\\\\ two\\n'\n"
              "printf '\\033P\\033\\177\\\\ three\\n'\n"
              "printf '\\033]\\033\\007\\\\ four\\n'\n"
              "printf '\\033Pi\\001\\033'; sleep 0.2; printf '\\\\ five\\n'\n"
              "printf '\\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20m six\\n'\n"
              "printf 'x\\033[4b eight\\n'\n"
              "printf '\\342\\224\\200\\033[3b ten\\n'\n"
              "printf '\\033P$q \\007 nine\\n'\n"
              "echo survived\n",
              true);
    // The wait leaves room for the script's own pause of 0.2 seconds, which splits one string's
    // end into a later write.
    Outcome o = Cycle({"@ECHO OFF", (base_ / "breaks.sh").string(), "PAUSE"}, {}, {}, Input::Null,
                      "wait 1\ntext breaks.txt\nkey Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    // Searched as a whole and not by rows, since what matters is that the text after each sequence
    // still reaches the screen.
    const std::string screen = ReadFile(base_ / "breaks.txt");
    for (const char* word :
         {"one", "two", "three", "four", "five", "six", "seven", "nine", "survived"}) {
        EXPECT_NE(screen.find(word), std::string::npos) << word << " in\n" << screen;
    }
    // One x printed and repeated 4 times makes five. In the same way one line character repeated 3
    // times makes the four looked for below.
    EXPECT_NE(screen.find("xxxxx eight"), std::string::npos) << "REP repeats what was printed";
    EXPECT_NE(screen.find("\u2500\u2500\u2500\u2500 ten"), std::string::npos)
        << "and a character of several bytes whole";
}

// A program on the console as on xterm: the keys of the window (here the
// input script's) reach it as xterm sends them, and its alternate screen
// gives the screen before it back when it leaves.
TEST_F(StartupTest, TheConsoleIsTheXtermItsTermSays) {
    WriteFile(base_ / "keys.sh",
              "#!/bin/sh\n"
              "printf 'first\\n'\n"
              "printf '\\033[?1049h\\033[?1hsecond'\n"
              "stty raw -echo\n"
              "head -c 19 > " +
                  (base_ / "keys.bin").string() +
                  "\n"
                  "stty sane\n"
                  "printf '\\033[?1l\\033[?1049l'\n",
              true);
    Outcome o = Cycle({"@ECHO OFF", (base_ / "keys.sh").string(), "PAUSE"}, {}, {}, Input::Null,
                      "wait 1\ntext alt.txt\nkey ctrl+Up\nkey Up\nkey alt+x\nkey F12\n"
                      "type \xc3\xa9\nkey ctrl+space\nkey shift+Tab\nwait 1\ntext back.txt\n"
                      "key Enter\n");
    EXPECT_EQ(o.code, 1) << o.err;
    // The alternate screen is blank; the cursor stays on the row it was.
    const std::vector<std::string> alternate = Lines(ReadFile(base_ / "alt.txt"));
    ASSERT_EQ(alternate.size(), 25u) << o.err;
    EXPECT_EQ(alternate[1], "second");
    EXPECT_EQ(ReadFile(base_ / "keys.bin"),
              std::string("\x1b[1;5A\x1bOA\x1bx\x1b[24~\xc3\xa9\0\x1b[Z", 19));
    const std::vector<std::string> back = Lines(ReadFile(base_ / "back.txt"));
    ASSERT_EQ(back.size(), 25u) << o.err;
    EXPECT_EQ(back[0], "first");
}

// ---------------------------------------------------------------------------
// The DOSBox runner

TEST_F(StartupTest, DosboxRunnerRunsTheBatchFile) {
    ASSERT_TRUE(OnPath("dosbox")) << "dosbox is not installed (scripts/install-deps.sh)";
    // The script holds the session open while DOSBox runs.
    Outcome o = Cycle({"@ECHO OFF", "ECHO hello > C:\\OUT.TXT", "C:", "CD \\NELVO"}, {},
                      {"--runner", "dosbox"}, Input::Null, "wait 60\n");
    EXPECT_EQ(o.code, 1) << o.err;
    // DOSBox drops the blank before ">".
    EXPECT_EQ(ReadFile(root_ / "OUT.TXT"), "hello\r\n") << o.err;
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(StartupTest, DosboxRunnerThatCannotStartLetsTheCycleGoOn) {
    ASSERT_TRUE(OnPath("dosbox")) << "dosbox is not installed (scripts/install-deps.sh)";
    Outcome o = Cycle({"ECHO hello > C:\\OUT.TXT"}, {{"SDL_VIDEODRIVER", "no_such_driver"}},
                      {"--runner", "dosbox"}, Input::Null, "wait 60\n");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.err.find("nelvo: DOSBox failed: Exit to error: Can't init SDL"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("once more"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(root_ / "OUT.TXT"));
    EXPECT_EQ(Log().size(), 2u);  // the shell came back all the same
}

// The DOSBox processes of a session whose TMPDIR is tmp.
bool DosboxRunsIn(const fs::path& tmp) {
    return test::FindProcess("/usr/bin/dosbox", tmp.string()) > 0;
}

// However the session ends while DOSBox runs (the end of the input script,
// a signal to nelvo), DOSBox goes with it, and so does the runner's scratch
// folder.
TEST_F(StartupTest, DosboxGoesWithTheSessionHoweverItEnds) {
    ASSERT_TRUE(OnPath("dosbox")) << "dosbox is not installed (scripts/install-deps.sh)";
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "the end of the script");
        const fs::path tmp = base_ / (signal ? "tmp-signal" : "tmp-script");
        fs::create_directories(tmp);
        std::atomic<pid_t> nelvo{0};
        bool ran = false;
        std::thread watcher([&] {
            ran = test::WaitFor([&] { return DosboxRunsIn(tmp); }, std::chrono::seconds(30));
            if (signal && ran) kill(nelvo, SIGTERM);
        });
        // Without a display nobody answers DOSBox's PAUSE: it waits until
        // the session ends.
        Outcome o =
            Cycle({"@ECHO OFF", "PAUSE"}, {{"TMPDIR", tmp.string()}}, {"--runner", "dosbox"},
                  Input::Null, signal ? "wait 60\n" : "wait 3\n", &nelvo);
        watcher.join();
        EXPECT_TRUE(ran) << o.err;
        EXPECT_EQ(o.code, signal ? 128 + SIGTERM : 3) << o.err;
        EXPECT_FALSE(DosboxRunsIn(tmp));
        EXPECT_TRUE(fs::is_empty(tmp)) << "the runner's scratch folder";
    }
}

// DOSBox in nelvo's window waits for the user where there is something to
// read: after a program it cannot find, and at its command prompt until
// exit is typed. A batch file of what DOSBox finds ends by itself.
TEST_F(StartupTest, DosboxInTheWindowWaitsWhereTheUserHasSomethingToRead) {
    ASSERT_TRUE(OnPath("dosbox")) << "dosbox is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    struct Case {
        const char* name;
        std::vector<std::string> batch;
        std::vector<std::vector<std::string>> keys;  // xdotool's, once DOSBox waits
    };
    const Case cases[] = {
        {"found", {"@ECHO OFF", "ECHO found > C:\\OUT.TXT"}, {}},
        {"not found", {"@ECHO OFF", "NOSUCH.EXE", "ECHO after > C:\\OUT.TXT"}, {{"key", "Return"}}},
        {"prompt",
         {"@ECHO OFF", "COMMAND.COM", "ECHO after > C:\\OUT.TXT", "PAUSE"},
         {{"type", "--delay", "30", "exit"}, {"key", "Return"}, {"key", "Return"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path tmp = base_ / "tmp";
        fs::create_directories(tmp);
        fs::remove(log_);
        fs::remove(root_ / "OUT.TXT");
        Outcome o;
        std::thread run([&] {
            o = Cycle(c.batch,
                      {{"NELVO_VIDEO", ""},
                       {"DISPLAY", x.display()},
                       {"MESA_SHADER_CACHE_DISABLE", "true"},
                       {"TMPDIR", tmp.string()}},
                      {"--runner", "dosbox"});
        });
        bool waited = true;
        if (!c.keys.empty()) {
            const bool inside = test::WaitFor([&] { return x.ShowsInside("nelvo", "dosbox"); },
                                              std::chrono::seconds(30));
            EXPECT_TRUE(inside) << "DOSBox in nelvo's window";
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            waited = inside && DosboxRunsIn(tmp);
            for (const std::vector<std::string>& keys : c.keys) {
                x.Tool(keys);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }
        run.join();
        EXPECT_TRUE(waited) << "DOSBox waited for the user";
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_EQ(Log().size(), 2u) << "the shell came back";
        EXPECT_NE(ReadFile(root_ / "OUT.TXT"), "") << o.err;
        EXPECT_FALSE(DosboxRunsIn(tmp));
    }
}

}  // namespace
