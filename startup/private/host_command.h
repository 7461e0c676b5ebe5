// One command line of a batch file, run on the host: first what it means
// (a plan, worked out without running anything), then running it.
#pragma once

#include <string>
#include <vector>

namespace startup {

class Console;
struct ChildResult;

struct CommandPlan {
    enum class Kind {
        Nothing,      // a blank line
        Interpreter,  // COMMAND.COM: the user's interactive shell
        Program,      // argv runs directly
        ShellLine,    // /bin/sh -c text: a line with shell syntax, or a word of the shell
        NotFound,     // shown names a program that is not there
    };
    Kind kind = Kind::Nothing;
    std::vector<std::string> argv;  // Program: the host program and its arguments
    std::string text;               // ShellLine: the line for /bin/sh
    std::string shown;              // the name the user gave, for messages
};

// What line means in hostDir, the host directory of the DOS current
// directory. COMMAND.COM opens the user's interactive shell (COMMAND /C
// LINE is LINE); a first word that names a host program (through the DOS
// namespace from the current directory, or on PATH) runs it with the other
// words as its arguments; a line with shell syntax, or one that starts with
// a word of the POSIX shell, is a job for /bin/sh; anything else is not found.
CommandPlan PlanHostCommand(const std::string& line, const std::string& hostDir);

// The line that opens document with the program before it (and parameters
// after it): the document is one argument of that program, whatever it
// holds, and no command interpreter ever reads it. Nothing when the line
// does not hold the document.
CommandPlan PlanDocument(const std::string& line, const std::string& document,
                         const std::string& hostDir);
// The plan for a command line of RUN.BAT; document names the document the
// line opens when a remark said so (else ""). A line that opens a document
// is never a line for the shell: without a program before the document it
// is not found.
CommandPlan PlanBatchCommand(const std::string& line, const std::string& document,
                             const std::string& hostDir);

// Runs a plan on the console. A program that cannot be started is named in
// the console with the reason, and one that ends with an exit code other
// than 0 or by a signal says so there ("NAME ended with exit code 3").
// Returns false in all those cases (also when /bin/sh could not find or run
// the program), so that the user gets to read it. The user's interactive
// shell ends as the user says: nothing is told of it.
bool RunPlan(const CommandPlan& plan, const std::string& hostDir, Console& console);

// True when result is a clean end (exit code 0); otherwise the console
// tells how name ended, unless the session is stopping.
bool EndedWell(Console& console, const std::string& name, const ChildResult& result);

}  // namespace startup
