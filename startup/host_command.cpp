#include "host_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "child_process.h"
#include "console.h"
#include "locations.h"
#include "platform.h"
#include "text.h"

namespace startup {

// Characters that only the POSIX shell gives a meaning to. Backslashes and
// percent signs are not among them: DOS command lines are full of both.
constexpr const char* kShellSyntax = "|&;<>()$`\"'*?[]~";

// The words the POSIX shell knows without a program for them.
constexpr const char* kShellWords[] = {
    ".",     ":",     "alias", "bg",     "break", "case", "cd",       "command", "continue",
    "eval",  "exec",  "exit",  "export", "false", "fg",   "for",      "getopts", "hash",
    "if",    "jobs",  "kill",  "local",  "pwd",   "read", "readonly", "return",  "set",
    "shift", "test",  "times", "trap",   "true",  "type", "ulimit",   "umask",   "unalias",
    "unset", "until", "wait",  "while",  "{",     "!",    "[",        "echo",    "printf",
};

// /bin/sh's exit codes for a command it could not find (127) or run (126).
constexpr int kShellNotRun = 126;
constexpr int kShellNotFound = 127;

// The last part of a DOS or host name: COMMAND.COM for C:\DOS\COMMAND.COM.
static std::string LastPart(const std::string& name) {
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

static bool IsCommandInterpreter(const std::string& word) {
    std::string name = LastPart(word);
    return pc::EqualNoCase(name, "COMMAND") || pc::EqualNoCase(name, "COMMAND.COM");
}

static bool IsShellWord(const std::string& word) {
    if (word.find('=') != std::string::npos) return true;  // NAME=value before a command
    const std::string lower = pc::LowerAscii(word);
    for (const char* w : kShellWords) {
        if (lower == w) return true;
    }
    return false;
}

// The host program a command word names, or "". onPath tells whether PATH
// found it under exactly that name, so that /bin/sh would find it too. A file
// named by its path (DOS or host) counts even when it cannot be run: trying
// gives the system's reason.
static std::string ResolveProgram(const std::string& word, const std::string& hostDir,
                                  bool& onPath) {
    onPath = false;
    if (word.find('/') != std::string::npos) {
        std::string path = word[0] == '/' ? word : hostDir + "/" + word;
        return IsFile(path) ? path : "";
    }
    // A DOS name from the current directory; as DOS does, a name without
    // an extension may also mean NAME.COM or NAME.EXE.
    std::vector<std::string> names = {word};
    if (LastPart(word).find('.') == std::string::npos) {
        names.push_back(word + ".COM");
        names.push_back(word + ".EXE");
    }
    // Each name is looked up once: the first that can be run wins, else the
    // first that is a file at all.
    std::string anyFile;
    for (const std::string& name : names) {
        std::string host = pc::HostPath(name);
        struct stat st {};
        if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (access(host.c_str(), X_OK) == 0) return host;
        if (anyFile.empty()) anyFile = std::move(host);
    }
    if (!anyFile.empty()) return anyFile;
    if (word.find_first_of("\\:") != std::string::npos) return "";
    std::string found = FindOnPath(word);
    if (!found.empty()) {
        onPath = true;
        return found;
    }
    // Commands typed in capitals, the DOS way, still find their host program.
    if (pc::LowerAscii(word) != word) return FindOnPath(pc::LowerAscii(word));
    return "";
}

// Why a program does not run, in the console: "NAME: not found".
static void SayNotRun(Console& console, const std::string& name, const std::string& why) {
    console.Write(name + ": " + why + "\n");
}

bool EndedWell(Console& console, const std::string& name, const ChildResult& result) {
    if (result.signal == 0 && result.exitCode == 0) return true;
    if (StopRequest()) return false;  // the session ends: nothing to tell
    if (result.signal != 0) {
        console.Write(name + " ended with signal " + std::to_string(result.signal) + " (" +
                      SignalName(result.signal) + ")\n");
    } else {
        console.Write(name + " ended with exit code " + std::to_string(result.exitCode) + "\n");
    }
    return false;
}

// False when the program did not run, or ended badly (which it then says).
// The user's own interactive shell ends as the user says, and nothing is
// told of it.
static bool Run(const std::vector<std::string>& argv, const std::string& shownName,
                const std::string& hostDir, Console& console, bool interactive = false) {
    ConsoleOptions options;
    options.directory = hostDir;
    if (!interactive) {
        options.announce = "Running " + shownName + "; Nelvo comes back when it ends.\n";
    }
    const ChildResult r = console.Run(argv, options);
    if (!r.started) {
        SayNotRun(console, shownName, r.error);
        return false;
    }
    return interactive || EndedWell(console, shownName, r);
}

// The shell says itself what it could not find or run (codes 127 and 126).
static bool RunShellLine(const std::string& line, const std::string& shownName,
                         const std::string& hostDir, Console& console) {
    ConsoleOptions options;
    options.directory = hostDir;
    const ChildResult r = console.Run({"/bin/sh", "-c", line}, options);
    if (!r.started) {
        SayNotRun(console, "/bin/sh", r.error);
        return false;
    }
    if (r.signal == 0 && (r.exitCode == kShellNotFound || r.exitCode == kShellNotRun)) {
        return false;
    }
    return EndedWell(console, shownName, r);
}

static bool RunInteractiveShell(const std::string& hostDir, Console& console) {
    const char* shell = std::getenv("SHELL");
    std::string program = shell && *shell ? shell : "/bin/sh";
    console.Write("Type exit to return to Nelvo.\n");
    return Run({program}, program, hostDir, console, true);
}

CommandPlan PlanHostCommand(const std::string& line, const std::string& hostDir) {
    CommandPlan plan;
    std::string command = Trim(line);
    std::vector<std::string> words = SplitBlanks(command);
    if (words.empty()) return plan;
    size_t firstEnd = command.find_first_of(" \t");
    std::string rest = firstEnd == std::string::npos ? "" : command.substr(firstEnd);
    plan.shown = words[0];

    if (IsCommandInterpreter(words[0])) {
        // COMMAND /C line runs that line and comes back; COMMAND alone stays
        // until the user types exit.
        if (words.size() > 1 && pc::EqualNoCase(words[1], "/C")) {
            std::string tail = Trim(rest);
            return PlanHostCommand(Trim(tail.substr(2)), hostDir);
        }
        plan.kind = CommandPlan::Kind::Interpreter;
        return plan;
    }

    bool onPath = false;
    std::string program = ResolveProgram(words[0], hostDir, onPath);
    bool shellSyntax = command.find_first_of(kShellSyntax) != std::string::npos;
    if (!program.empty() && !shellSyntax) {
        plan.kind = CommandPlan::Kind::Program;
        words[0] = program;
        plan.argv = words;
    } else if (!program.empty()) {
        plan.kind = CommandPlan::Kind::ShellLine;
        plan.text = onPath ? command : ShellQuote(program) + rest;
    } else if (shellSyntax || IsShellWord(words[0])) {
        plan.kind = CommandPlan::Kind::ShellLine;
        plan.text = command;
    } else {
        plan.kind = CommandPlan::Kind::NotFound;
    }
    return plan;
}

CommandPlan PlanDocument(const std::string& line, const std::string& document,
                         const std::string& hostDir) {
    CommandPlan plan;
    std::string command = Trim(line);
    // PROGRAM DOCUMENT [PARAMETERS]: the document after the first blank that
    // is followed by it and then by a blank or the end.
    size_t at = std::string::npos;
    for (size_t i = command.find(' '); i != std::string::npos; i = command.find(' ', i + 1)) {
        size_t end = i + 1 + document.size();
        if (command.compare(i + 1, document.size(), document) == 0 &&
            (end == command.size() || IsBlank(command[end]))) {
            at = i;
            break;
        }
    }
    if (document.empty() || at == std::string::npos) return plan;
    std::vector<std::string> words = SplitBlanks(command.substr(0, at));
    if (words.empty()) return plan;
    plan.shown = words[0];
    bool onPath = false;
    std::string program = ResolveProgram(words[0], hostDir, onPath);
    if (program.empty()) {
        plan.kind = CommandPlan::Kind::NotFound;
        return plan;
    }
    plan.kind = CommandPlan::Kind::Program;
    plan.argv = words;
    plan.argv[0] = program;
    plan.argv.push_back(document);
    for (const std::string& word : SplitBlanks(command.substr(at + 1 + document.size()))) {
        plan.argv.push_back(word);
    }
    return plan;
}

CommandPlan PlanBatchCommand(const std::string& line, const std::string& document,
                             const std::string& hostDir) {
    if (document.empty()) return PlanHostCommand(line, hostDir);
    CommandPlan plan = PlanDocument(line, document, hostDir);
    if (plan.kind == CommandPlan::Kind::Nothing) {
        plan.kind = CommandPlan::Kind::NotFound;
        plan.shown = document;
    }
    return plan;
}

bool RunPlan(const CommandPlan& plan, const std::string& hostDir, Console& console) {
    switch (plan.kind) {
        case CommandPlan::Kind::Nothing:
            return true;
        case CommandPlan::Kind::Interpreter:
            return RunInteractiveShell(hostDir, console);
        case CommandPlan::Kind::Program:
            return Run(plan.argv, plan.shown, hostDir, console);
        case CommandPlan::Kind::ShellLine:
            return RunShellLine(plan.text, plan.shown, hostDir, console);
        case CommandPlan::Kind::NotFound:
            SayNotRun(console, plan.shown, "not found");
            return false;
    }
    return false;
}

}  // namespace startup
