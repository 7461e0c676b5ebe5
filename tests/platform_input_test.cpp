// The mouse driver, the keyboard buffer, the clock and the text screen, in
// the test's own process (each test runs in a process of its own).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform.h"
#include "support.h"

namespace {

// Exercises the mouse, keyboard, clock, random numbers, text screen and text log through the calls
// in pc:: and compares what comes back with fixed values. Settings travel through environment
// variables, set before the platform starts or the feature is first used, and host input is a
// script file replayed while a test polls. Mouse requests go through this helper, which loads AX,
// CX and DX, raises the interrupt, returns the resulting AX and copies all the registers out if
// asked.
int16_t Call(int16_t ax, int16_t cx = 0, int16_t dx = 0, pc::MouseRegs* out = nullptr) {
    pc::MouseRegs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    pc::MouseInterrupt(r);
    if (out) *out = r;
    return r.ax;
}

bool Visible() {
    return test::PointerShown();
}

TEST(MouseDriver, HidesAndShowsNestAndAShowNeverRisesAboveVisible) {
    EXPECT_FALSE(Visible()) << "hidden until the first show";
    Call(1);
    EXPECT_TRUE(Visible());
    // Two hides need two shows: after the first show one hide is still outstanding, so the pointer
    // stays hidden until the second.
    Call(2);
    Call(2);
    Call(1);
    EXPECT_FALSE(Visible());
    Call(1);
    EXPECT_TRUE(Visible());
    Call(1);
    Call(2);
    EXPECT_FALSE(Visible()) << "the extra show was not counted";
}

// Input from the host comes through the script player, as from a window.
void PlayScript(const test::TempDir& dir, const std::string& script) {
    test::WriteFile(dir / "input.scr", script);
    // The variable must name the finished script before StartPlatform runs.
    setenv("NELVO_SCRIPT", (dir / "input.scr").c_str(), 1);
    test::StartPlatform();
}

TEST(MouseDriver, RangesConfineThePointerAndARangeOfOneValuePlacesIt) {
    test::TempDir dir;
    PlayScript(dir, "move 40 50\nmove 639 479\npress both\n");
    pc::MouseRegs r;
    Call(3, 0, 0, &r);
    EXPECT_EQ(r.cx, 40);
    EXPECT_EQ(r.dx, 50);
    EXPECT_EQ(r.ax, 3) << "a working driver leaves AX non-zero";

    // The range 25 to 25 forces x to 25, and widening it to 0 to 639 afterwards leaves x there.
    // The next two calls do the same for y at 300.
    Call(7, 25, 25);
    Call(7, 0, 639);
    Call(8, 300, 300);
    Call(8, 479, 0);  // minimum and maximum in either order
    Call(3, 0, 0, &r);
    EXPECT_EQ(r.cx, 25);
    EXPECT_EQ(r.dx, 300);

    Call(7, 100, 200);
    // The script's second move arrives during polling. The limit of 1000 turns a move that never
    // comes into a failed check, not a hang.
    for (int polls = 0; polls < 1000 && r.dx != 479; ++polls) Call(3, 0, 0, &r);
    EXPECT_EQ(r.cx, 200) << "the host pointer at the right edge, kept in the range";
    EXPECT_EQ(r.dx, 479);

    for (int polls = 0; polls < 1000 && r.bx == 0; ++polls) Call(3, 0, 0, &r);
    // Bit 0 is the left button and bit 1 the right, so 3 means both were down in the same poll.
    EXPECT_EQ(r.bx, 3);
}

// Each vector takes four bytes, so interrupt 0x33 sits at 0x33 * 4 = 0xCC, lowest byte first:
// offset in the low word, segment in the high word.
uint32_t Vector33() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(pc::PeekMemory(0, 0xCC + i)) << (8 * i);
    return v;
}

TEST(MouseDriver, TheInterruptVectorTellsWhetherADriverIsLoaded) {
    uint32_t v = Vector33();
    ASSERT_NE(v, 0u);
    uint8_t first = pc::PeekMemory(static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v));
    // 0xCF is the IRET opcode, which a handler that does nothing would begin with.
    EXPECT_NE(first, 0xCF);
}

// The driver reads NELVO_MOUSE once, at its first use: these run in a fresh
// process of their own.
TEST(MouseDriver, AbsentWithNelvoMouseZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child answers through its exit code: 0 only if the vector is zero and AX and BX come
    // back as they were sent.
    EXPECT_EXIT(
        {
            setenv("NELVO_MOUSE", "0", 1);
            pc::MouseRegs r;
            r.ax = 3;
            r.bx = 77;
            pc::MouseInterrupt(r);
            // Nothing answers, and the vector is empty.
            std::exit(Vector33() == 0 && r.ax == 3 && r.bx == 77 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MouseDriver, ADummyHandlerIsALoneInterruptReturn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("NELVO_MOUSE", "iret", 1);
            uint32_t v = Vector33();
            uint8_t at = pc::PeekMemory(static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v));
            std::exit(v != 0 && at == 0xCF ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Keyboard, GivesOneKeyAReadAndHoldsFifteen) {
    EXPECT_EQ(pc::Inkey(), "");
    // The explicit length keeps the leading zero byte, which would otherwise end the string. Both
    // bytes count as one key and come back in one read.
    EXPECT_TRUE(pc::StuffKey(std::string("\0H", 2)));
    EXPECT_TRUE(pc::StuffKey("a"));
    EXPECT_EQ(pc::Inkey(), std::string("\0H", 2));
    EXPECT_EQ(pc::Inkey(), "a");
    EXPECT_EQ(pc::Inkey(), "");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(pc::StuffKey(std::string(1, static_cast<char>('A' + i))), i < 15);
    }
    std::string got;
    for (std::string k; !(k = pc::Inkey()).empty();) got += k;
    EXPECT_EQ(got, "ABCDEFGHIJKLMNO") << "a full buffer drops further keys";
}

TEST(Clock, CountsTicksFromTheGivenStartAndWrapsAtMidnight) {
    setenv("NELVO_CLOCK", "2026-06-30 23:59:58", 1);
    test::StartPlatform();
    EXPECT_EQ(pc::Day(), 30);
    EXPECT_EQ(pc::Month(), 6);
    float start = pc::Timer();
    // 23:59:58 is 86398 seconds after midnight, and the tolerance is just over one tick.
    EXPECT_NEAR(start, 86398.0f, 0.06f);
    float t = start, last = start;
    int steps = 0;
    // Equal readings within one tick keep the loop going; only the drop at midnight ends it.
    while ((t = pc::Timer()) >= last) {
        if (t > last) {
            ++steps;
            // One tick is about 0.055 s. Floats of this size are 1/128 s apart, hence the
            // tolerance, which still rejects a jump of two ticks.
            EXPECT_NEAR(t - last, 65536.0 / 1193180.0, 0.01) << "the clock moves a tick at a time";
        }
        last = t;
    }
    EXPECT_NEAR(steps, 36, 2) << "about 18.2 ticks a second";
    EXPECT_LT(t, 0.1f);
    EXPECT_EQ(pc::Day(), 1);
    EXPECT_EQ(pc::Month(), 7);
}

TEST(Clock, RandomNumbersLieInTheUnitIntervalAndRepeatFromOneSeed) {
    pc::Randomize(12345.5);
    std::vector<float> first;
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        float r = pc::Rnd();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        if (i < 5) first.push_back(r);
        sum += r;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    pc::Randomize(12345.5);
    for (float f : first) EXPECT_EQ(pc::Rnd(), f);
}

TEST(TextScreen, PrintsWrapsAndScrolls) {
    pc::TextMode();
    pc::PrintLine("first");
    pc::PrintLine(std::string(80, 'x'));  // a full row: no blank line after it
    pc::Print("third");
    EXPECT_EQ(pc::TextRow(0), "first");
    EXPECT_EQ(pc::TextRow(1), std::string(80, 'x'));
    EXPECT_EQ(pc::TextRow(2), "third");
    for (int i = 0; i < 30; ++i) pc::PrintLine("line " + std::to_string(i));
    EXPECT_EQ(pc::TextRow(23), "line 29");
    EXPECT_EQ(pc::TextRow(24), "");
    pc::ClearText();
    EXPECT_EQ(pc::TextRow(23), "");
}

TEST(TextLog, AppendsOneLineForEveryText) {
    test::TempDir dir;
    setenv("NELVO_TEXTLOG", (dir / "log").c_str(), 1);
    pc::TextLog(10, 20, 15, 1, "Hello   ");
    pc::TextLog(0, 0, 0, 3, "  ");
    // Trailing spaces are dropped from the text, but the separator after the fourth number stays
    // even when nothing follows it.
    EXPECT_EQ(test::ReadFile(dir / "log"), "10 20 15 1 Hello\n0 0 0 3 \n");
}

}  // namespace

namespace {

void CloseRoutine() {
    std::exit(42);
}

// Polls the keyboard until the script has closed the window.
[[noreturn]] void CloseTheWindow(const test::TempDir& dir, void (*routine)()) {
    PlayScript(dir, "close\n");
    pc::OnWindowClose(routine);
    // The loop has no exit of its own: the process must end from within a poll, once the close is
    // handled.
    for (;;) pc::Inkey();
}

TEST(Window, ClosingRunsTheRoutineTheProgramNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    EXPECT_EXIT(CloseTheWindow(dir, CloseRoutine), testing::ExitedWithCode(42), "");
    // With no routine named, closing still ends the process, with code 1 instead of the routine's
    // 42.
    EXPECT_EXIT(CloseTheWindow(dir, nullptr), testing::ExitedWithCode(1), "");
}

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
