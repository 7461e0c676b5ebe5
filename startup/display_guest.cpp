#include "display_guest.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "platform.h"

namespace startup {

namespace {

// A program asked to stop has this long to end while it is served.
constexpr std::chrono::seconds kStopGrace{2};

// What tells one program file from another: a program started ahead runs
// only the one that is there when its turn comes.
std::string ProgramStamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::string();
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

bool OpenDisplay() {
    std::string error;
    if (!pc::StartSession(error)) {
        std::fprintf(stderr, "nelvo: %s\n", error.c_str());
        return false;
    }
    HandleStopSignals();
    pc::OnWindowClose(CloseOfWindow);
    return true;
}

bool DisplayGuest::Connect(std::string& error) {
    entry_ = pc::GuestConnect(error);
    connected_ = !entry_.empty();
    return connected_;
}

bool DisplayGuest::ConnectWaiting(std::string& error) {
    entry_ = pc::GuestConnectWaiting(error);
    connected_ = !entry_.empty();
    waiting_ = connected_;
    return connected_;
}

bool DisplayGuest::Start(const std::vector<std::string>& argv, ChildOptions options,
                         std::string& error) {
    if (connected_) options.setEnv.push_back(entry_);
    argv_ = argv;
    if (waiting_) stamp_ = ProgramStamp(argv[0]);
    child_ = StartChild(argv, options);
    pc::GuestStarted();
    if (child_.pid >= 0) return true;
    error = child_.error;
    if (waiting_) {
        pc::GuestDropWaiting();
        waiting_ = false;
    } else {
        pc::GuestEnd();
    }
    connected_ = false;
    return false;
}

bool DisplayGuest::Waiting() const {
    return waiting_;
}

bool DisplayGuest::Resume(const std::vector<std::string>& argv) {
    if (!waiting_) return false;
    if (argv_ != argv || stamp_ != ProgramStamp(argv[0]) || !pc::GuestResume()) {
        Drop();
        return false;
    }
    waiting_ = false;
    return true;
}

void DisplayGuest::Drop() {
    if (!waiting_) return;
    pc::GuestDropWaiting();
    waiting_ = false;
    connected_ = false;
    ChildResult ignored;
    if (!WaitChild(child_, 1.0, ignored)) StopChild(child_, SIGKILL, 1.0, ignored);
}

GuestOutcome DisplayGuest::Serve(ChildResult& result, std::string& error,
                                 const std::function<void()>& eachTurn) {
    using Clock = std::chrono::steady_clock;
    RunsNow(child_);
    pc::WatchDescriptor(child_.pidfd);
    GuestOutcome outcome = GuestOutcome::Ended;
    Clock::time_point stopBy{};
    for (;;) {
        const pc::GuestState state = pc::ServeGuest(1.0, error);
        if (eachTurn) eachTurn();
        if (ChildEnded(child_, result)) break;
        if (state == pc::GuestState::Running) {
            if (!StopRequest()) continue;
            // It has the stop signal, and a little while to end as it will.
            if (stopBy == Clock::time_point{}) stopBy = Clock::now() + kStopGrace;
            if (Clock::now() < stopBy) continue;
            StopChild(child_, SIGTERM, 2.0, result);
            break;
        }
        if (state == pc::GuestState::Closed && WaitChild(child_, 2.0, result)) break;
        StopChild(child_, SIGTERM, 2.0, result);
        outcome = state == pc::GuestState::Closed ? GuestOutcome::Closed : GuestOutcome::Broken;
        break;
    }
    pc::GuestEnd();
    connected_ = false;
    return outcome;
}

}  // namespace startup
