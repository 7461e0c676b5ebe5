// The host runner's reading of RUN.BAT, without running anything: the lines
// of the file, what each one asks for, and the plan for each command line,
// with drive and directory changes followed as the runner follows them.
//
// The first byte says where the batch file comes from. Even: the rest of the
// input is the file. Odd: the rest is split at bytes FFh into a command, its
// parameters, its directory and the program a document goes to, and the
// shell's batch builder writes the file, as RunProgram does (bit 1 asks for
// a pause).
//
// Checked: the lines read back the same when written out again with CR LF;
// a plan that gives a document to its program holds the document as one
// whole argument, and its program is the one the line names (never /bin/sh
// unless the line names it); a document's line is never a job for /bin/sh,
// whatever the command and the program are, also when the file is the one
// the shell wrote.
//
// The install has programs in C:\NELVO (ICONEDIT.EXE, VIEW.COM, a README.TXT
// that is no program, GAMES\PLAY.EXE), drive D:, and a PATH of one folder
// with "viewer" and "edit" in it; nothing is ever started.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_install.h"
#include "host_command.h"
#include "host_runner.h"
#include "nelvolib.h"
#include "platform.h"
#include "text.h"

namespace {

using startup::BatchStep;
using startup::CommandPlan;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// An empty file under C:\NELVO (a host path relative to it).
void MakeFile(const std::string& relative, mode_t mode) {
    fuzz::Put(relative, "", 0);
    chmod(fuzz::HostFile(relative).c_str(), mode);
}

// Whether a host path is /bin/sh itself, under whatever name.
bool IsShell(const std::string& path) {
    static struct stat shell;
    static const bool known = stat("/bin/sh", &shell) == 0;
    struct stat st;
    return known && stat(path.c_str(), &st) == 0 && st.st_ino == shell.st_ino &&
           st.st_dev == shell.st_dev;
}

void SetUp() {
    mkdir(fuzz::HostFile("GAMES").c_str(), 0755);
    mkdir(fuzz::HostFile("BIN").c_str(), 0755);
    MakeFile("ICONEDIT.EXE", 0755);
    MakeFile("VIEW.COM", 0755);
    MakeFile("README.TXT", 0644);
    MakeFile("GAMES/PLAY.EXE", 0755);
    MakeFile("BIN/viewer", 0755);
    MakeFile("BIN/edit", 0755);
    static const std::string d = fuzz::MakeTempFolder("nelvo-fuzz-d");
    mkdir((d + "/TOOLS").c_str(), 0755);
    setenv("NELVO_DRIVE_D", d.c_str(), 1);
    setenv("PATH", fuzz::HostFile("BIN").c_str(), 1);
    fuzz::Restart();
}

// Whether a word of the line names /bin/sh by a host path, as a program
// named by its path is found (COMMAND /C may come before it).
bool NamesShell(const std::string& line, const std::string& hostDir) {
    for (const std::string& word : startup::SplitBlanks(line)) {
        if (word.find('/') == std::string::npos) continue;
        if (IsShell(word[0] == '/' ? word : hostDir + "/" + word)) return true;
    }
    return false;
}

// A plan's program is /bin/sh only when the line names it so.
void CheckNotShell(const CommandPlan& plan, const std::string& line, const std::string& hostDir) {
    if (plan.kind != CommandPlan::Kind::Program) return;
    Check(!plan.argv.empty() && !plan.argv[0].empty());
    if (IsShell(plan.argv[0])) Check(NamesShell(line, hostDir));
}

void CheckDocumentPlan(const CommandPlan& plan, const std::string& line,
                       const std::string& document, const std::string& hostDir) {
    Check(plan.kind != CommandPlan::Kind::ShellLine && plan.kind != CommandPlan::Kind::Interpreter);
    if (plan.kind == CommandPlan::Kind::Nothing || plan.kind == CommandPlan::Kind::NotFound) return;
    Check(plan.kind == CommandPlan::Kind::Program && plan.argv.size() >= 2);
    CheckNotShell(plan, line, hostDir);
    // The document is one element; every other one is a single word.
    size_t whole = 0;
    bool placed = false;
    for (size_t i = 1; i < plan.argv.size(); ++i) {
        const std::string& arg = plan.argv[i];
        if (!placed && arg == document) {
            placed = true;
            ++whole;
            continue;
        }
        Check(!arg.empty() && arg.find_first_of(" \t") == std::string::npos);
    }
    Check(whole == 1);
}

struct Outcome {
    // A command line after a document remark went to /bin/sh.
    bool documentToShell = false;
};

// Reads the lines as the runner does and plans each command line.
Outcome PlanFile(const std::string& text) {
    Outcome outcome;
    const std::vector<std::string> lines = startup::BatchLines(text);
    std::string again;
    for (const std::string& line : lines) {
        Check(line.find_first_of("\r\n\x1a") == std::string::npos);
        again += line + "\r\n";
    }
    Check(startup::BatchLines(again) == lines);

    std::string document;
    std::string dir;  // the host folder of the current directory, once needed
    int commands = 0;
    for (const std::string& raw : lines) {
        const BatchStep step = startup::PlanBatchLine(raw);
        switch (step.kind) {
            case BatchStep::Kind::Skip:
                continue;
            case BatchStep::Kind::Document:
                Check(step.line.compare(0, 14, ::kDocumentRemark) == 0);
                document = step.argument;
                continue;
            case BatchStep::Kind::Drive:
                Check(step.argument.size() == 1 && step.argument[0] >= 'A' &&
                      step.argument[0] <= 'Z');
                pc::ChDrive(step.argument[0]);
                dir.clear();
                break;
            case BatchStep::Kind::ChangeDir:
                if (!step.argument.empty()) pc::ChDir(step.argument);
                dir.clear();
                break;
            case BatchStep::Kind::Command: {
                // Each plan costs a few look-ups in the DOS namespace; a file
                // with more command lines than this repeats what shorter ones do.
                if (++commands > 8) break;
                if (dir.empty()) dir = pc::HostPath(pc::CurDir());
                if (dir.empty()) dir = ".";
                const CommandPlan plan = startup::PlanBatchCommand(step.line, document, dir);
                if (!document.empty()) {
                    CheckDocumentPlan(plan, step.line, document, dir);
                    if (plan.kind == CommandPlan::Kind::ShellLine) outcome.documentToShell = true;
                } else {
                    CheckNotShell(plan, step.line, dir);
                }
                break;
            }
            default:
                break;
        }
        document.clear();
    }
    pc::ChDrive('C');
    pc::ChDir("C:\\");
    pc::ChDir("D:\\");
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetUp(), true);
    (void)ready;
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((mode & 1) == 0) {
        PlanFile(rest);
        return 0;
    }

    std::string fields[4];
    fuzz::SplitFields(rest, fields);
    std::vector<std::string> lines;
    if (!MakeRunBatch(fields[0], fields[1], fields[2], (mode & 2) ? kTrue : kFalse, fields[3],
                      lines)) {
        return 0;
    }
    std::string text;
    bool remark = false;  // the shell named a document
    for (const std::string& line : lines) {
        text += line + "\r\n";
        remark = remark || line.compare(0, 14, ::kDocumentRemark) == 0;
    }
    // The line the shell wrote after a document's remark is never taken for
    // a command of its own: the document's name would run as one.
    const Outcome outcome = PlanFile(text);
    if (remark) Check(!outcome.documentToShell);
    return 0;
}
