// Start and end of the process, its command line and environment.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

detail::ProcessState& Process() {
    return detail::TheMachine().process;
}

// What has to happen however the process ends.
void Finish() {
    if (Process().ending) return;
    Process().ending = true;
    detail::ScriptSave();
    detail::FinishBackend();
    std::string shot = Environ("NELVO_SHOT");
    if (!shot.empty()) detail::WriteScreenPng(shot, true);
    detail::CloseAllFiles();
    std::fflush(stdout);
}

// A signal to end only sets a flag (all a handler may safely do); the next
// poll of the program does the ending's work and then lets the signal take
// its course. A second signal ends the process at once.
void OnSignal(int sig) {
    volatile std::sig_atomic_t& endSignal = Process().endSignal;
    if (endSignal) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    endSignal = sig;
    WakeFromSignal();
}

}  // namespace

void WakeFromSignal() {
    const int fd = Process().wakeWrite;
    if (fd < 0) return;
    const int saved = errno;
    const char byte = 0;
    ssize_t ignored = write(fd, &byte, 1);  // a full pipe wakes the wait just as well
    (void)ignored;
    errno = saved;
}

void Start(int argc, char** argv, const WindowSource* window) {
    detail::AwaitGuestTurn();
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);

    detail::ResetMachine();
    Process().commandLine = UpperAscii(line);
    Process().arguments.assign(argv, argv + argc);
    detail::InitFiles();
    detail::ClockInit();
    // A bad script stops the run before anything else happens.
    detail::ScriptLoad();
    detail::AllowWindow(window);
    detail::CurrentBackend();
    detail::ScriptResume();
    detail::OpenWakePipe();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
}

void End(int code) {
    Finish();
    std::exit(code);
}

std::string CommandLine() {
    return Process().commandLine;
}

std::string Environ(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

void OnWindowClose(void (*routine)()) {
    Process().closeRoutine = routine;
}

namespace detail {

void OpenWakePipe() {
    ProcessState& process = Process();
    if (process.wakeRead >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    process.wakeRead = fds[0];
    process.wakeWrite = fds[1];
}

void EndIfSignalled() {
    int sig = Process().endSignal;
    if (!sig) return;
    Finish();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void CloseRequest() {
    void (*routine)() = Process().closeRoutine;
    if (!routine) End(1);
    Process().closeRoutine = nullptr;  // a second close while it runs ends at once
    routine();
    Process().closeRoutine = routine;  // it let the program go on
}

}  // namespace detail

}  // namespace pc
