// Start and end of the process, its command line and environment.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

std::string g_commandLine;
bool g_ending = false;
void (*g_closeRoutine)() = nullptr;

// What has to happen however the process ends.
void Finish() {
    if (g_ending) return;
    g_ending = true;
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
volatile std::sig_atomic_t g_endSignal = 0;

void OnSignal(int sig) {
    if (g_endSignal) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_endSignal = sig;
}

}  // namespace

void Start(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);
    g_commandLine = UpperAscii(line);

    detail::InitFiles();
    detail::ClockInit();
    // A bad script stops the run before anything else happens.
    detail::ScriptLoad();
    detail::AllowWindow();
    detail::CurrentBackend();
    detail::ScriptResume();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
}

bool StartSession(std::string& error) {
    g_commandLine.clear();
    detail::InitFiles();
    detail::ClockInit();
    detail::ScriptLoad();
    if (!detail::OpenSessionBackend(error)) return false;
    detail::ScriptResume();
    return true;
}

void End(int code) {
    Finish();
    std::exit(code);
}

std::string CommandLine() {
    return g_commandLine;
}

std::string Environ(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

void OnWindowClose(void (*routine)()) {
    g_closeRoutine = routine;
}

namespace detail {

void EndIfSignalled() {
    int sig = g_endSignal;
    if (!sig) return;
    Finish();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void HostCloseRequest() {
    if (GuestCloseRequest()) return;
    if (g_closeRoutine) {
        void (*routine)() = g_closeRoutine;
        g_closeRoutine = nullptr;  // a second close while it runs ends at once
        routine();
    }
    End(1);
}

}  // namespace detail

}  // namespace pc
