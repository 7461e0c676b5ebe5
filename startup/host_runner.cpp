#include "host_runner.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "child_process.h"
#include "console.h"
#include "host_command.h"
#include "platform.h"
#include "text.h"

namespace startup {

// The lines of a batch file: CR LF, a lone LF or a lone CR ends a line, and
// Ctrl+Z ends the file, as COMMAND.COM reads it.
static std::vector<std::string> ReadLines(const std::string& hostFile, bool& ok) {
    std::ifstream in(hostFile, std::ios::binary);
    ok = static_cast<bool>(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// PAUSE: one key from the window; Ctrl+C is a key like any other here.
static void Pause(Console& console, const char* prompt) {
    console.Write(prompt);
    console.WaitKey();
    console.Write("\n");
}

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
        if (pc::ChDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0]))))) {
            console.Write(pc::CurDir() + "\n");
            pc::ChDrive(here);
        } else {
            console.Write("Invalid drive specification\n");
        }
        return;
    }
    if (!pc::ChDir(argument)) console.Write("Invalid directory\n");
}

void RunBatchOnHost(const std::string& hostFile, Console& console) {
    bool readable = false;
    std::vector<std::string> lines = ReadLines(hostFile, readable);
    if (!readable) {
        console.Write("nelvo: cannot read " + hostFile + "\n");
        return;
    }
    bool echo = true;
    bool unseenFailure = false;  // a program did not start, and no PAUSE came since
    for (const std::string& raw : lines) {
        if (StopRequest()) return;  // SIGTERM or SIGHUP: the cycle ends
        std::string line = Trim(raw);
        bool quiet = !line.empty() && line[0] == '@';
        if (quiet) line = Trim(line.substr(1));
        if (line.empty() || line[0] == ':') continue;  // blank lines and labels
        std::string upper = Upper(line);
        if (echo && !quiet) console.Write(pc::CurDir() + ">" + line + "\n");

        std::vector<std::string> words = SplitBlanks(upper);
        std::string argument;
        if (IsWord(upper, "REM")) {
            continue;
        } else if (words.size() == 2 && words[0] == "ECHO" &&
                   (words[1] == "OFF" || words[1] == "ON")) {
            echo = words[1] == "ON";
        } else if (line.size() == 2 && std::isalpha(static_cast<unsigned char>(line[0])) &&
                   line[1] == ':') {
            if (!pc::ChDrive(upper[0])) console.Write("Invalid drive specification\n");
        } else if (IsChangeDir(upper, argument, line)) {
            ChangeDir(argument, console);
        } else if (words[0] == "PAUSE") {
            Pause(console, "Press any key to continue . . .");
            unseenFailure = false;
        } else {
            std::string dir = pc::HostPath(pc::CurDir());
            if (!RunHostCommand(line, dir.empty() ? "." : dir, console)) unseenFailure = true;
        }
    }
    if (unseenFailure && !StopRequest()) Pause(console, "Press any key to return to Nelvo . . .");
}

}  // namespace startup
