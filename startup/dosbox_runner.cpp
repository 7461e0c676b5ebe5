#include "dosbox_runner.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "child_process.h"
#include "console.h"
#include "host_command.h"
#include "host_runner.h"
#include "platform.h"
#include "text.h"

namespace startup {

namespace fs = std::filesystem;

// Quiet and fast: no sound devices, no MIDI, the fastest emulated CPU.
constexpr const char* kConfig =
    "[sdl]\n"
    "output=surface\n"
    "[render]\n"
    "frameskip=0\n"
    "[mixer]\n"
    "nosound=true\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "[gus]\n"
    "gus=false\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "[cpu]\n"
    "cycles=max\n";

// What DOSBox prints when it could not run at all. It still exits with 0.
constexpr const char* kFailures[] = {"Exit to error", "Can't init SDL"};

static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

namespace {

// A scratch directory for DOSBox's configuration and home, removed with it.
class ScratchDir {
   public:
    ScratchDir() {
        std::string base = Env("TMPDIR");
        if (base.empty()) base = "/tmp";
        std::string name = base + "/nelvo-dosbox-XXXXXX";
        if (mkdtemp(name.data())) path_ = name;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }

   private:
    std::string path_;
};

}  // namespace

static bool HasPause(const std::string& hostFile) {
    std::ifstream in(hostFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.back() == '\r') trimmed.pop_back();
        if (!trimmed.empty() && trimmed[0] == '@') trimmed = Trim(trimmed.substr(1));
        std::vector<std::string> words = SplitBlanks(pc::UpperAscii(trimmed));
        if (!words.empty() && words[0] == "PAUSE") return true;
    }
    return false;
}

// The DOSBox commands: mount the drives, go to the install directory, run
// the batch file, leave.
static std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    for (char drive = 'A'; drive <= 'Y'; ++drive) {  // Z: is DOSBox's own
        std::string host = Env((std::string("NELVO_DRIVE_") + drive).c_str());
        if (host.empty()) continue;
        std::error_code ec;
        if (!fs::is_directory(host, ec) || host.find('"') != std::string::npos) {
            std::fprintf(stderr, "nelvo: DOSBox cannot mount %s as drive %c:\n", host.c_str(),
                         drive);
            continue;
        }
        char letter = pc::LowerAscii(drive);
        commands.push_back(std::string("mount ") + letter + " \"" + host + "\"");
    }
    std::string install = Env("NELVO110");
    if (install.size() >= 2 && install[1] == ':') {
        commands.push_back(install.substr(0, 2));
        std::string dir = install.substr(2);
        if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
        commands.push_back("cd " + (dir.empty() ? std::string("\\") : dir));
    }
    commands.push_back("call DATA\\TEMP\\RUN.BAT");
    commands.push_back("exit");
    return commands;
}

// The lines of DOSBox's output that tell what went wrong.
static std::string FailureOf(const ConsoleRun& r) {
    if (!r.started) return "cannot start dosbox: " + r.error;
    if (r.signal) return "dosbox was killed by signal " + std::to_string(r.signal);
    std::string lines;
    size_t start = 0;
    while (start < r.output.size()) {
        size_t end = r.output.find('\n', start);
        if (end == std::string::npos) end = r.output.size();
        std::string line = r.output.substr(start, end - start);
        for (const char* failure : kFailures) {
            if (line.find(failure) != std::string::npos) {
                lines += (lines.empty() ? "" : "; ") + Trim(line);
                break;
            }
        }
        start = end + 1;
    }
    return lines;
}

// Makes the install directory current, as the last lines of RUN.BAT leave it.
static void EnterInstallDir() {
    std::string install = Env("NELVO110");
    if (install.size() < 2 || install[1] != ':') return;
    pc::ChDrive(pc::UpperAscii(install[0]));
    std::string dir = install.substr(2);
    pc::ChDir(dir.empty() ? "\\" : dir);
}

// The first program of the install that a command line of the batch file
// names, as the batch file names it; "" when there is none. Those are
// programs of this computer, which DOSBox cannot run.
static std::string InstallProgramIn(const std::string& hostFile) {
    std::ifstream in(hostFile, std::ios::binary);
    std::vector<std::string> lines = BatchLines(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    EnterInstallDir();
    std::string found;
    for (const std::string& raw : lines) {
        BatchStep step = PlanBatchLine(raw);
        if (step.kind == BatchStep::Kind::Drive) {
            pc::ChDrive(step.argument[0]);
        } else if (step.kind == BatchStep::Kind::ChangeDir && !step.argument.empty() &&
                   !(step.argument.size() == 2 && step.argument[1] == ':')) {
            pc::ChDir(step.argument);
        } else if (step.kind == BatchStep::Kind::Command) {
            std::string dir = pc::HostPath(pc::CurDir());
            CommandPlan plan = PlanHostCommand(step.line, dir.empty() ? "." : dir);
            if (plan.kind == CommandPlan::Kind::Program && IsInstallProgram(plan.argv[0])) {
                found = plan.shown;
                break;
            }
        }
    }
    EnterInstallDir();
    return found;
}

void RunBatchInDosbox(const std::string& hostFile, Console& console) {
    // The install's own programs (the icon editor) are not DOS programs:
    // the batch file runs on this computer instead, as the host runner runs it.
    if (std::string program = InstallProgramIn(hostFile); !program.empty()) {
        console.Write(program + " is a program of this computer: it runs here, not in DOSBox.\n");
        RunBatchOnHost(hostFile, console);
        return;
    }
    ScratchDir scratch;
    if (scratch.Path().empty()) {
        console.Write("nelvo: cannot make a scratch directory for DOSBox\n");
        return;
    }
    std::string config = scratch.Path() + "/dosbox.conf";
    std::string home = scratch.Path() + "/home";
    std::error_code ec;
    fs::create_directory(home, ec);
    std::ofstream(config) << kConfig;

    std::vector<std::string> argv = {"dosbox", "-conf", config};
    for (const std::string& command : Commands()) {
        argv.push_back("-c");
        argv.push_back(command);
    }

    ConsoleOptions options;
    options.capture = true;
    options.setEnv = {"HOME=" + home, "SDL_AUDIODRIVER=dummy"};
    if (Env("SDL_VIDEODRIVER").empty() && Env("DISPLAY").empty()) {
        // No display: DOSBox runs without a window, and nobody can type
        // into it.
        options.setEnv.push_back("SDL_VIDEODRIVER=dummy");
        options.stopKey = "\x1b";
        console.Write("DOSBox runs without a window here. Press Esc to stop it.\n");
        if (HasPause(hostFile)) console.Write("Nobody can answer the PAUSE in RUN.BAT there.\n");
    } else {
        // DOSBox is an SDL 1.2 program: it could draw into this window
        // (SDL_WINDOWID), but it would get no keys there, so it has a window
        // of its own. X11 by name, or SDL falls back to drawing on the
        // terminal when the display cannot be opened.
        if (Env("SDL_VIDEODRIVER").empty()) options.setEnv.push_back("SDL_VIDEODRIVER=x11");
        console.Write("DOSBox runs in a window of its own. Nelvo comes back when it ends.\n");
    }

    for (int attempt = 1; attempt <= 2; ++attempt) {
        ConsoleRun r = console.Run(argv, options);
        std::string failure = FailureOf(r);
        if (failure.empty()) return;
        console.Write("nelvo: DOSBox failed: " + failure + "\n");
        std::fprintf(stderr, "nelvo: DOSBox failed: %s\n", failure.c_str());
        if (!r.started || StopRequest()) break;  // a missing dosbox stays missing
        if (attempt == 1) {
            console.Write("nelvo: trying DOSBox once more\n");
            std::fprintf(stderr, "nelvo: trying DOSBox once more\n");
        }
    }
    console.Write("nelvo: RUN.BAT did not run; back to Nelvo\n");
    std::fprintf(stderr, "nelvo: RUN.BAT did not run; back to Nelvo\n");
}

}  // namespace startup
