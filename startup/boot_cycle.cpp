#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "display_guest.h"
#include "dosbox_runner.h"
#include "host_runner.h"
#include "locations.h"
#include "platform.h"
#include "session_lock.h"
#include "session_state.h"
#include "session_trace.h"
#include "setup.h"
#include "shell_environment.h"
#include "startup.h"

namespace startup {

constexpr int kRunBatch = 2;  // the shell's exit code for "run RUN.BAT, then me"

namespace {

// How one run of the shell went.
struct ShellOutcome {
    ChildResult result;
    bool broken = false;  // the display connection failed; the cycle must end
};

// Starts the next run of the shell now, while this one runs: it waits at
// its start, having read nothing, until the cycle comes back to it; so a
// program's end brings the desktop back without a process start.
void StartNextShell(const std::vector<std::string>& argv, const ChildOptions& options) {
    DisplayGuest& next = Session().nextShell;
    std::string error;
    // Without a connection it starts when its turn comes, as a first run does.
    if (next.ConnectWaiting(error)) next.Start(argv, options, error);
}

// However the session ends (the cycle's end, a close, the end of an input
// script): the program that runs goes, and what the session made for its
// runs with it.
void EndSession() {
    HangUpRunningChild();
    Session().nextShell.Drop();
    RemoveScratch();
}

// One run of the shell, which shows its screen in our display: the one
// started ahead for it, if that is a run of argv, or a new one. When it has
// shown its screen, the run after it (next) is started to wait for its turn.
ShellOutcome RunShell(const std::vector<std::string>& argv, const ChildOptions& options,
                      const std::vector<std::string>& next, Console& console) {
    ShellOutcome run;
    std::string error;
    DisplayGuest shell;
    Trace("shell-start", argv.size() > 1 ? argv[1] : "");
    if (Session().nextShell.Resume(argv)) {
        std::swap(shell, Session().nextShell);
    } else {
        if (!shell.Connect(error)) {
            std::fprintf(stderr,
                         "nelvo: the display cannot be shared (%s); the shell opens its own\n",
                         error.c_str());
        }
        if (!shell.Start(argv, options, run.result.error)) return run;
    }
    bool shown = false;
    const GuestOutcome served = shell.Serve(run.result, error, &console, [&] {
        if (!shown && pc::IsGraphicsMode()) {
            // The first picture of the graphics screen: on a re-entry, the
            // desktop as the shell left it.
            shown = true;
            Trace("desktop-shown");
            if (!Session().nextShell.Waiting()) StartNextShell(next, options);
        }
    });
    if (served == GuestOutcome::Closed) {
        std::fprintf(stderr,
                     "nelvo: the shell closed its display connection and went on; ending "
                     "the session\n");
    } else if (served == GuestOutcome::Broken) {
        std::fprintf(stderr,
                     "nelvo: the shell's display connection carried %s; ending the session\n",
                     error.c_str());
    }
    run.broken = served != GuestOutcome::Ended;
    Trace("shell-end", std::to_string(run.result.exitCode));
    return run;
}

// This process's largest resident set so far, in KB: its own high-water
// mark, which begins at its exec (getrusage's maxrss would count the
// program that started us too).
long PeakKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

int RunBootCycle(const CycleOptions& options) {
    PrepareShellEnvironment(options.root, options.home);
    // The session's record is made first, so that it is destroyed only
    // after EndSession has used it: exit runs the two in reverse order.
    Session();
    std::atexit(EndSession);
    if (!LockInstall(options.root)) {
        std::fprintf(stderr, "nelvo: the install in %s is in use by another nelvo run\n",
                     options.root.c_str());
        return kExitInstallInUse;
    }
    if (!OpenDisplay()) return kExitNoDisplay;

    const std::string installDos = kInstallDos;
    const std::string shellDos = installDos + "\\" + kShellDos;
    std::string shell = pc::HostPath(shellDos);
    if (!IsFile(shell)) {
        if (!SetUp(options.root)) return 1;
        shell = pc::HostPath(shellDos);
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
    ChildOptions shellOptions;
    shellOptions.directory = pc::HostPath(installDos);

    // However the cycle ends, a shell waiting for its turn goes with it.
    struct DropNextAtEnd {
        ~DropNextAtEnd() { Session().nextShell.Drop(); }
    } dropNextAtEnd;
    std::vector<std::string> argv = {shell, "/BOOT"};
    const std::vector<std::string> reentry = {shell};
    for (;;) {
        ShellOutcome run = RunShell(argv, shellOptions, reentry, console);
        const ChildResult& r = run.result;
        if (!r.started) {
            std::fprintf(stderr, "nelvo: cannot start %s: %s\n", shell.c_str(), r.error.c_str());
            return kExitCannotStart;
        }
        if (run.broken) return kExitConnectionBroken;
        if (r.signal) {
            std::fprintf(stderr, "nelvo: the shell was killed by signal %d (%s)\n", r.signal,
                         SignalName(r.signal).c_str());
            return ExitForSignal(r.signal);
        }
        if (StopRequest()) return ExitForSignal(StopRequest());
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
        if (StopRequest()) return ExitForSignal(StopRequest());
        argv = reentry;
    }
}

}  // namespace startup
