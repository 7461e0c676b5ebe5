/*
 * Carries out a batch file on the host: the text is cut into lines, PlanBatchLine sorts each one
 * into a step, and RunBatchOnHost acts on the steps in order. Drive and directory changes go to
 * the pc layer, whose current directory then gives the prompt and the host directory of later
 * commands. What is no built-in step is planned and run through host_command, except that an ELF
 * program of the install is started as a guest on the session's display. A failure is remembered
 * until a PAUSE, so that its message can be read before the run ends.
 */
#include "host_runner.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "console.h"
#include "display_guest.h"
#include "host_command.h"
#include "locations.h"
#include "nelvolib.h"
#include "platform.h"
#include "text.h"

namespace startup {

// Ctrl+Z (0x1a) ends the text, as in DOS, whatever follows it. CR, LF and CR LF each end one line,
// so "A\r\n\r\nB" gives "A", "" and "B".
std::vector<std::string> BatchLines(std::string text) {
    if (size_t eof = text.find('\x1a'); eof != std::string::npos) text.resize(eof);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line end still counts; a text that ends with one gets no extra empty
    // line.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// PAUSE: one key from the window; Ctrl+C is a key like any other here.
static void Pause(Console& console, const char* prompt) {
    console.Write(prompt);
    console.WaitKey();
    console.Write("\n");
}

// upper must be in capitals already. The word has to stop at a blank or at the end of the line:
// REM and REM X match, REMOVE does not.
static bool IsWord(const std::string& upper, const char* word) {
    std::string w = word;
    return upper.compare(0, w.size(), w) == 0 &&
           (upper.size() == w.size() || IsBlank(upper[w.size()]));
}

// CD and CHDIR, which DOS also takes without a blank before a path ("CD\",
// "CD..").
static bool IsChangeDir(const std::string& upper, std::string& argument, const std::string& line) {
    for (const char* word : {"CHDIR", "CD"}) {
        std::string w = word;
        if (upper.compare(0, w.size(), w) != 0) continue;
        if (upper.size() == w.size() || IsBlank(upper[w.size()]) || upper[w.size()] == '\\' ||
            upper[w.size()] == '.') {
            // Cut from line and not from upper, so that the path keeps its case: "cd..\Data" gives
            // "..\Data".
            argument = Trim(line.substr(w.size()));
            return true;
        }
    }
    return false;
}

static void ChangeDir(const std::string& argument, Console& console) {
    if (argument.empty()) {
        console.Write(pc::CurDir() + "\n");
        return;
    }
    if (argument.size() == 2 && argument[1] == ':') {
        // "CD D:" names the current directory of that drive.
        char here = pc::CurrentDrive();
        // CurDir takes no drive, so the asked one is made current just for this output and the old
        // one is set back.
        if (pc::ChDrive(pc::UpperAscii(argument[0]))) {
            console.Write(pc::CurDir() + "\n");
            pc::ChDrive(here);
        } else {
            console.Write("Invalid drive specification\n");
        }
        return;
    }
    if (!pc::ChDir(argument)) console.Write("Invalid directory\n");
}

// Sorts a line without running it. Keywords are compared in capitals, and what none of the tests
// claims becomes a Command.
BatchStep PlanBatchLine(const std::string& raw) {
    BatchStep step;
    std::string line = Trim(raw);
    step.quiet = !line.empty() && line[0] == '@';
    // "@ ECHO OFF" becomes "ECHO OFF"; a lone @ leaves an empty line, which returns just below.
    if (step.quiet) line = Trim(line.substr(1));
    step.line = line;
    if (line.empty() || line[0] == ':') return step;  // blank lines and labels
    std::string upper = pc::UpperAscii(line);
    std::vector<std::string> words = SplitBlanks(upper);
    std::string remark = kDocumentRemark;
    // Tested ahead of REM, which would otherwise claim a document remark starting with that word.
    // The line is compared as written, so case counts here.
    if (line.compare(0, remark.size(), remark) == 0) {
        step.kind = BatchStep::Kind::Document;
        step.argument = line.substr(remark.size());
    } else if (IsWord(upper, "REM")) {
        step.kind = BatchStep::Kind::Remark;
    } else if (words.size() == 2 && words[0] == "ECHO" && (words[1] == "OFF" || words[1] == "ON")) {
        // ECHO with other text, or with nothing after it, does not get here and goes on as a
        // Command.
        step.kind = words[1] == "ON" ? BatchStep::Kind::EchoOn : BatchStep::Kind::EchoOff;
    } else if (line.size() == 2 && std::isalpha(static_cast<unsigned char>(line[0])) &&
               line[1] == ':') {
        step.kind = BatchStep::Kind::Drive;
        step.argument = upper.substr(0, 1);
    } else if (IsChangeDir(upper, step.argument, line)) {
        step.kind = BatchStep::Kind::ChangeDir;
    } else if (words[0] == "PAUSE") {
        step.kind = BatchStep::Kind::Pause;
    } else {
        step.kind = BatchStep::Kind::Command;
    }
    return step;
}

// True for an ELF file that lies directly in the install directory, not in a folder below it. Both
// paths are made canonical first, so a link in the install to a program elsewhere does not count.
bool IsInstallProgram(const std::string& hostProgram) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path install = fs::canonical(pc::HostPath(pc::Environ("NELVO110")), ec);
    if (ec || install.empty()) return false;
    fs::path program = fs::canonical(hostProgram, ec);
    if (ec || program.parent_path() != install || !fs::is_regular_file(program, ec)) return false;
    std::ifstream in(program, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and is no program; a script lacks the ELF mark
    // and takes the ordinary way through RunPlan.
    return in.read(magic, 4) && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// A program of the install draws in the session's display, as the shell does, and takes
// the window's input (and the input script) while it runs.
static bool RunOnDisplay(const CommandPlan& plan, const std::string& hostDir, Console& console) {
    DisplayGuest guest;
    std::string error;
    if (!guest.Connect(error)) return RunPlan(plan, hostDir, console);  // a window of its own
    ChildOptions options;
    options.directory = hostDir;
    if (!guest.Start(plan.argv, options, error)) {
        console.Write(plan.shown + ": " + error + "\n");
        return false;
    }
    ChildResult result;
    // When a stop was requested, a broken connection is not reported: EndedWell takes over and
    // writes nothing then.
    if (guest.Serve(result, error, &console) != GuestOutcome::Ended && !StopRequest()) {
        console.Write(plan.shown + ": its display connection broke\n");
        return false;
    }
    return EndedWell(console, plan.shown, result);
}

void RunBatchOnHost(const std::string& hostFile, Console& console) {
    std::string text, why;
    if (!pc::ReadHostFile(hostFile, kBatchLimit, text, why)) {
        console.Write("nelvo: cannot read " + hostFile + "\n");
        return;
    }
    std::vector<std::string> lines = BatchLines(text);
    bool echo = true;
    bool unseenFailure = false;  // a program did not start, and no PAUSE came since
    std::string document;        // named by the remark before the line that opens it
    for (const std::string& raw : lines) {
        // Asked between lines, so a command that is already running comes back first.
        if (StopRequest()) return;  // SIGTERM or SIGHUP: the cycle ends
        BatchStep step = PlanBatchLine(raw);
        if (step.kind == BatchStep::Kind::Skip) continue;
        if (echo && !step.quiet && step.kind != BatchStep::Kind::Document) {
            // Written before the step acts: CD shows the directory it leaves, and ECHO OFF without
            // @ is itself still shown.
            console.Write(pc::CurDir() + ">" + step.line + "\n");
        }
        switch (step.kind) {
            case BatchStep::Kind::Skip:
            case BatchStep::Kind::Remark:
                break;
            case BatchStep::Kind::Document:
                document = step.argument;
                continue;  // for the next line only
            case BatchStep::Kind::EchoOn:
            case BatchStep::Kind::EchoOff:
                echo = step.kind == BatchStep::Kind::EchoOn;
                break;
            case BatchStep::Kind::Drive:
                if (!pc::ChDrive(step.argument[0])) {
                    console.Write("Invalid drive specification\n");
                }
                break;
            case BatchStep::Kind::ChangeDir:
                ChangeDir(step.argument, console);
                break;
            case BatchStep::Kind::Pause:
                Pause(console, "Press any key to continue . . .");
                unseenFailure = false;
                break;
            case BatchStep::Kind::Command: {
                // Worked out anew for each command, since earlier lines may have changed drive or
                // directory.
                std::string dir = pc::HostPath(pc::CurDir());
                if (dir.empty()) dir.push_back('.');  // the host's own
                const CommandPlan plan = PlanBatchCommand(step.line, document, dir);
                bool ran = plan.kind == CommandPlan::Kind::Program && IsInstallProgram(plan.argv[0])
                               ? RunOnDisplay(plan, dir, console)
                               : RunPlan(plan, dir, console);
                // False also stands for a program that ran but ended with a signal or a nonzero
                // exit code, so the closing pause covers those too.
                if (!ran) unseenFailure = true;
                break;
            }
        }
        // Reached by every step but Skip and Document: blank lines and labels between the remark
        // and its command keep the document, while a REM there drops it.
        document.clear();
    }
    if (unseenFailure && !StopRequest()) Pause(console, "Press any key to return to Nelvo . . .");
}

}  // namespace startup
