#include "console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform.h"

namespace startup {

namespace {

// Keeps at most this much of a captured program's output: the end is what
// tells.
constexpr size_t kOutputLimit = 256 * 1024;
// Output is read in pieces of this size, and at most this much of it between
// two looks at the keyboard, so a flood of output never holds up the window.
constexpr size_t kReadPiece = 64 * 1024;
constexpr size_t kReadPerPoll = 1024 * 1024;
// Seconds a program may run without terminal output before options.announce is written.
constexpr double kAnnounceAfter = 1.0;
// Seconds before the console appears for a silent program; one that ends sooner without output
// leaves the display as it was.
constexpr double kAppearAfter = 0.02;

// Seconds on a clock that never steps back; just differences between two calls mean anything.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void SetNonBlocking(int fd) {
    // Reads the flags first so that the others are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

Console::~Console() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

bool Console::Open(std::string& error) {
    // O_NOCTTY keeps the terminal from becoming our own controlling terminal. The child opens it
    // by name, so these descriptors can be close-on-exec.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    slaveName_ = name;
    // Held open between programs: on Linux, reading the master fails with EIO once no one has the
    // slave open.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    winsize size{};
    size.ws_row = kConsoleRows;
    size.ws_col = kConsoleCols;
    // At 80 columns and 25 lines, 640 by 400 pixels make a cell 8 by 16.
    size.ws_xpixel = 640;
    size.ws_ypixel = 400;
    ioctl(master_, TIOCSWINSZ, &size);
    SetNonBlocking(master_);
    return true;
}

// Draws nothing: the display keeps its present picture until Appear.
void Console::Show() {
    screen_.Reset();
    visible_ = false;
}

void Console::Appear() {
    if (visible_) return;
    visible_ = true;
    pc::TextMode();
    // Sixteen backgrounds, as a terminal has them.
    pc::TextBlink(false);
    // The mouse driver afresh, its pointer hidden.
    pc::MouseRegs reset;
    pc::MouseInterrupt(reset);
    pc::WantMouseEvents(false);
    pointerShown_ = false;
    screen_.TakeChanged(Now());
    CopyCells();
}

// The text goes straight to the screen and not through the terminal driver, which would turn "\n"
// into "\r\n"; so that is done here, and "a\nb" is fed as "a\r\nb".
void Console::Write(const std::string& text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    screen_.Feed(bytes);
    Appear();
    Draw();
}

ChildResult Console::Run(const std::vector<std::string>& argv, const ConsoleOptions& options) {
    ChildResult result;
    captured_.clear();
    int pipeFds[2] = {-1, -1};
    ChildOptions child;
    child.directory = options.directory;
    child.setEnv = options.setEnv;
    if (options.capture) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            result.error = std::strerror(errno);
            return result;
        }
        SetNonBlocking(pipeFds[0]);
        child.output = pipeFds[1];
    } else {
        child.terminal = slaveName_;
        // The console is a terminal of its own kind, not the one we were
        // started from.
        child.setEnv.push_back("TERM=xterm");
        child.setEnv.push_back("COLUMNS=80");
        child.setEnv.push_back("LINES=25");
        child.unsetEnv = {"COLORTERM", "TERM_PROGRAM", "VTE_VERSION"};
    }
    child_ = StartChild(argv, child);
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (child_.pid < 0) {
        result.error = child_.error;
        if (pipeFds[0] >= 0) close(pipeFds[0]);
        return result;
    }
    RunsNow(child_);
    // What runs on the terminal may hold the user's work: a close of the
    // window asks first.
    const bool asks = !options.capture && !options.takeWindow;
    AskBeforeClose(asks);
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    bool asked = false;

    if (std::string why; options.takeWindow && !pc::TakeWindowOf(child_.pid, why)) {
        std::fprintf(stderr, "nelvo: %s's window stays its own: %s\n", argv[0].c_str(),
                     why.c_str());
    }
    int output = options.capture ? pipeFds[0] : master_;
    pc::WatchDescriptor(output);
    pc::WatchDescriptor(child_.pidfd);
    double started = Now();
    bool wrote = false;
    bool announced = options.announce.empty();
    for (;;) {
        pc::KeyStroke key;
        if (pc::ReadKey(key)) {
            if (!options.stopKey.empty() && key.key == options.stopKey) {
                SignalChild(child_, SIGTERM);
            }
            if (!options.capture) screen_.Key(key);
            if (asked) AskBeforeClose(true);  // a key goes on with the program
        }
        if (!options.capture) PollMouse();
        SendReplies();
        if (options.capture) {
            char buffer[kReadPiece];
            ssize_t n;
            while ((n = read(output, buffer, sizeof buffer)) > 0) {
                captured_.append(buffer, static_cast<size_t>(n));
                if (captured_.size() > kOutputLimit) {
                    captured_.erase(0, captured_.size() - kOutputLimit);
                }
            }
        } else if (ReadOutput()) {
            wrote = true;
            Appear();
        }
        if (Now() - started >= kAppearAfter) Appear();
        bool drawn = Draw();
        if (asks && CloseAsked() != asked) {
            asked = !asked;
            Appear();
            CopyCells();
            drawn = true;
        }
        if (asked && drawn) ShowCloseQuestion(name);
        if (ChildEnded(child_, result)) break;
        if (StopRequest()) {
            // The cycle ends: the program gets what a terminal's hang-up
            // gives, and no more time than that takes.
            StopChild(child_, SIGHUP, 2.0, result);
            break;
        }
        if (!announced && !wrote && Now() - started >= kAnnounceAfter) {
            announced = true;
            Write(options.announce);
        }
        // What the time brings: the console's appearing, the announcement.
        const double now = Now();
        if (!visible_) pc::WakeWithin(started + kAppearAfter - now);
        if (!announced && !wrote) pc::WakeWithin(started + kAnnounceAfter - now);
        WakeForFlash();
    }
    if (!options.capture && ReadOutput()) {
        Appear();  // what it wrote just before it ended
        Draw();
    }
    pc::UnwatchDescriptor(output);
    if (options.takeWindow) pc::LetWindowGo();
    if (options.capture) close(pipeFds[0]);
    return result;
}

std::string Console::WaitKey() {
    Appear();
    pc::WatchDescriptor(master_);
    std::string key;
    while (key.empty() && !StopRequest()) {
        pc::KeyStroke stroke;
        if (pc::ReadKey(stroke)) {
            // Any key: one the BIOS has no character for by its scan code.
            key = !stroke.key.empty() ? stroke.key
                                      : std::string(1, '\0') + static_cast<char>(stroke.scan);
        }
        ReadOutput();  // a program left running in the background may write
        Draw();
        WakeForFlash();
    }
    pc::UnwatchDescriptor(master_);
    return key;
}

bool Console::ReadOutput() {
    if (master_ < 0) return false;
    char buffer[kReadPiece];
    size_t total = 0;
    while (total < kReadPerPoll) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The master is non-blocking, so this is also the way out when nothing more is waiting.
        if (n <= 0) break;
        screen_.Feed(buffer, static_cast<size_t>(n));
        total += static_cast<size_t>(n);
    }
    // Sent at once, since a program may be waiting for the answer to a query it has just written.
    SendReplies();
    return total > 0;
}

// What the terminal doesn't take stays at the front of unsent_, ahead of later replies: if 4 of 10
// bytes are written, the other 6 go first next time.
void Console::SendReplies() {
    unsent_ += screen_.TakeReplies();
    while (!unsent_.empty()) {
        ssize_t n = write(master_, unsent_.data(), unsent_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the terminal is full: the rest goes later
        unsent_.erase(0, static_cast<size_t>(n));
    }
}

void Console::WakeForFlash() const {
    const double left = screen_.FlashLeft(Now());
    if (left >= 0) pc::WakeWithin(left);
}

bool Console::Draw() {
    if (!visible_ || !screen_.TakeChanged(Now())) return false;
    CopyCells();
    return true;
}

// The mouse, for a program that asked for it: the pointer is shown on the
// screen while it does (a cell in reverse, as the mouse driver shows it in
// text mode), and what it does is reported.
void Console::PollMouse() {
    const bool wanted = visible_ && screen_.WantsMouse();
    if (wanted != pointerShown_) {
        pointerShown_ = wanted;
        pc::MouseRegs show;
        show.ax = wanted ? 1 : 2;
        pc::MouseInterrupt(show);
        pc::WantMouseEvents(wanted);
    }
    if (!wanted) return;
    // Event by event, as the window told them: the text screen is 640 x 400
    // pixels of 8 x 16 cells.
    pc::MouseEvent e;
    while (pc::ReadMouseEvent(e)) {
        screen_.Mouse(e.y / 16, e.x / 8, e.buttons, e.wheel, e.shiftFlags);
    }
}

// Over the bottom row, in reverse, until a key or the program's end.
void Console::ShowCloseQuestion(const std::string& name) {
    std::string question =
        " " + name + " is still running: close the window again to end it, or press a key. ";
    question.resize(kConsoleCols, ' ');
    for (int col = 0; col < kConsoleCols; ++col) {
        pc::SetTextCell(kConsoleRows - 1, col, static_cast<unsigned char>(question[col]), 0x70, 0);
    }
}

void Console::CopyCells() {
    for (int row = 0; row < kConsoleRows; ++row) {
        for (int col = 0; col < kConsoleCols; ++col) {
            TerminalScreen::Cell cell = screen_.At(row, col);
            pc::SetTextCell(row, col, cell.character, cell.attribute, cell.style);
        }
    }
    pc::SetTextCursor(screen_.CursorRow(), screen_.CursorCol(), screen_.CursorShown());
}

}  // namespace startup
