#include "display_guest.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console.h"
#include "platform.h"

namespace startup {

namespace {

// A program asked to stop has this long to end while it is served.
constexpr std::chrono::seconds kStopGrace{2};
// A program that has not answered for this long is told of.
constexpr double kQuietTold = 5.0;

// Whether a process is stopped (by SIGSTOP, SIGTSTP or a debugger).
bool Stopped(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() &&
           (line[name + 2] == 'T' || line[name + 2] == 't');
}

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
    if (argv_ != argv || stamp_ != ProgramStamp(argv[0])) {
        Drop();
        return false;
    }
    if (!pc::GuestResume()) {
        // It did not answer its go: stopped or stuck, it will not end by
        // itself.
        waiting_ = false;
        connected_ = false;
        ChildResult ignored;
        StopChild(child_, SIGKILL, 1.0, ignored);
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

// The console takes the display while the program does not answer, and
// gives it back once it does.
void DisplayGuest::TellIfQuiet(Console& console) {
    const double quiet = pc::GuestQuietSeconds();
    if (!told_ && quiet >= kQuietTold) {
        told_ = true;
        const std::string name = std::filesystem::path(argv_[0]).filename().string();
        const std::string pid = std::to_string(child_.pid);
        console.Show();
        console.Write(name + " (process " + pid + ") has not answered for " +
                      std::to_string(static_cast<int>(kQuietTold)) + " seconds: " +
                      (Stopped(child_.pid)
                           ? "it is stopped.\nkill -CONT " + pid + " lets it go on; Nelvo"
                           : "it is busy or stuck.\nNelvo") +
                      " shows it again as soon as it answers.\nClosing the window ends it.\n");
    } else if (told_ && quiet < kQuietTold / 2) {
        told_ = false;
        console.Show();
        pc::GuestShowAgain();
    }
}

GuestOutcome DisplayGuest::Serve(ChildResult& result, std::string& error, Console* console,
                                 const std::function<void()>& eachTurn) {
    using Clock = std::chrono::steady_clock;
    RunsNow(child_);
    pc::WatchDescriptor(child_.pidfd);
    GuestOutcome outcome = GuestOutcome::Ended;
    Clock::time_point stopBy{};
    told_ = false;
    for (;;) {
        // Nothing wakes us but the guest, its end, the window, a signal and
        // what is due: an open question, the end of a stop's grace.
        double wait = -1;
        if (const double quiet = pc::GuestQuietSeconds(); quiet > 0 && !told_) {
            wait = std::max(0.01, kQuietTold - quiet);
        }
        if (stopBy != Clock::time_point{}) {
            const double grace =
                std::max(0.01, std::chrono::duration<double>(stopBy - Clock::now()).count());
            wait = wait < 0 ? grace : std::min(wait, grace);
        }
        const pc::GuestState state = pc::ServeGuest(wait, error);
        // A stopped program answers nobody: it is asked, so that it is told of.
        if (TakeChildChange() && Stopped(child_.pid)) pc::GuestAsk();
        if (console) TellIfQuiet(*console);
        if (told_) pc::ShowScreen();  // what the console says, while nothing else is drawn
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
