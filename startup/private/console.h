// The console: the 80 x 25 text screen that the window shows between two
// runs of the shell, as the PC's screen showed RUN.BAT. Programs run on a
// pseudo-terminal of that size whose output is drawn there, and the keys
// typed in the window go to them.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "terminal_screen.h"

namespace startup {

struct ConsoleOptions {
    std::string directory;            // host directory to run in
    std::vector<std::string> setEnv;  // over our environment
    // Standard output and error are kept (Console::Captured) instead of
    // being drawn (the program draws a window of its own); input is
    // /dev/null and keys are not passed on.
    bool capture = false;
    // Said in the console when the program has written nothing after a
    // second: a program with a window of its own runs, and the user sees
    // what the window waits for.
    std::string announce;
    // A key that stops the program (SIGTERM) when nothing else can reach it.
    std::string stopKey;
    // The program's window is shown inside the session's (pc::TakeWindowOf)
    // while it runs.
    bool takeWindow = false;
};

class Console {
   public:
    Console() = default;
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Makes the pseudo-terminal. False with the reason in error.
    bool Open(std::string& error);
    // A fresh console for the next batch file. It comes onto the display
    // once it has something to show, waits for a key, or a program has run
    // for a frame's time: a program that ends at once and says nothing
    // leaves the picture as it was, without a blank screen in between.
    void Show();
    // Our own words in the console; "\n" ends a line.
    void Write(const std::string& text);
    // Runs a program on the console, as the child that runs now, and
    // returns how it ended when it has.
    ChildResult Run(const std::vector<std::string>& argv, const ConsoleOptions& options);
    // With capture: the end of what the last program wrote.
    const std::string& Captured() const { return captured_; }
    // One key from the window (a character, or byte 0 and a scan character);
    // "" when a signal asked the cycle to stop.
    std::string WaitKey();
    const TerminalScreen& Screen() const { return screen_; }

   private:
    bool ReadOutput();  // true when the program wrote something
    void SendReplies();
    bool Draw();  // what changed, while the console is on the display; true when drawn
    void WakeForFlash() const;  // the next idle wait ends with the bell's flash
    void CopyCells();           // every cell and the cursor onto the text screen
    void Appear();              // onto the display, if not there yet
    void PollMouse();           // the mouse, reported to a program that wants it
    void ShowCloseQuestion(const std::string& name);  // a close of the window came

    bool visible_ = false;
    bool pointerShown_ = false;  // the mouse driver's pointer, while a program wants the mouse
    TerminalScreen screen_;
    int master_ = -1;
    int slave_ = -1;  // kept open, so the terminal outlives each program
    std::string slaveName_;
    std::string unsent_;  // keys the terminal could not take yet
    std::string captured_;
    Child child_;
};

}  // namespace startup
