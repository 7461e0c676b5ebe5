#include "dosbox_runner.h"

#include <stdlib.h>

#include <algorithm>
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
#include "locations.h"
#include "platform.h"
#include "session_state.h"
#include "text.h"

namespace startup {

namespace fs = std::filesystem;

// Quiet and fast: no sound devices, no MIDI, the fastest emulated CPU. The
// window is a plain surface the size of the DOS screen times the scaler, and
// the pointer is never locked into it without a click.
constexpr const char* kConfigWindow =
    "[sdl]\n"
    "fullscreen=false\n"
    "output=surface\n"
    "autolock=false\n"
    "waitonerror=false\n"
    "[render]\n"
    "frameskip=0\n"
    "aspect=false\n";
constexpr const char* kConfigDevices =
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

// DOSBox's messages that are its own plumbing, not the program's: the
// welcome box its command interpreter shows at every start. A message file
// puts an empty text in their place.
constexpr const char* kQuietMessages[] = {"SHELL_STARTUP_BEGIN", "SHELL_STARTUP_END",
                                          "SHELL_STARTUP_CGA", "SHELL_STARTUP_HERC",
                                          "SHELL_STARTUP_DEBUG"};

// What DOSBox's command interpreter does itself, and the programs of its
// drive Z: (on its PATH): DOSBox finds these whatever the drives hold.
constexpr const char* kDosboxCommands[] = {
    "ATTRIB",   "CALL",     "CD",     "CHDIR", "CHOICE",   "CLS",   "COPY",   "DEL",
    "DELETE",   "DIR",      "ECHO",   "ERASE", "EXIT",     "GOTO",  "HELP",   "IF",
    "LH",       "LOADHIGH", "MD",     "MKDIR", "PATH",     "PAUSE", "RD",     "REM",
    "REN",      "RENAME",   "RMDIR",  "SET",   "SHIFT",    "SUBST", "TYPE",   "VER",
    "BOOT",     "COMMAND",  "CONFIG", "DEBUG", "IMGMOUNT", "INTRO", "IPXNET", "KEYB",
    "LDGFXROM", "LOADFIX",  "MEM",    "MIXER", "MOUNT",    "RESCAN"};

// What DOSBox prints when it could not run at all. It still exits with 0.
constexpr const char* kFailures[] = {"Exit to error", "Can't init SDL"};

// DOSBox's text screen, whose whole multiples its window takes.
constexpr int kDosWidth = 640;
constexpr int kDosHeight = 400;

namespace {

// A scratch directory for DOSBox's configuration, messages and home. It goes
// with this object, and with the session however that ends (the session
// knows it while it exists).
class ScratchDir {
   public:
    ScratchDir() {
        std::string base = pc::Environ("TMPDIR");
        if (base.empty()) base = "/tmp";
        std::string name = base + "/nelvo-dosbox-XXXXXX";
        if (mkdtemp(name.data())) path_ = name;
        Session().scratch = path_;
    }
    ~ScratchDir() { RemoveScratch(); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }

   private:
    std::string path_;
};

// What RUN.BAT asks of DOSBox, worked out before it starts.
struct BatchSurvey {
    std::string installProgram;  // a program of the install it names: not one for DOSBox
    std::string missing;         // a program DOSBox will not find
    bool unseen = false;         // ... and no PAUSE after it lets the user read that
    bool pause = false;          // it waits for a key
    bool interpreter = false;    // it opens the command interpreter
};

}  // namespace

void RemoveScratch() {
    std::string& path = Session().scratch;
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
    path.clear();
}

// Whether DOSBox finds the program of a command line, in the current
// directory of the DOS namespace (the same drives are mounted in DOSBox), as
// its command interpreter looks for it: its own commands first, then the
// name as written and with .COM, .EXE and .BAT, then its drive Z:.
static bool DosboxFinds(const std::string& line) {
    // It reads the name up to a blank, a slash, a tab or "=".
    std::string name = pc::UpperAscii(line.substr(0, line.find_first_of(" /\t=")));
    if (name.empty() || (name.size() == 2 && name[1] == ':')) return true;
    // Its own commands also as "CD.." and "CD\GAMES" write them.
    const std::string word = name.substr(0, name.find_first_of(".\\"));
    std::string base = name;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".COM") == 0)
        base.resize(base.size() - 4);
    for (const char* command : kDosboxCommands) {
        if (word == command || base == command) return true;
    }
    for (const char* extension : {"", ".COM", ".EXE", ".BAT"}) {
        if (pc::FileSize(name + extension) >= 0) return true;
    }
    return false;
}

// Goes through the batch file as DOSBox will, changing drives and
// directories in the DOS namespace and back.
static BatchSurvey SurveyBatch(const std::string& hostFile) {
    std::string text, why;
    pc::ReadHostFile(hostFile, kBatchLimit, text, why);
    std::vector<std::string> lines = BatchLines(text);
    EnterInstallDir();
    BatchSurvey survey;
    for (const std::string& raw : lines) {
        BatchStep step = PlanBatchLine(raw);
        if (step.kind == BatchStep::Kind::Drive) {
            pc::ChDrive(step.argument[0]);
        } else if (step.kind == BatchStep::Kind::ChangeDir && !step.argument.empty() &&
                   !(step.argument.size() == 2 && step.argument[1] == ':')) {
            pc::ChDir(step.argument);
        } else if (step.kind == BatchStep::Kind::Pause) {
            survey.pause = true;
            survey.unseen = false;
        } else if (step.kind == BatchStep::Kind::Command) {
            std::string dir = pc::HostPath(pc::CurDir());
            CommandPlan plan = PlanHostCommand(step.line, dir.empty() ? "." : dir);
            if (plan.kind == CommandPlan::Kind::Program && IsInstallProgram(plan.argv[0])) {
                survey.installProgram = plan.shown;
                break;
            }
            survey.interpreter = survey.interpreter || plan.kind == CommandPlan::Kind::Interpreter;
            if (!DosboxFinds(step.line)) {
                if (survey.missing.empty()) survey.missing = step.line;
                survey.unseen = true;
            }
        }
    }
    EnterInstallDir();
    return survey;
}

// The commands DOSBox starts with: mount the drives, go to the install
// directory, run the batch file, leave. None of them is echoed, and mount's
// report goes nowhere.
static std::vector<std::string> Autoexec(const BatchSurvey& survey) {
    std::vector<std::string> commands = {"@echo off"};
    for (char drive = 'A'; drive <= 'Y'; ++drive) {  // Z: is DOSBox's own
        std::string host = pc::Environ(std::string("NELVO_DRIVE_") + drive);
        if (host.empty()) continue;
        std::error_code ec;
        bool plain = std::none_of(host.begin(), host.end(), [](char c) {
            return c == '"' || static_cast<unsigned char>(c) < 0x20;
        });
        if (!fs::is_directory(host, ec) || !plain) {
            std::fprintf(stderr, "nelvo: DOSBox cannot mount %s as drive %c:\n", host.c_str(),
                         drive);
            continue;
        }
        char letter = pc::LowerAscii(drive);
        commands.push_back(std::string("mount ") + letter + " \"" + host + "\" > NUL");
    }
    std::string install = pc::Environ("NELVO110");
    if (install.size() >= 2 && install[1] == ':') {
        commands.push_back(install.substr(0, 2));
        std::string dir = install.substr(2);
        if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
        commands.push_back("cd " + (dir.empty() ? std::string("\\") : dir));
    }
    if (survey.interpreter) commands.push_back("echo Type exit to return to Nelvo.");
    commands.push_back("call DATA\\TEMP\\RUN.BAT");
    // DOSBox says it in its window; the user reads it before Nelvo is back.
    if (survey.unseen) commands.push_back("pause");
    commands.push_back("exit");
    return commands;
}

// The scaler that makes DOSBox's window the DOS screen at scale times its
// size: its text screen and its other 640-wide modes. The 320 x 200 modes
// are doubled by any scaler, and made scale times larger by a forced one.
static std::string Scaler(int scale) {
    if (scale <= 1) return "normal2x";
    return scale == 2 ? "normal2x forced" : "normal3x forced";
}

static bool WriteScratchFiles(const std::string& dir, const BatchSurvey& survey, int scale) {
    std::ofstream messages(dir + "/messages.txt");
    for (const char* name : kQuietMessages) messages << ":" << name << "\n.\n";
    std::ofstream config(dir + "/dosbox.conf");
    config << kConfigWindow << "scaler=" << Scaler(scale) << "\n"
           << kConfigDevices << "[dosbox]\nlanguage=" << dir << "/messages.txt\n[autoexec]\n";
    for (const std::string& command : Autoexec(survey)) config << command << "\n";
    messages.close();
    config.close();
    return messages && config;
}

// The lines of DOSBox's output that tell what went wrong.
static std::string FailureOf(const ChildResult& r, const std::string& output) {
    if (!r.started) return "cannot start dosbox: " + r.error;
    if (r.signal) return "dosbox was killed by signal " + std::to_string(r.signal);
    std::string lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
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

void RunBatchInDosbox(const std::string& hostFile, Console& console) {
    const BatchSurvey survey = SurveyBatch(hostFile);
    // The install's own programs (the icon editor) are not DOS programs:
    // the batch file runs on this computer instead, as the host runner runs it.
    if (!survey.installProgram.empty()) {
        console.Write(survey.installProgram +
                      " is a program of this computer: it runs here, not in DOSBox.\n");
        RunBatchOnHost(hostFile, console);
        return;
    }
    ScratchDir scratch;
    std::string home = scratch.Path() + "/home";
    std::error_code ec;
    if (scratch.Path().empty() || !fs::create_directory(home, ec)) {
        console.Write("nelvo: cannot make a scratch directory for DOSBox\n");
        return;
    }

    ConsoleOptions options;
    options.capture = true;
    options.setEnv = {"HOME=" + home, "SDL_AUDIODRIVER=dummy"};
    int scale = 1;
    std::string why;
    if (pc::Environ("SDL_VIDEODRIVER").empty() && pc::Environ("DISPLAY").empty()) {
        // No display: DOSBox runs without a window, and nobody can type
        // into it.
        options.setEnv.push_back("SDL_VIDEODRIVER=dummy");
        options.stopKey = "\x1b";
        console.Write("DOSBox runs without a window here. Press Esc to stop it.\n");
        if (survey.pause || survey.unseen) {
            console.Write("Nobody can answer the PAUSE in RUN.BAT there.\n");
        }
    } else if ((pc::Environ("SDL_VIDEODRIVER").empty() ||
                pc::Environ("SDL_VIDEODRIVER") == "x11") &&
               pc::CanTakeWindows(why)) {
        // DOSBox's window goes inside ours: the user sees the program and
        // nothing else. It is an SDL 1.2 program, on X11 as ours is.
        options.setEnv.push_back("SDL_VIDEODRIVER=x11");
        options.takeWindow = true;
        scale = std::min(3, pc::WindowFitScale(kDosWidth, kDosHeight));
    } else {
        // DOSBox has a window of its own. X11 by name, or SDL falls back to
        // drawing on the terminal when the display cannot be opened.
        if (!why.empty()) {
            std::fprintf(stderr, "nelvo: DOSBox's window cannot be shown in Nelvo's: %s\n",
                         why.c_str());
        }
        if (pc::Environ("SDL_VIDEODRIVER").empty()) options.setEnv.push_back("SDL_VIDEODRIVER=x11");
        console.Write("DOSBox runs in a window of its own. Nelvo comes back when it ends.\n");
    }
    if (!WriteScratchFiles(scratch.Path(), survey, scale)) {
        console.Write("nelvo: cannot write DOSBox's configuration\n");
        return;
    }
    const std::vector<std::string> argv = {"dosbox", "-conf", scratch.Path() + "/dosbox.conf"};

    for (int attempt = 1; attempt <= 2; ++attempt) {
        const ChildResult r = console.Run(argv, options);
        std::string failure = FailureOf(r, console.Captured());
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
