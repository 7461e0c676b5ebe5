#include "host_runner.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "host_command.h"
#include "platform.h"
#include "text.h"

namespace startup {

static volatile sig_atomic_t g_pauseSignal = 0;

static void NoteSignal(int sig) {
    g_pauseSignal = sig;
}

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

// Takes whatever else one key press put in the input queue (the rest of
// an escape sequence), so that it does not reach the next program.
static void DrainKeys() {
    pollfd p{0, POLLIN, 0};
    char rest[64];
    while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        if (read(0, rest, sizeof rest) <= 0) break;
    }
}

// PAUSE: one key from the terminal, without echo and without waiting for
// Enter; Ctrl+C is a key like any other here. Without a terminal there is
// nobody to press one, and the batch file goes on at once.
static void Pause() {
    std::fputs("Press any key to continue . . .", stdout);
    std::fflush(stdout);
    termios saved{};
    if (isatty(0) && tcgetattr(0, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // A request to stop must not leave the terminal without echo.
        struct sigaction note {};
        note.sa_handler = NoteSignal;
        sigemptyset(&note.sa_mask);
        struct sigaction oldTerm {};
        struct sigaction oldHup {};
        sigaction(SIGTERM, &note, &oldTerm);
        sigaction(SIGHUP, &note, &oldHup);
        g_pauseSignal = 0;
        if (tcsetattr(0, TCSANOW, &raw) == 0) {
            char key = 0;
            if (read(0, &key, 1) == 1) DrainKeys();
            tcsetattr(0, TCSANOW, &saved);
        }
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGHUP, &oldHup, nullptr);
        if (g_pauseSignal) raise(g_pauseSignal);
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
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

static void ChangeDir(const std::string& argument) {
    if (argument.empty()) {
        std::printf("%s\n", pc::CurDir().c_str());
        return;
    }
    if (argument.size() == 2 && argument[1] == ':') {
        // "CD D:" names the current directory of that drive.
        char here = pc::CurrentDrive();
        if (pc::ChDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0]))))) {
            std::printf("%s\n", pc::CurDir().c_str());
            pc::ChDrive(here);
        } else {
            std::fprintf(stderr, "Invalid drive specification\n");
        }
        return;
    }
    if (!pc::ChDir(argument)) std::fprintf(stderr, "Invalid directory\n");
}

void RunBatchOnHost(const std::string& hostFile) {
    bool readable = false;
    std::vector<std::string> lines = ReadLines(hostFile, readable);
    if (!readable) {
        std::fprintf(stderr, "nelvo: cannot read %s\n", hostFile.c_str());
        return;
    }
    bool echo = true;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        bool quiet = !line.empty() && line[0] == '@';
        if (quiet) line = Trim(line.substr(1));
        if (line.empty() || line[0] == ':') continue;  // blank lines and labels
        std::string upper = Upper(line);
        if (echo && !quiet) {
            std::printf("%s>%s\n", pc::CurDir().c_str(), line.c_str());
            std::fflush(stdout);
        }

        std::vector<std::string> words = SplitBlanks(upper);
        std::string argument;
        if (IsWord(upper, "REM")) {
            continue;
        } else if (words.size() == 2 && words[0] == "ECHO" &&
                   (words[1] == "OFF" || words[1] == "ON")) {
            echo = words[1] == "ON";
        } else if (line.size() == 2 && std::isalpha(static_cast<unsigned char>(line[0])) &&
                   line[1] == ':') {
            if (!pc::ChDrive(upper[0])) std::fprintf(stderr, "Invalid drive specification\n");
        } else if (IsChangeDir(upper, argument, line)) {
            ChangeDir(argument);
        } else if (words[0] == "PAUSE") {
            Pause();
        } else {
            std::string dir = pc::HostPath(pc::CurDir());
            RunHostCommand(line, dir.empty() ? "." : dir);
        }
    }
}

}  // namespace startup
