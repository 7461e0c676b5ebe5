// Lending the display to a child: this test's process is the host, the input
// probe (a program on the platform alone) its guest, or a child of this
// process that speaks the link itself (a fake guest, to do what no guest of
// ours does).
#include "display_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform.h"
#include "support.h"

// Runs guest programs as child processes and checks, from the host's side, that their pictures,
// text and exit codes arrive. The fixture tests share one host session, and each guest goes
// through the same order: StartGuest connects and spawns, Serve pumps the connection until the
// child is reaped, and GuestEnd closes the round before the host's screen is read. Input comes
// from script files named in the guest's environment. The last test works without the fixture: it
// hands the probe unusable connection values and reads its output.
extern char** environ;

namespace {

namespace link = pc::detail::link;

// The two descriptors an entry NELVO_DISPLAY=S,M names.
struct LinkEnds {
    int socket = -1;
    int memory = -1;
};

LinkEnds EndsOf(const std::string& entry) {
    LinkEnds ends;
    std::sscanf(entry.c_str(), "NELVO_DISPLAY=%d,%d", &ends.socket, &ends.memory);
    return ends;
}

// For a fake guest: the next message of type within ten seconds, skipping
// others; false when none came.
bool AwaitMessage(int socket, uint32_t type) {
    for (int turn = 0; turn < 1000; ++turn) {
        link::Message m;
        const int got = link::Receive(socket, m);
        if (got < 0) return false;
        if (got == 1 && m.type == type) return true;
        if (got == 0) {
            pollfd readable{socket, POLLIN, 0};
            poll(&readable, 1, 10);
        }
    }
    return false;
}

// The host's machine, started headless, once in each test's process. A
// host with a script keeps the script's place, and the guests of the tests
// that want one have it; the variable itself is not handed on.
class DisplayLink : public ::testing::Test {
   protected:
    void StartHost(const std::string& script = "") {
        std::vector<std::string> inherited;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("NELVO", 0) == 0) inherited.push_back(entry.substr(0, entry.find('=')));
        }
        for (const std::string& name : inherited) unsetenv(name.c_str());
        setenv("NELVO_VIDEO", "headless", 1);
        if (!script.empty()) {
            test::WriteFile(hostDir_ / "host.scr", script);
            setenv("NELVO_SCRIPT", (hostDir_ / "host.scr").c_str(), 1);
        }
        std::string error;
        ASSERT_TRUE(pc::StartSession(error)) << error;
        unsetenv("NELVO_SCRIPT");
    }

    enum class Turn { Now, Waits };
    // Starts argv as a guest with extra environment entries, its standard
    // output into out when that is named; returns its pid. realTime: the
    // guest takes the host for one with a window, whose time is real.
    pid_t StartGuest(std::vector<std::string> argv, std::vector<std::string> env,
                     Turn turn = Turn::Now, const std::string& out = "", bool realTime = false) {
        std::string error;
        std::string entry =
            turn == Turn::Now ? pc::GuestConnect(error) : pc::GuestConnectWaiting(error);
        EXPECT_FALSE(entry.empty()) << error;
        if (realTime) {
            const uint8_t none[4] = {};
            EXPECT_EQ(pwrite(EndsOf(entry).memory, none, 4, link::kHostFlagsAt), 4);
        }
        env.push_back(entry);
        env.push_back("NELVO_VIDEO=headless");
        for (char** e = environ; *e; ++e) env.push_back(*e);
        std::vector<char*> args, envp;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!out.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        pc::GuestStarted();
        return pid;
    }

    // A fake guest: a child of this process that runs body on the two ends
    // of a fresh connection and ends with the code it returns.
    pid_t StartFakeGuest(const std::function<int(int socket, int memory)>& body) {
        std::string error;
        const std::string entry = pc::GuestConnect(error);
        EXPECT_FALSE(entry.empty()) << error;
        const LinkEnds ends = EndsOf(entry);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) _exit(body(ends.socket, ends.memory));
        pc::GuestStarted();
        return pid;
    }

    // Serves the guest until it ends (or the connection breaks); returns
    // the last state and the guest's exit code.
    pc::GuestState Serve(pid_t pid, int& exitCode, std::string& error) {
        pc::GuestState state = pc::GuestState::Running;
        // Bounded in time, not in turns: once its end of the connection is
        // closed a turn returns at once, and a guest under the sanitizers
        // takes a while longer to be gone.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            state = pc::ServeGuest(0.01, error);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                while (pc::ServeGuest(0, error) == pc::GuestState::Running) {
                }
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return state;
            }
            if (state == pc::GuestState::Broken) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return state;
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "the guest did not end";
        return state;
    }

    // Serves the guest until done() holds, for at most about limit seconds
    // of real time; false when it never did.
    bool ServeUntil(const std::function<bool()>& done, double limit) {
        std::string error;
        for (int turn = 0; turn < limit * 20; ++turn) {
            if (done()) return true;
            EXPECT_EQ(pc::ServeGuest(0.05, error), pc::GuestState::Running) << error;
        }
        return done();
    }

    // The place the host hands on, on a script of five steps, once a fake
    // guest has left text as its place (length as its length; LeavePlace).
    std::string PlaceAfterGuestLeaves(const std::string& text, uint32_t length);

    // The place the host leaves in a guest's screen, as a fake guest finds
    // it at its start.
    std::string PlaceHandedOn() {
        int pipeEnds[2];
        EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        pid_t pid = StartFakeGuest([&](int, int memory) {
            uint8_t block[4 + link::kPlaceTextBytes];
            if (pread(memory, block, sizeof block, link::kPlaceAt) != sizeof block) return 1;
            const uint32_t length = link::Get32(block, 0);
            if (length > link::kPlaceTextBytes) return 2;
            return write(pipeEnds[1], block + 4, length) == static_cast<ssize_t>(length) ? 0 : 3;
        });
        close(pipeEnds[1]);
        int code = -1;
        std::string error;
        Serve(pid, code, error);
        pc::GuestEnd();
        EXPECT_EQ(code, 0);
        std::string place;
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            place.append(buffer, n);
        close(pipeEnds[0]);
        return place;
    }

    test::TempDir hostDir_;
};

TEST_F(DisplayLink, TheGuestsPictureIsShownByTheHost) {
    StartHost();
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "wait 0.2\nclick 100 120\nwait 0.2\nkey Esc\n");
    pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr")});
    int code = -1;
    std::string error;
    Serve(pid, code, error);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(pc::IsGraphicsMode());
    EXPECT_EQ(pc::Point(100, 120), 14) << "the probe's mark of the click";
    EXPECT_EQ(pc::Point(300, 100), 3) << "its background";
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pc::Point(c * 40 + 20, 460), c) << "colour " << c;
}

// Every way a program draws counts as a change of its picture, so that the
// host is sent it.
TEST_F(DisplayLink, EveryWayOfDrawingReachesTheHost) {
    StartHost();
    struct Case {
        const char* key;
        int x, y, colour;
    };
    for (const Case& c : {Case{"p", 5, 5, 12}, Case{"v", 3, 7, 15}, Case{"d", 12, 9, 13}}) {
        test::TempDir dir;
        test::WriteFile(dir / "input.scr",
                        std::string("wait 0.2\nkey ") + c.key + "\nwait 0.2\nkey Esc\n");
        pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr")});
        int code = -1;
        std::string error;
        Serve(pid, code, error);
        pc::GuestEnd();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pc::Point(c.x, c.y), c.colour) << "drawn with key " << c.key;
    }
}

TEST_F(DisplayLink, TheGuestsTextScreenIsShownByTheHost) {
    StartHost();
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "wait 0.2\nkey Esc\n");
    pid_t pid = StartGuest({NELVO_PROBE_EXE, "text"}, {"NELVO_SCRIPT=" + (dir / "input.scr")});
    int code = -1;
    std::string error;
    Serve(pid, code, error);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(pc::IsGraphicsMode());
    EXPECT_EQ(pc::TextRow(0), "input probe");
}

TEST_F(DisplayLink, WhatIsNotAMessageBreaksTheConnection) {
    StartHost();
    // A guest that writes four bytes of junk into the socket.
    pid_t pid =
        StartGuest({"/bin/sh", "-c", "fd=${NELVO_DISPLAY%,*}; printf junk >&$fd; sleep 5"}, {});
    int code = -1;
    std::string error;
    EXPECT_EQ(Serve(pid, code, error), pc::GuestState::Broken);
    pc::GuestEnd();
    EXPECT_EQ(error, "a message of the wrong length");
}

TEST_F(DisplayLink, AGuestThatEndsClosesTheConnection) {
    StartHost();
    pid_t pid = StartGuest({"/bin/true"}, {});
    int code = -1;
    std::string error;
    EXPECT_EQ(Serve(pid, code, error), pc::GuestState::Closed);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
}

TEST(DisplayLinkGuest, ABrokenConnectionIsNamedAndTheGuestShowsItsOwnDisplay) {
    // Closed descriptors, descriptors that are not the display's, no numbers.
    for (const char* name : {"77,78", "0,1", "junk", "3"}) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        test::WriteFile(dir / "input.scr", "key Esc\n");
        test::RunResult r = test::Run(
            {NELVO_PROBE_EXE}, {{"NELVO_DISPLAY", name}, {"NELVO_SCRIPT", dir / "input.scr"}},
            dir.path(), 20);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Esc is character 27; seeing it shows that the probe still played its script on the
        // display it opened itself.
        EXPECT_EQ(r.out, "key <27>\n");
        EXPECT_NE(r.err.find(std::string("NELVO_DISPLAY=") + name + ": "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("opening a display of its own"), std::string::npos) << r.err;
    }
}

// The screen is sealed at its size: a guest that tries to shrink or grow it
// is refused, and one that fills its fields with what they cannot be has its
// frame shown all the same, each field cut to its range.
TEST_F(DisplayLink, AGuestCannotResizeTheScreenNorHarmTheHostWithItsFields) {
    StartHost();
    struct Case {
        const char* what;
        std::function<int(int socket, int memory)> guest;
    };
    const Case cases[] = {
        {"shrinks and grows the screen",
         [](int socket, int memory) {
             const int sealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
             const bool seals = fcntl(memory, F_GET_SEALS) == sealed;
             const bool grows = ftruncate(memory, 2 * link::kScreenBytes) == 0;
             const bool shrinks = ftruncate(memory, 4096) == 0;
             const bool sent = link::Send(socket, link::Message{link::kFrame, 0, 0, 0});
             return (seals ? 0 : 1) | (shrinks ? 2 : 0) | (grows ? 4 : 0) |
                    (sent && AwaitMessage(socket, link::kShown) ? 0 : 8);
         }},
        {"writes fields out of range",
         [](int socket, int memory) {
             void* mapped =
                 mmap(nullptr, link::kScreenBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
             if (mapped == MAP_FAILED) return 1;
             auto* screen = static_cast<uint8_t*>(mapped);
             link::Put32(screen, link::kModeAt, 7);
             link::Put32(screen, link::kPointerXAt, INT_MAX);
             link::Put32(screen, link::kPointerYAt, static_cast<uint32_t>(INT_MIN));
             link::Put32(screen, link::kFlagsAt, ~0U);
             link::Put32(screen, link::kCursorRowAt, 1000);
             link::Put32(screen, link::kCursorColAt, ~0U);
             std::fill(screen + link::kTextAt, screen + link::kPlaceAt, 0xFF);
             const bool sent = link::Send(socket, link::Message{link::kFrame, 0, 0, 0});
             return sent && AwaitMessage(socket, link::kShown) ? 0 : 8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t pid = StartFakeGuest(c.guest);
        int code = -1;
        std::string error;
        EXPECT_NE(Serve(pid, code, error), pc::GuestState::Broken) << error;
        pc::GuestEnd();
        EXPECT_EQ(code, 0) << "1: not sealed, 2: shrunk, 4: grown, 8: the frame was not taken";
    }
    // The last frame is the host's screen now: text, the pointer at the
    // edges its fields went past.
    EXPECT_FALSE(pc::IsGraphicsMode());
    EXPECT_EQ(pc::TextRow(24), std::string(80, '\xFF'));
    pc::MouseRegs where;
    where.ax = 3;
    pc::MouseInterrupt(where);
    EXPECT_EQ(where.cx, 639);
    EXPECT_EQ(where.dx, 0);
}

// Whether process pid runs program and sleeps (waiting for its turn, here).
bool SleepsIn(pid_t pid, const std::string& program) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ignored;
    if (std::filesystem::read_symlink(proc + "/exe", ignored) !=
        std::filesystem::canonical(program)) {
        return false;
    }
    const std::string stat = test::ReadFile(proc + "/stat");
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

// A run started ahead of its turn answers the go as soon as it has it; one
// that cannot (it is stopped) is dropped, and the host goes on.
TEST_F(DisplayLink, AWaitingRunIsLetGoOnlyWhenItAnswersTheGo) {
    StartHost();
    struct Case {
        bool stopped;
        bool resumed;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.stopped ? "stopped" : "waiting");
        test::TempDir dir;
        test::WriteFile(dir / "input.scr", "wait 0.2\nkey Esc\n");
        pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr")},
                               Turn::Waits, dir / "out");
        ASSERT_TRUE(test::WaitFor([&] { return SleepsIn(pid, NELVO_PROBE_EXE); },
                                  std::chrono::seconds(20)));
        if (c.stopped) kill(pid, SIGSTOP);
        EXPECT_EQ(pc::GuestResume(), c.resumed);
        if (!c.resumed) {
            EXPECT_FALSE(pc::GuestResume()) << "the waiting connection is gone";
            EXPECT_EQ(pc::GuestQuietSeconds(), 0) << "no guest is attached";
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            continue;
        }
        int code = -1;
        std::string error;
        Serve(pid, code, error);
        pc::GuestEnd();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(test::ReadFile(dir / "out"), "key <27>\n");
    }
}

// A guest that is asked whether it is there answers, unless it is stopped:
// then it falls quiet, and answers once it goes on, on the host's virtual
// clock (the guest polls without pause) as on a real one (the guest sleeps
// while it waits for input). Input sent to it asks it; nothing else does.
TEST_F(DisplayLink, AServedGuestThatStopsFallsQuietAndAnswersWhenItGoesOn) {
    StartHost();
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real time" : "virtual time");
        test::TempDir dir;
        // Longer than the test on either clock: polling without pause, the
        // guest's virtual clock passes ten minutes in a fraction of a second.
        test::WriteFile(dir / "input.scr", "wait 86400\nkey Esc\n");
        pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr")},
                               Turn::Now, "", realTime);
        EXPECT_TRUE(ServeUntil([] { return pc::IsGraphicsMode(); }, 20)) << "its first frame";
        pc::GuestAsk();
        EXPECT_TRUE(ServeUntil([] { return pc::GuestQuietSeconds() == 0; }, 20)) << "answered";
        kill(pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(ServeUntil([] { return pc::GuestQuietSeconds() == 0; }, 2))
            << "nobody asked it";
        pc::GuestAsk();
        EXPECT_TRUE(ServeUntil([] { return pc::GuestQuietSeconds() > 2; }, 20));
        kill(pid, SIGCONT);
        EXPECT_TRUE(ServeUntil([] { return pc::GuestQuietSeconds() < 0.5; }, 20))
            << "it answers again";
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pc::GuestEnd();
        pc::TextMode();
    }
}

// The script's place goes with the display: each guest goes on where the
// one before it left off, and no file keeps it.
TEST_F(DisplayLink, TheScriptsPlaceGoesFromGuestToGuestThroughTheHost) {
    const std::string script = "key a\nkey Esc\nwait 0.1\nkey b\nmove 10 20\nkey Esc\n";
    StartHost(script);
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", script);
    for (const char* out : {"key a\nkey <27>\n", "key b\nkey <27>\n"}) {
        pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr")},
                               Turn::Now, dir / "out");
        int code = -1;
        std::string error;
        Serve(pid, code, error);
        pc::GuestEnd();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(test::ReadFile(dir / "out"), out);
    }
    EXPECT_EQ(PlaceHandedOn().rfind("action 6\nmouse 10 20 0\nclock ", 0), 0u);
}

// A fake guest that leaves text as the place, with length as the length
// of its text (the text's own when it is UINT32_MAX).
int LeavePlace(int memory, const std::string& text, uint32_t length = UINT32_MAX) {
    uint8_t block[4 + link::kPlaceTextBytes] = {};
    link::Put32(block, 0, length == UINT32_MAX ? static_cast<uint32_t>(text.size()) : length);
    std::copy_n(text.begin(), std::min(text.size(), link::kPlaceTextBytes), block + 4);
    return pwrite(memory, block, sizeof block, link::kPlaceAt) == sizeof block ? 0 : 1;
}

std::string DisplayLink::PlaceAfterGuestLeaves(const std::string& text, uint32_t length) {
    StartHost("key a\nkey Esc\nwait 5\nkey b\nkey Esc\n");
    pid_t pid = StartFakeGuest([&](int, int memory) { return LeavePlace(memory, text, length); });
    int code = -1;
    std::string error;
    Serve(pid, code, error);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
    return PlaceHandedOn();
}

// What a guest leaves as the place is read as anything could be there: a
// length past the block, what is no place, numbers the script has no room
// for. The host hands on what it took up, cut to its script.
struct PlaceCase {
    const char* what;
    std::string text;
    uint32_t length;       // of the text; UINT32_MAX: the text's own
    std::string handedOn;  // what the place the host hands on begins with
};

std::ostream& operator<<(std::ostream& out, const PlaceCase& c) {
    return out << c.what;
}

class DisplayLinkPlace : public DisplayLink, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DisplayLinkPlace, IsTakenUpOnlyAsFarAsItMakesSense) {
    const PlaceCase& c = GetParam();
    const std::string place = PlaceAfterGuestLeaves(c.text, c.length);
    EXPECT_EQ(place.rfind(c.handedOn, 0), 0u) << place;
}

const std::string kUnmoved = "action 0\nmouse 320 240 0\nclock ";

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayLinkPlace,
    ::testing::Values(
        PlaceCase{"a place", "action 2\nmouse 10 20 1\nclock 2000000000\n", UINT32_MAX,
                  "action 2\nmouse 10 20 1\nclock 2000000000."},
        PlaceCase{"numbers past the script and the screen",
                  "action 99999999999999999999999\nmouse 99999 -7 12\n", UINT32_MAX,
                  "action 5\nmouse 639 0 3\nclock "},
        PlaceCase{"a length past the block", "action 2\n", 0xFFFFFFF0, kUnmoved},
        PlaceCase{"a negative action", "action -1\nmouse 5 5 1\n", UINT32_MAX, kUnmoved},
        PlaceCase{"no action", "mouse 5 5 1\nclock 2000000000\n", UINT32_MAX, kUnmoved},
        PlaceCase{"bytes", std::string("\xFF\0action 3\n\x01", 12), UINT32_MAX, kUnmoved},
        PlaceCase{"lines of another kind left out",
                  "mouse 1 2\naction 1\nclock nan\nwaiting inf\naction 1 1\n", UINT32_MAX,
                  "action 1\nmouse 320 240 0\n"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        }
        return name;
    });

// A wait under way that a guest hands back goes on for no longer than a
// wait can be.
TEST_F(DisplayLink, AWaitHandedBackLastsNoLongerThanAWaitCan) {
    const std::string place =
        PlaceAfterGuestLeaves("action 3\nclock 2000000000\nwaiting 1e300\n", UINT32_MAX);
    double clock = 0, until = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "action 3\nmouse %*d %*d %*d\nclock %lf\nwaiting %lf",
                          &clock, &until),
              2)
        << place;
    EXPECT_NEAR(until - clock, 86400.0, 1.0) << place;
}

// A whole cycle with nowhere to make a temporary file: the script goes on
// from run to run of the shell all the same, so the command runs once.
TEST(DisplayLinkCycle, TheScriptGoesOnFromRunToRunWithoutATemporaryFolder) {
    test::TempDir dir;
    test::WriteFile(dir / "input.scr",
                    "wait 2\nkey Enter\n"  // the tip of the day
                    "wait 1\n" +
                        test::ExecuteSteps("echo made >> made.txt") +
                        "wait 1\nkey Enter\n"  // the console's PAUSE
                        "wait 2\nkey e\nwait 1\nkey y\n");
    test::RunResult r =
        test::Run({NELVO_STARTUP_EXE, "run", "--root", dir / "c", "--home", dir.path()},
                  {{"NELVO_SCRIPT", dir / "input.scr"},
                   {"NELVO_CLOCK", "2026-03-05 09:30:00"},
                   {"TMPDIR", dir / "missing"}},
                  "", 90);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(test::ReadFile(dir / "c/NELVO/made.txt"), "made\n");
}

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
