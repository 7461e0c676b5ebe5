// Starting the programs of a boot cycle: the shell, the programs of RUN.BAT,
// DOSBox. One runs at a time (RunsNow); signals that ask us to stop are
// passed on to it.
#pragma once

#include <sys/types.h>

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

// Starts argv[0] (a path, or a name looked up on PATH) without waiting.
Child StartChild(const std::vector<std::string>& argv, const ChildOptions& options = {});
// The child runs now, until it has ended: the stop signals go on to it (one
// that came before it started too), and HangUpRunningChild reaches it. It
// must stay where it is until then.
void RunsNow(Child& child);
// The window is closing: the child that runs now gets SIGHUP, and SIGKILL
// if it is still there two seconds later.
void HangUpRunningChild();
// The window's close routine (pc::OnWindowClose). While the child that runs
// now asks first (AskBeforeClose), the first close only asks (CloseAsked);
// a close after that, or at any other time, hangs the child up and ends
// nelvo.
void CloseOfWindow();
// Whether a close of the window asks first while the child that runs now
// runs; either way a question asked is forgotten.
void AskBeforeClose(bool ask);
// A close came and asks whether to end the child that runs now.
bool CloseAsked();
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

// From now on SIGTERM and SIGHUP end the cycle after the child that runs
// now, which they are passed on to; SIGINT and SIGQUIT only go on to the child.
void HandleStopSignals();
// The signal (SIGTERM or SIGHUP) that asked us to stop; 0 when none has.
int StopRequest();
// Whether a child stopped, went on or ended since the last call (SIGCHLD).
bool TakeChildChange();

// The full name of a program on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

// "SIGSEGV" for 11, and so on; "SIG?" for an unknown number.
std::string SignalName(int sig);

}  // namespace startup
