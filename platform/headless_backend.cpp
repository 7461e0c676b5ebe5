// No window at all: for tests and automation. Its clock is virtual and moves
// only as the program polls, so a run gives the same pixels on any machine.
#include "backend.h"

namespace pc::detail {

namespace {

class HeadlessBackend final : public Backend {
   public:
    const char* Name() const override { return "headless"; }
    void Pump() override {}
    void Present() override {}
    void Idle(double seconds) override { elapsed_ += seconds; }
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
