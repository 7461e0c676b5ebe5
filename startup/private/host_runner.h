// Running a DOS batch file on the host, line by line, as COMMAND.COM would.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace startup {

class Console;

// The most of a batch file that is read: what the shell writes is a few
// lines.
inline constexpr size_t kBatchLimit = 1 << 20;

// The lines of a batch file's text: CR LF, a lone LF or a lone CR ends a
// line, and Ctrl+Z ends the file, as COMMAND.COM reads it.
std::vector<std::string> BatchLines(std::string text);

// What one line of a batch file asks for, worked out without doing it.
struct BatchStep {
    enum class Kind {
        Skip,       // blank, or a label
        Remark,     // REM
        Document,   // kDocumentRemark, which the shell writes before a line that opens a document
        EchoOn,     // ECHO ON
        EchoOff,    // ECHO OFF
        Drive,      // X: (argument: the letter)
        ChangeDir,  // CD or CHDIR (argument: what follows)
        Pause,      // PAUSE
        Command,    // anything else: a command line for PlanHostCommand
    };
    Kind kind = Kind::Skip;
    bool quiet = false;    // began with @
    std::string line;      // without the @ and the blanks around it
    std::string argument;  // see the kinds
};
BatchStep PlanBatchLine(const std::string& line);

// Whether a host program is one of the install's own (an executable of this
// computer in the install directory, as the shell is): such a program draws in
// the session's display instead of on the console.
bool IsInstallProgram(const std::string& hostProgram);

// Runs the batch file hostFile in the DOS namespace of the platform (its
// current drive and directories are the batch file's), on the console,
// returning at its end. A line after a document remark that holds the
// document runs its program with the document as one argument, never
// through a command interpreter. When a program could not be started and no
// PAUSE came after it, the console waits for a key before the batch file
// ends, so that the user reads why.
void RunBatchOnHost(const std::string& hostFile, Console& console);

}  // namespace startup
