#include "show_program.h"

#include <csignal>
#include <cstdio>

#include "child_process.h"
#include "platform.h"

namespace startup {

namespace {

constexpr int kDisplayUnavailable = 69;
constexpr int kConnectionBroken = 70;

Child& Shown() {
    static Child child;
    return child;
}

// The window was closed a second time while the program ran.
void CloseWindow() {
    ChildResult ignored;
    StopChild(Shown(), SIGHUP, 2.0, ignored);
}

}  // namespace

int ShowProgram(const std::vector<std::string>& argv) {
    std::string error;
    if (!pc::StartSession(error)) {
        std::fprintf(stderr, "nelvo: %s\n", error.c_str());
        return kDisplayUnavailable;
    }
    HandleStopSignals();
    pc::OnWindowClose(CloseWindow);
    std::string entry = pc::GuestConnect(error);
    if (entry.empty()) {
        // Without it the program would ask for nelvo's window again.
        std::fprintf(stderr, "nelvo: the display cannot be shared (%s)\n", error.c_str());
        return kDisplayUnavailable;
    }
    ChildOptions options;
    options.setEnv.push_back(entry);
    Child& child = Shown();
    child = StartChild(argv, options);
    pc::GuestStarted();
    ChildResult result;
    if (child.pid < 0) {
        pc::GuestEnd();
        std::fprintf(stderr, "nelvo: cannot start %s: %s\n", argv[0].c_str(), child.error.c_str());
        return 127;
    }
    pc::WatchDescriptor(child.pidfd);
    bool broken = false;
    for (;;) {
        pc::GuestState state = pc::ServeGuest(1.0, error);
        if (ChildEnded(child, result)) break;
        if (state == pc::GuestState::Running) continue;
        if (state == pc::GuestState::Closed && WaitChild(child, 2.0, result)) break;
        std::fprintf(stderr, "nelvo: %s's display connection %s\n", argv[0].c_str(),
                     state == pc::GuestState::Closed ? "closed while it went on"
                                                     : ("carried " + error).c_str());
        broken = true;
        StopChild(child, SIGTERM, 2.0, result);
        break;
    }
    pc::GuestEnd();
    if (broken) return kConnectionBroken;
    if (result.signal) return 128 + result.signal;
    if (StopRequest()) return 128 + StopRequest();
    return result.exitCode;
}

}  // namespace startup
