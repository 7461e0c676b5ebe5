// Helpers for the tests: temporary folders, files, runs of the real
// executables with their output, and the screen against reference pictures.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace test {

// A fresh folder under /tmp, removed when the object goes.
class TempDir {
   public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

   private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// Waits until done() is true, looking every 20 ms; false when limit passed
// first.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit);
void MakeDirs(const std::string& path);
// The processes running a program from under the folder, and the pid of a
// run of program whose command line holds text.
int ProgramsRunningFrom(const std::string& folder);
int FindProcess(const std::string& program, const std::string& text);

struct RunResult {
    int exitCode = -1;  // 128 + N when killed by signal N
    std::string out;
    std::string err;
};

// Runs a program with the given arguments and extra environment (NAME=VALUE;
// an empty value removes the variable), in the given folder, with stdin from
// /dev/null. Every NELVO_* variable of the test's own environment is removed
// first, and NELVO_VIDEO defaults to headless.
RunResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& cwd = "", int timeoutSeconds = 120);

// A PNG as 8-bit RGB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    unsigned Pixel(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
};
bool ReadPng(const std::string& path, Image& image);

// Whether the screen from (x1,y1) to (x2,y2), both corners included and cut
// to the screen, shows tests/golden/NAME.png colour for colour (the PNG in
// the VGA's 16 colours, each pixel's palette entry its colour number). On a
// mismatch the screen's picture goes beside the reference as
// NAME.actual.png, and the message gives the count and the first pixel that
// differs; on a match a stale NAME.actual.png is removed. With
// NELVO_GOLDEN_WRITE=1 in the environment the screen's picture becomes the
// reference instead.
testing::AssertionResult ScreenMatchesGolden(const std::string& name, int x1, int y1, int x2,
                                             int y2);

// One line of NELVO_TEXTLOG: a text the shell drew, with DrawText's arguments.
struct LoggedText {
    int x = 0, y = 0, colour = 0, font = 0;
    std::string text;
    bool operator==(const LoggedText&) const = default;
};
// Shown as in the log, the text in quotes, in test messages.
std::ostream& operator<<(std::ostream& out, const LoggedText& t);
// The lines of a text log (its content, or the file); lines that are not
// log lines are passed over.
std::vector<LoggedText> ParseTextLog(const std::string& content);
std::vector<LoggedText> ReadTextLog(const std::string& file);

// The 8-bit RGB of colour number c.
unsigned VgaRgb(int c);

// Sets the thirteen colour roles to colours that differ from each other and
// from the literal 0 and 15 (and from colour 9, which tests use as a
// background), so that a wrong role shows as a wrong pixel or a wrong colour
// in the text log.
void DistinctRoles();

// Starts the platform in the test's own process as the shell starts it:
// every NELVO_* variable of the test's environment is replaced by env
// (NELVO_VIDEO is headless unless env says otherwise), then the fonts, the
// theme and the graphics screen. False when the fonts could not be loaded.
bool StartMachine(const std::map<std::string, std::string>& env);

// Starts the platform afresh in the test's own process with the environment
// as the test left it (headless unless NELVO_VIDEO says otherwise): the
// drives, the clock and the input script are read again.
void StartPlatform();

// Whether the mouse driver shows the pointer (its show and hide counter at 0).
bool PointerShown();

// Lays out C:\NELVO\DATA on the drive folder, with its folders TEMP,
// CONFIG, THEMES, FONTS and IMAGES, and copies the named folders of the
// shipped data into it.
void LayOutData(const std::string& drive, std::initializer_list<const char*> shipped);

// An install of the shell for a test: drive C: is a fresh folder, the shell
// lives in C:\NELVO (a stand-in NELVO110.EXE), and the shipped data can be
// copied in.
struct Install {
    TempDir drive;
    Install();
    std::string Dir() const { return drive / "NELVO"; }
    std::string Temp(const std::string& name) const { return Dir() + "/DATA/TEMP/" + name; }
    // Copies data/ of the source tree (fonts, icons, themes, ...) into C:\NELVO.
    void CopyData() const;
    // Marks a boot cycle as started, as a boot does.
    void StartCycle() const;
    // Runs the shell (or another program of the tests) with the script, as
    // the start-up program would.
    RunResult Shell(const std::vector<std::string>& args, const std::string& script,
                    const std::map<std::string, std::string>& extra = {},
                    const std::string& program = NELVO_SHELL_EXE) const;
};

// Whether a program is on PATH.
bool Installed(const char* program);

// Runs the test program's tests, for a program whose tests each need a
// process of their own (they start the machine in the test's process, which
// can be done once a process). Its main calls this in place of gtest_main's.
// One selected test, as ctest runs them, runs in this process. More than one
// (or --gtest_repeat) and the program runs itself once a test, with the same
// flags and --gtest_filter naming that test, shows each run's output, and
// fails when any of them fails.
int RunEachTestInAProcess(int argc, char** argv);

// A virtual X server for the window tests, on a display of its own, and the
// tools that drive it.
class XServer {
   public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }
    bool Ready() const;
    // xdotool with these arguments.
    RunResult Tool(std::vector<std::string> args) const;
    // A picture of one window (xwd), as 8-bit RGB.
    bool Capture(const std::string& window, Image& image) const;
    // The windows shown now inside parent (0: the root, so the top-level
    // windows on the screen), with the program that made each.
    struct Window {
        unsigned long id = 0;
        std::string program;  // /proc/PID/comm of its _NET_WM_PID; "" when it names none
    };
    std::vector<Window> ShownChildren(unsigned long parent = 0) const;
    // A top-level window of program outer shows a window of program inner
    // inside it.
    bool ShowsInside(const std::string& outer, const std::string& inner) const;

   private:
    std::string display_;
    int pid_ = -1;
    // ShownChildren's one connection, kept: a sampler that opened one at
    // every look could fill the server's client table under load, and
    // then the program under test could not connect.
    mutable std::mutex lookLock_;
    mutable void* lookConnection_ = nullptr;
};
// Xvfb, xdotool, xdpyinfo and xwd are all there.
bool HaveXTools();

// The window called Nelvo (nelvo's); 0 when there is none.
unsigned long NelvoWindow(const XServer& x);

// A boot cycle of the real nelvo in the X server's window, on an install in
// dir (drive C: is dir/c, drive D: dir itself), driven by dir/session.scr;
// the DOS prompt is /bin/sh. Extra environment goes over the session's.
RunResult WindowSession(const XServer& x, const TempDir& dir,
                        const std::vector<std::string>& options = {},
                        const std::map<std::string, std::string>& extra = {});
// The input script's steps that run a command from the desktop's Execute
// box; the shell adds a PAUSE after it.
std::string ExecuteSteps(const std::string& command);

}  // namespace test
