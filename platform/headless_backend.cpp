// No window at all: for tests and automation. Its clock is virtual and moves
// only as the program polls, so a run gives the same pixels on any machine.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "hub.h"
#include "machine.h"

namespace pc::detail {

// Waits up to seconds for one of fds to become readable (or to hang up), or
// for a signal handler's wake.
void WaitReadable(const std::vector<int>& fds, double seconds) {
    std::vector<pollfd> set;
    for (int fd : fds) set.push_back(pollfd{fd, POLLIN, 0});
    const int wake = TheMachine().process.wakeRead;
    if (wake >= 0) set.push_back(pollfd{wake, POLLIN, 0});
    int ms = seconds == kNoLimit ? -1
             : seconds <= 0      ? 0
                                 : static_cast<int>(std::lround(seconds * 1000));
    while (poll(set.data(), set.size(), ms) < 0 && errno == EINTR) {
    }
    if (wake >= 0 && set.back().revents) {
        char bytes[64];
        while (read(wake, bytes, sizeof bytes) > 0) {
        }
    }
}

namespace {

class HeadlessBackend final : public Backend {
   public:
    const char* Name() const override { return "headless"; }
    void Pump() override {}
    bool Present() override { return true; }
    void Idle(double seconds, const std::vector<int>& fds) override {
        // What the program waits for (a child, a terminal) lives in real
        // time: the hub moves the clock by the time the wait took.
        if (fds.empty()) {
            elapsed_ += seconds;
        } else {
            WaitReadable(fds, seconds);
        }
    }
    double Elapsed() override { return elapsed_; }
    void Advance(double seconds) override { elapsed_ += seconds; }
    void SleepUntil(double elapsed) override {
        if (elapsed > elapsed_) elapsed_ = elapsed;
    }
    void WarpPointer(int, int) override {}
    bool IsVirtualTime() const override { return true; }

   private:
    double elapsed_ = 0;
};

}  // namespace

Backend* OpenHeadlessBackend() {
    return new HeadlessBackend();
}

}  // namespace pc::detail
