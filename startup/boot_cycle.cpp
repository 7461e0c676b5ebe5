#include "startup.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "child_process.h"
#include "console.h"
#include "dosbox_runner.h"
#include "host_runner.h"
#include "locations.h"
#include "platform.h"
#include "session_lock.h"
#include "session_state.h"
#include "session_trace.h"
#include "setup.h"
#include "shell_environment.h"

namespace startup {

namespace fs = std::filesystem;

constexpr int kRunBatch = 2;  // the shell's exit code for "run RUN.BAT, then me"

namespace {

// The window was closed a second time while the shell ran, or while the
// console ran a program: whatever runs gets SIGHUP, and the cycle ends.
void CloseWindow() {
    if (Console* console = SessionConsole()) console->HangUp();
    ChildResult ignored;
    StopChild(Session().shell, SIGHUP, 2.0, ignored);
}

// The install directory's drive and directory become current, as the last
// lines of every RUN.BAT leave them for the next start of the shell.
void EnterInstallDir() {
    std::string dir = kInstallDos;
    pc::ChDrive(pc::UpperAscii(dir[0]));
    pc::ChDir(dir.substr(2));
}

bool IsFile(const std::string& host) {
    std::error_code ec;
    return !host.empty() && fs::is_regular_file(host, ec);
}

struct ShellRun {
    ChildResult result;
    bool broken = false;  // the display connection failed; the cycle must end
};

// What tells one NELVO110.EXE from another: a shell started ahead runs only
// the program that is there when its turn comes.
std::string ProgramStamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::string();
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// Starts the next run of the shell now, while this one runs: it waits at
// its start, having read nothing, until the cycle comes back to it; so a
// program's end brings the desktop back without a process start.
void StartWaitingShell(const std::vector<std::string>& argv, ChildOptions options) {
    std::string error;
    const std::string entry = pc::GuestConnectWaiting(error);
    if (entry.empty()) return;  // it starts when its turn comes, as a first run does
    options.setEnv.push_back(entry);
    SessionState& session = Session();
    session.waitingArgv = argv;
    session.waitingStamp = ProgramStamp(argv[0]);
    session.waiting = StartChild(argv, options);
    PassSignalsTo(session.shell);  // the run that is up, not the one that waits
    pc::GuestStarted();
    if (session.waiting.pid < 0) pc::GuestDropWaiting();
}

// Lets the waiting shell go: it ends without having run.
void DropWaitingShell() {
    Child& waiting = Session().waiting;
    pc::GuestDropWaiting();
    if (waiting.pid < 0) return;
    ChildResult ignored;
    if (!WaitChild(waiting, 1.0, ignored)) StopChild(waiting, SIGKILL, 1.0, ignored);
    waiting = Child{};
}

// However the session ends (the cycle's end, a close, the end of an input
// script): the program on the console goes, and what the session made for
// its runs with it.
void EndSession() {
    if (Console* console = SessionConsole()) console->HangUp();
    DropWaitingShell();
    RemoveScratch();
    if (!Session().positionFile.empty()) unlink(Session().positionFile.c_str());
}

// The waiting shell becomes the shell, if it is a run of argv and of the
// program there now.
bool ResumeWaitingShell(const std::vector<std::string>& argv) {
    SessionState& session = Session();
    if (session.waiting.pid < 0) return false;
    if (session.waitingArgv != argv || session.waitingStamp != ProgramStamp(argv[0]) ||
        !pc::GuestResume()) {
        DropWaitingShell();
        return false;
    }
    session.shell = session.waiting;
    session.waiting = Child{};
    PassSignalsTo(session.shell);
    return true;
}

// One run of the shell, which shows its screen in our display. When it has
// shown it, the run after it (next) is started to wait for its turn.
ShellRun RunShell(const std::vector<std::string>& argv, const ChildOptions& options,
                  const std::vector<std::string>& next) {
    ShellRun run;
    std::string error;
    Child& shell = Session().shell;
    Trace("shell-start", argv.size() > 1 ? argv[1] : "");
    if (!ResumeWaitingShell(argv)) {
        ChildOptions own = options;
        std::string entry = pc::GuestConnect(error);
        if (entry.empty()) {
            std::fprintf(stderr,
                         "nelvo: the display cannot be shared (%s); the shell opens its own\n",
                         error.c_str());
        } else {
            own.setEnv.push_back(entry);
        }
        shell = StartChild(argv, own);
        pc::GuestStarted();
        if (shell.pid < 0) {
            run.result.error = shell.error;
            pc::GuestEnd();
            return run;
        }
    }
    bool shown = false;
    const GuestRun served = ServeChild(shell, run.result, error, [&] {
        if (!shown && pc::IsGraphicsMode()) {
            // The first picture of the graphics screen: on a re-entry, the
            // desktop as the shell left it.
            shown = true;
            Trace("desktop-shown");
            if (Session().waiting.pid < 0) StartWaitingShell(next, options);
        }
    });
    if (served == GuestRun::Closed) {
        std::fprintf(stderr,
                     "nelvo: the shell closed its display connection and went on; ending "
                     "the session\n");
    } else if (served == GuestRun::Broken) {
        std::fprintf(stderr,
                     "nelvo: the shell's display connection carried %s; ending the session\n",
                     error.c_str());
    }
    run.broken = served != GuestRun::Ended;
    pc::GuestEnd();
    Trace("shell-end", std::to_string(run.result.exitCode));
    return run;
}

// This process's largest resident set so far, in KB.
long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int RunBootCycle(const CycleOptions& options) {
    Session().positionFile = PrepareShellEnvironment(options.root, options.home);
    std::atexit(EndSession);
    if (!LockInstall(options.root)) {
        std::fprintf(stderr, "nelvo: the install in %s is in use by another nelvo run\n",
                     options.root.c_str());
        return kExitInstallInUse;
    }
    if (!OpenDisplay(CloseWindow)) return kExitNoDisplay;

    const std::string installDos = kInstallDos;
    std::string shell = pc::HostPath(installDos + "\\NELVO110.EXE");
    if (!IsFile(shell)) {
        if (!SetUp(options.root)) return 1;
        shell = pc::HostPath(installDos + "\\NELVO110.EXE");
    } else {
        // A failed update leaves the old programs, which still run.
        UpdatePrograms(options.root);
    }
    Console console;
    std::string error;
    if (!console.Open(error)) {
        std::fprintf(stderr, "nelvo: %s\n", error.c_str());
        return 1;
    }
    SetSessionConsole(&console);
    ChildOptions shellOptions;
    shellOptions.directory = pc::HostPath(installDos);

    // However the cycle ends, a shell waiting for its turn goes with it.
    struct DropWaitingAtEnd {
        ~DropWaitingAtEnd() { DropWaitingShell(); }
    } dropWaitingAtEnd;
    std::vector<std::string> argv = {shell, "/BOOT"};
    const std::vector<std::string> reentry = {shell};
    for (;;) {
        ShellRun run = RunShell(argv, shellOptions, reentry);
        const ChildResult& r = run.result;
        if (!r.started) {
            std::fprintf(stderr, "nelvo: cannot start %s: %s\n", shell.c_str(), r.error.c_str());
            return 127;
        }
        if (run.broken) return kExitConnectionBroken;
        if (r.signal) {
            std::fprintf(stderr, "nelvo: the shell was killed by signal %d (%s)\n", r.signal,
                         SignalName(r.signal).c_str());
            return 128 + r.signal;
        }
        if (StopRequest()) return 128 + StopRequest();
        if (r.exitCode != kRunBatch) return r.exitCode;

        Trace("batch-start");
        console.Show();
        std::string batch = pc::HostPath(installDos + "\\DATA\\TEMP\\RUN.BAT");
        if (!IsFile(batch)) {
            std::fprintf(stderr, "nelvo: the shell left no %s\\DATA\\TEMP\\RUN.BAT to run\n",
                         installDos.c_str());
        } else if (options.runner == Runner::Dosbox) {
            RunBatchInDosbox(batch, console);
        } else {
            EnterInstallDir();
            RunBatchOnHost(batch, console);
        }
        Trace("batch-end", "nelvo-peak-kb " + std::to_string(PeakKb()));
        if (StopRequest()) return 128 + StopRequest();
        argv = reentry;
    }
}

}  // namespace startup
