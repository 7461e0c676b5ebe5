// One command line of a batch file, run on the host: first what it means
// (a plan, worked out without running anything), then running it.
#pragma once

#include <string>
#include <vector>

namespace startup {

class Console;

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
// the console with the reason. Returns false then (also when /bin/sh could
// not find or run the program); what a program returns is not kept, as in
// DOS.
bool RunPlan(const CommandPlan& plan, const std::string& hostDir, Console& console);

}  // namespace startup
