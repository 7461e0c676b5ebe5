// A program that draws in nelvo's display as its guest, from its connection
// to its end: the shell's runs, the install's programs that RUN.BAT starts,
// and the program `nelvo show` runs are each one of these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

namespace startup {

class Console;

// Opens nelvo's display (its window, or headless) for the guests to draw in,
// with HandleStopSignals, and closing the window hanging up the child that
// runs now. False, after saying why on stderr, when there is no display.
bool OpenDisplay();

// How a guest's run ended.
enum class GuestOutcome {
    Ended,   // it ended: by itself, or stopped as the session asked
    Closed,  // it closed its display connection and went on: stopped
    Broken,  // its connection carried what is no message (error says what): stopped
};

class DisplayGuest {
   public:
    // A fresh display connection, for the program Start starts next. False,
    // with why in error, when the display cannot be shared: a program
    // started without one opens a window of its own.
    bool Connect(std::string& error);
    // A connection for a program started ahead of its turn: it waits at its
    // start, having read nothing, until Resume lets it begin. One waits at a
    // time.
    bool ConnectWaiting(std::string& error);
    // Starts argv on the connection (or without one, when there is none).
    // False, with why in error, when it cannot be started; the connection
    // is gone then.
    bool Start(const std::vector<std::string>& argv, ChildOptions options, std::string& error);

    // Whether a program started ahead of its turn waits here.
    bool Waiting() const;
    // The waiting program begins, if it is a run of argv and of the program
    // there now; otherwise it is dropped, and false.
    bool Resume(const std::vector<std::string>& argv);
    // The waiting program goes without having run.
    void Drop();

    // Serves the display to the program until it ends, calling eachTurn
    // after every turn, and ends the connection. It is the child that runs
    // now meanwhile (RunsNow). One that outlives a stop request by two
    // seconds, closes its connection and goes on, or breaks it, is stopped.
    // With a console, a program that stops answering (stopped, stuck) is
    // told of there while it does not answer, and shown again once it does.
    GuestOutcome Serve(ChildResult& result, std::string& error, Console* console = nullptr,
                       const std::function<void()>& eachTurn = {});

   private:
    void TellIfQuiet(Console& console);

    Child child_;
    bool told_ = false;  // the console tells that the program does not answer
    bool connected_ = false;
    bool waiting_ = false;
    std::string entry_;  // the connection's environment entry
    std::vector<std::string> argv_;
    std::string stamp_;  // of the program a waiting run runs
};

}  // namespace startup
