#include "host_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "child_process.h"
#include "platform.h"
#include "text.h"

namespace startup {

// Characters that only the POSIX shell gives a meaning to. Backslashes and
// percent signs are not among them: DOS command lines are full of both.
constexpr const char* kShellSyntax = "|&;<>()$`\"'*?[]~";

static bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The last part of a DOS or host name: COMMAND.COM for C:\DOS\COMMAND.COM.
static std::string LastPart(const std::string& name) {
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

static bool IsCommandInterpreter(const std::string& word) {
    std::string name = LastPart(word);
    return EqualNoCase(name, "COMMAND") || EqualNoCase(name, "COMMAND.COM");
}

// The host program a command word names, or "". onPath tells whether PATH
// found it under exactly that name, so that /bin/sh would find it too.
static std::string ResolveProgram(const std::string& word, const std::string& hostDir,
                                  bool& onPath) {
    onPath = false;
    if (word.find('/') != std::string::npos) {
        std::string path = word[0] == '/' ? word : hostDir + "/" + word;
        return IsExecutableFile(path) ? path : "";
    }
    // A DOS name from the current directory; as DOS does, a name without
    // an extension may also mean NAME.COM or NAME.EXE.
    std::vector<std::string> names = {word};
    if (LastPart(word).find('.') == std::string::npos) {
        names.push_back(word + ".COM");
        names.push_back(word + ".EXE");
    }
    for (const std::string& name : names) {
        std::string host = pc::HostPath(name);
        if (IsExecutableFile(host)) return host;
    }
    if (word.find_first_of("\\:") != std::string::npos) return "";
    std::string found = FindOnPath(word);
    if (!found.empty()) {
        onPath = true;
        return found;
    }
    // Commands typed in capitals, the DOS way, still find their host program.
    if (Lower(word) != word) return FindOnPath(Lower(word));
    return "";
}

static void Run(const std::vector<std::string>& argv, const std::string& hostDir) {
    ChildOptions options;
    options.directory = hostDir;
    ChildResult r = RunChild(argv, options);
    if (!r.started) {
        std::fprintf(stderr, "nelvo: cannot run %s: %s\n", argv[0].c_str(), r.error.c_str());
    }
}

static void RunShellLine(const std::string& line, const std::string& hostDir) {
    Run({"/bin/sh", "-c", line}, hostDir);
}

static void RunInteractiveShell(const std::string& hostDir) {
    const char* shell = std::getenv("SHELL");
    std::string program = shell && *shell ? shell : "/bin/sh";
    std::printf("Type exit to return to Nelvo.\n");
    Run({program}, hostDir);
}

void RunHostCommand(const std::string& line, const std::string& hostDir) {
    std::string command = Trim(line);
    std::vector<std::string> words = SplitBlanks(command);
    if (words.empty()) return;
    size_t firstEnd = command.find_first_of(" \t");
    std::string rest = firstEnd == std::string::npos ? "" : command.substr(firstEnd);

    if (IsCommandInterpreter(words[0])) {
        // COMMAND /C line runs that line and comes back; COMMAND alone stays
        // until the user types exit.
        if (words.size() > 1 && EqualNoCase(words[1], "/C")) {
            std::string tail = Trim(rest);
            RunHostCommand(Trim(tail.substr(2)), hostDir);
        } else {
            RunInteractiveShell(hostDir);
        }
        return;
    }

    bool onPath = false;
    std::string program = ResolveProgram(words[0], hostDir, onPath);
    bool shellSyntax = command.find_first_of(kShellSyntax) != std::string::npos;
    if (!program.empty() && !shellSyntax) {
        words[0] = program;
        Run(words, hostDir);
    } else if (!program.empty()) {
        RunShellLine(onPath ? command : ShellQuote(program) + rest, hostDir);
    } else {
        std::fprintf(stderr, "nelvo: passing '%s' to /bin/sh\n", command.c_str());
        RunShellLine(command, hostDir);
    }
}

}  // namespace startup
