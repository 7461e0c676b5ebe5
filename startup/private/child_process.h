// Starting the programs of a boot cycle: the shell, the programs of RUN.BAT,
// DOSBox. One runs at a time; signals that ask us to stop are passed on to it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace startup {

struct ChildOptions {
    std::string directory;            // working directory; empty keeps ours
    std::vector<std::string> setEnv;  // "NAME=value" entries over our environment
    std::vector<std::string> unsetEnv;
    // A terminal device: the child leads a session of its own with it as
    // its controlling terminal and its standard input, output and error.
    std::string terminal;
    // Without a terminal: standard output and error go here (-1 keeps
    // ours), and standard input is /dev/null.
    int output = -1;
};

// A started child. pidfd becomes readable when it has ended.
struct Child {
    pid_t pid = -1;
    int pidfd = -1;
    bool session = false;  // it leads a session (and process group) of its own
    std::string error;     // why it could not be started; pid is -1 then
};

struct ChildResult {
    bool started = false;  // false: the program could not be started (see error)
    int exitCode = 0;      // when it ended normally
    int signal = 0;        // above 0: it was killed by this signal
    std::string error;     // why it could not be started
};

// Starts argv[0] (a path, or a name looked up on PATH) without waiting. The
// stop signals go on to it from now on (see HandleStopSignals).
Child StartChild(const std::vector<std::string>& argv, const ChildOptions& options = {});
// The stop signals go on to this child instead: the one that runs, when a
// child was started that is not running yet.
void PassSignalsTo(const Child& child);
// True once the child has ended, with how in result; it is then reaped
// and its pidfd closed. With wait, blocks until then.
bool ChildEnded(Child& child, ChildResult& result, bool wait = false);
// Waits up to seconds for the child to end; true when it has (see ChildEnded).
bool WaitChild(Child& child, double seconds, ChildResult& result);
// Sends a signal to the child (to its whole session when it leads one).
void SignalChild(const Child& child, int sig);
// Ends the child: sig first, then, if it is still there after the grace
// period, SIGKILL.
void StopChild(Child& child, int sig, double graceSeconds, ChildResult& result);

// From now on SIGTERM and SIGHUP end the cycle after the running child,
// which they are passed on to; SIGINT and SIGQUIT only go on to the child.
void HandleStopSignals();
// The signal (SIGTERM or SIGHUP) that asked us to stop; 0 when none has.
int StopRequest();

// Opens nelvo's display (its window, or headless) for the children to draw
// in, with HandleStopSignals and onClose for the window's close button.
// False, after saying why on stderr, when there is no display.
bool OpenDisplay(void (*onClose)());

// How a child that draws in our display as its guest ended.
enum class GuestRun {
    Ended,   // by itself
    Closed,  // it closed its display connection and went on: stopped
    Broken,  // its connection carried what is no message (error says what): stopped
};
// Serves the display to a started child until it ends, calling eachTurn
// after every turn; a child that Closed or Broke is stopped with SIGTERM.
GuestRun ServeChild(Child& child, ChildResult& result, std::string& error,
                    const std::function<void()>& eachTurn = {});

// The full name of a program on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

// "SIGSEGV" for 11, and so on; "SIG?" for an unknown number.
std::string SignalName(int sig);

}  // namespace startup
