#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform.h"
#include "session_state.h"

namespace startup {

// The child that runs now, the one record of it: the signal handler passes
// the stop signals on to it by its pid, and the window's close hangs it up.
// Of the rest nothing is reached from a handler.
struct RunningChildRecord {
    volatile sig_atomic_t pid = 0;
    volatile sig_atomic_t session = 0;
    volatile sig_atomic_t stopSignal = 0;
    volatile sig_atomic_t childChanged = 0;  // a child stopped, went on or ended
    Child* child = nullptr;
    bool askFirst = false;    // a close of the window asks before it ends the child
    bool closeAsked = false;  // and it has
};
static RunningChildRecord g_running;

static void PassOn(int sig) {
    if (sig == SIGTERM || sig == SIGHUP) g_running.stopSignal = sig;
    pid_t pid = static_cast<pid_t>(g_running.pid);
    if (pid > 0) kill(g_running.session ? -pid : pid, sig);
    pc::WakeFromSignal();
}

static void ChildChanged(int) {
    g_running.childChanged = 1;
    pc::WakeFromSignal();
}

void HandleStopSignals() {
    struct sigaction pass {};
    pass.sa_handler = PassOn;
    sigemptyset(&pass.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &pass, nullptr);
    // A child that stops wakes us, as one that ends does (by its pidfd).
    struct sigaction changed {};
    changed.sa_handler = ChildChanged;
    changed.sa_flags = SA_RESTART;
    sigemptyset(&changed.sa_mask);
    sigaction(SIGCHLD, &changed, nullptr);
}

int StopRequest() {
    return g_running.stopSignal;
}

bool TakeChildChange() {
    const bool changed = g_running.childChanged != 0;
    g_running.childChanged = 0;
    return changed;
}

void RunsNow(Child& child) {
    g_running.pid = 0;  // never a pid with the other one's session flag
    g_running.session = child.session;
    g_running.pid = child.pid > 0 ? child.pid : 0;
    g_running.child = &child;
    // A stop signal that came while no child ran is this one's too.
    if (g_running.stopSignal) SignalChild(child, g_running.stopSignal);
}

static void NoLongerRuns(const Child& child) {
    if (g_running.child != &child) return;
    g_running.pid = 0;
    g_running.child = nullptr;
    g_running.askFirst = false;
    g_running.closeAsked = false;
}

void HangUpRunningChild() {
    if (!g_running.child) return;
    ChildResult ignored;
    StopChild(*g_running.child, SIGHUP, 2.0, ignored);
}

void CloseOfWindow() {
    if (g_running.child && g_running.askFirst && !g_running.closeAsked) {
        g_running.closeAsked = true;
        return;
    }
    HangUpRunningChild();
    pc::End(1);
}

void AskBeforeClose(bool ask) {
    g_running.askFirst = ask;
    g_running.closeAsked = false;
}

bool CloseAsked() {
    return g_running.closeAsked;
}

// An entry without "=" is returned whole, as find then gives npos.
static std::string EnvName(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// Drops inherited entries that options set or unset, then appends setEnv. With "TERM=xterm" in
// setEnv, an inherited "TERM=linux" is left out, so the child doesn't find two values. A name in
// both lists ends up set.
static std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
    std::vector<std::string> env;
    auto overridden = [&](const std::string& name) {
        for (const std::string& e : options.setEnv) {
            if (EnvName(e) == name) return true;
        }
        for (const std::string& n : options.unsetEnv) {
            if (n == name) return true;
        }
        return false;
    };
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (!overridden(EnvName(entry))) env.push_back(entry);
    }
    for (const std::string& e : options.setEnv) env.push_back(e);
    return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the spawn is done. The null at the end marks the end of the list for exec.
static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Directories usually carry execute permission too, hence the test for a regular file.
static bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // As a shell does, a program found once is looked for there first, for
    // as long as PATH is the same.
    SessionState& session = Session();
    // Results hold for one exact value of PATH; any change to it empties the cache.
    if (session.onPathFor != dirs) {
        session.onPath.clear();
        session.onPathFor = dirs;
    }
    auto known = session.onPath.find(name);
    if (known != session.onPath.end()) {
        // The file may have gone since it was found, so it is tested again; if it fails, the full
        // search below runs.
        if (IsExecutableFile(known->second)) return known->second;
        session.onPath.erase(known);
    }
    size_t start = 0;
    // With <=, an empty entry at the end still counts: for "/bin:" start becomes 5, equal to the
    // size, and the last turn searches ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) {
            // A name looked up in the working directory (an empty or relative
            // entry) is not kept: that directory changes.
            if (dir[0] == '/') {
                // Keeps the cache bounded: past 256 names it starts again from empty.
                if (session.onPath.size() > 256) session.onPath.clear();
                session.onPath[name] = candidate;
            }
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// sigabbrev_np gives the name without its "SIG", or null for a number it doesn't know.
std::string SignalName(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : std::string("SIG?");
}

Child StartChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    Child child;
    if (argv.empty()) {
        child.error = "no program";
        return child;
    }
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        program = FindOnPath(program);
        if (program.empty()) {
            child.error = "not found";
            return child;
        }
    }
    std::vector<std::string> args = argv;
    std::vector<char*> argp = Pointers(args);
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> envp = Pointers(env);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Every signal as a program finds it at its start. Naming them all also
    // saves the spawn asking after each one before it sets it.
    sigset_t defaults, none;
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (!options.terminal.empty()) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    }
    if (!options.terminal.empty()) {
        // Opened by the leader of a new session, the terminal becomes its
        // controlling terminal: Ctrl+C and hang-ups reach the program.
        posix_spawn_file_actions_addopen(&actions, 0, options.terminal.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (options.output >= 0) {
            posix_spawn_file_actions_adddup2(&actions, options.output, 1);
            posix_spawn_file_actions_adddup2(&actions, options.output, 2);
        }
    }
    pid_t pid = -1;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        child.error = err == ENOENT ? "not found" : std::strerror(err);
        return child;
    }
    child.pid = pid;
    child.session = !options.terminal.empty();
    child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return child;
}

bool ChildEnded(Child& child, ChildResult& result, bool wait) {
    if (child.pid <= 0) return true;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(child.pid, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    result.started = true;
    if (got > 0 && WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    } else if (got > 0 && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    if (child.pidfd >= 0) {
        pc::UnwatchDescriptor(child.pidfd);
        close(child.pidfd);
    }
    NoLongerRuns(child);
    child.pid = -1;
    child.pidfd = -1;
    return true;
}

void SignalChild(const Child& child, int sig) {
    // The test matters: kill with pid -1 would signal every process we may signal.
    if (child.pid > 0) kill(child.session ? -child.pid : child.pid, sig);
}

// Tests the child before the time, so even 0 seconds gives one look. The monotonic clock keeps
// changes of the system time out of the wait.
bool WaitChild(Child& child, double seconds, ChildResult& result) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (ChildEnded(child, result)) return true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        double spent =
            static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (spent >= seconds) return false;
        if (child.pidfd >= 0) {
            pollfd p{child.pidfd, POLLIN, 0};
            // The added millisecond keeps the loop from spinning: with 0.0004 s left the cast
            // gives 0, and poll waits 1 ms.
            poll(&p, 1, static_cast<int>((seconds - spent) * 1000) + 1);
        } else {
            timespec step{0, 10'000'000};
            nanosleep(&step, nullptr);
        }
    }
}

void StopChild(Child& child, int sig, double graceSeconds, ChildResult& result) {
    if (child.pid <= 0) return;
    SignalChild(child, sig);
    if (WaitChild(child, graceSeconds, result)) return;
    SignalChild(child, SIGKILL);
    // SIGKILL can't be caught or ignored, so this waits without a limit in order to reap the
    // child.
    ChildEnded(child, result, true);
}

}  // namespace startup
