#include "startup.h"

#include <csignal>
#include <cstdio>

#include "child_process.h"
#include "platform.h"

namespace startup {

namespace {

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
    if (!OpenDisplay(CloseWindow)) return kExitNoDisplay;
    std::string error;
    std::string entry = pc::GuestConnect(error);
    if (entry.empty()) {
        // Without it the program would ask for nelvo's window again.
        std::fprintf(stderr, "nelvo: the display cannot be shared (%s)\n", error.c_str());
        return kExitNoDisplay;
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
    const GuestRun served = ServeChild(child, result, error);
    if (served != GuestRun::Ended) {
        std::fprintf(
            stderr, "nelvo: %s's display connection %s\n", argv[0].c_str(),
            served == GuestRun::Closed ? "closed while it went on" : ("carried " + error).c_str());
    }
    const bool broken = served != GuestRun::Ended;
    pc::GuestEnd();
    if (broken) return kExitConnectionBroken;
    if (result.signal) return 128 + result.signal;
    if (StopRequest()) return 128 + StopRequest();
    return result.exitCode;
}

}  // namespace startup
