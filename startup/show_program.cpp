/*
 * Runs one program as a guest of nelvo's display: connect, start, then serve it until it ends or
 * its connection breaks, and turn the outcome into an exit code.
 */
#include <cstdio>

#include "display_guest.h"
#include "startup.h"

namespace startup {

// argv must not be empty: the messages read argv[0].
int ShowProgram(const std::vector<std::string>& argv) {
    if (!OpenDisplay()) return kExitNoDisplay;
    DisplayGuest guest;
    std::string error;
    if (!guest.Connect(error)) {
        // Without it the program would ask for nelvo's window again.
        std::fprintf(stderr, "nelvo: the display cannot be shared (%s)\n", error.c_str());
        return kExitNoDisplay;
    }
    if (!guest.Start(argv, ChildOptions{}, error)) {
        std::fprintf(stderr, "nelvo: cannot start %s: %s\n", argv[0].c_str(), error.c_str());
        return kExitCannotStart;
    }
    ChildResult result;
    const GuestOutcome served = guest.Serve(result, error);
    if (served != GuestOutcome::Ended) {
        std::fprintf(stderr, "nelvo: %s's display connection %s\n", argv[0].c_str(),
                     served == GuestOutcome::Closed ? "closed while it went on"
                                                    : ("carried " + error).c_str());
        return kExitConnectionBroken;
    }
    // The program's own signal comes first: 15 gives 128 + 15 = 143. A stop request then outranks
    // a normal exit code.
    if (result.signal) return ExitForSignal(result.signal);
    if (StopRequest()) return ExitForSignal(StopRequest());
    return result.exitCode;
}

}  // namespace startup
