#include "child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace startup {

static volatile sig_atomic_t g_child = 0;
static volatile sig_atomic_t g_stopSignal = 0;

// Keeps at most this much of a child's output: the end is what tells.
constexpr size_t kOutputLimit = 256 * 1024;

static void PassOn(int sig) {
    g_stopSignal = sig;
    if (g_child > 0) kill(static_cast<pid_t>(g_child), sig);
}

namespace {

// The signal handling of one child's lifetime.
class SignalGuard {
   public:
    SignalGuard() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInt_);
        sigaction(SIGQUIT, &ignore, &oldQuit_);
        struct sigaction pass {};
        pass.sa_handler = PassOn;
        sigemptyset(&pass.sa_mask);
        sigaction(SIGTERM, &pass, &oldTerm_);
        sigaction(SIGHUP, &pass, &oldHup_);
    }
    ~SignalGuard() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGQUIT, &oldQuit_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGHUP, &oldHup_, nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // In the child, before exec: what we were started with, except that our
    // own handlers go back to the default. Async-signal-safe.
    void RestoreInChild() const {
        RestoreOne(SIGINT, oldInt_);
        RestoreOne(SIGQUIT, oldQuit_);
        RestoreOne(SIGTERM, oldTerm_);
        RestoreOne(SIGHUP, oldHup_);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGPIPE, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }

   private:
    static void RestoreOne(int sig, const struct sigaction& old) {
        struct sigaction act {};
        act.sa_handler = old.sa_handler == SIG_IGN ? SIG_IGN : SIG_DFL;
        sigemptyset(&act.sa_mask);
        sigaction(sig, &act, nullptr);
    }

    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
};

}  // namespace

static std::string EnvName(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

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

static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

static bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

static void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

std::string FindOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

std::string SignalName(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : std::string("SIG?");
}

int StopRequest() {
    return g_stopSignal;
}

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    if (argv.empty()) {
        result.error = "no program";
        return result;
    }
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        program = FindOnPath(program);
        if (program.empty()) {
            result.error = "not found";
            return result;
        }
    }

    // Everything the child needs is made before the fork: after it, the
    // child only calls async-signal-safe functions.
    std::vector<std::string> args = argv;
    std::vector<char*> argp = Pointers(args);
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> envp = Pointers(env);
    const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();

    int report[2];  // the child's errno when exec fails; closed by exec
    if (pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    int output[2] = {-1, -1};
    if (options.captureOutput && pipe2(output, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return result;
    }

    SignalGuard guard;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        guard.RestoreInChild();
        int err = 0;
        if (directory && chdir(directory) != 0) err = errno;
        if (!err && options.captureOutput) {
            if (dup2(output[1], 1) < 0 || dup2(output[1], 2) < 0) err = errno;
        }
        if (!err) {
            execve(program.c_str(), argp.data(), envp.data());
            err = errno;
        }
        WriteAll(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    if (options.captureOutput) close(output[1]);
    if (pid < 0) {
        result.error = std::strerror(errno);
        close(report[0]);
        if (options.captureOutput) close(output[0]);
        return result;
    }
    g_child = pid;
    if (g_stopSignal) kill(pid, g_stopSignal);

    int childErr = 0;
    ssize_t got;
    do {
        got = read(report[0], &childErr, sizeof childErr);
    } while (got < 0 && errno == EINTR);
    close(report[0]);

    if (options.captureOutput) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.output.append(buffer, static_cast<size_t>(n));
            if (result.output.size() > kOutputLimit) {
                result.output.erase(0, result.output.size() - kOutputLimit);
            }
        }
        close(output[0]);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;

    if (got == static_cast<ssize_t>(sizeof childErr)) {
        result.error = std::strerror(childErr);
        return result;
    }
    result.started = true;
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace startup
