// nelvo: installs the shell and runs its boot cycle, the job NELVO.BAT did
// under DOS.
//
//   nelvo setup [DIR]
//   nelvo [run] [--root DIR] [--runner host|dosbox] [--home DIR]
//   nelvo show PROGRAM [ARG...]
//   nelvo --help | --version
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "startup.h"

// Turns the command line into one of three jobs: showing a program, setting up an install or
// running the boot cycle. main hands the arguments, without the program's name, to Main, whose
// result becomes the exit status. Main looks for a command word first, then reads the options from
// left to right, and touches the install only once all of them have been accepted.
constexpr const char* kUsage =
    "Usage: nelvo setup [DIR]\n"
    "       nelvo [run] [--root DIR] [--runner host|dosbox] [--home DIR]\n"
    "       nelvo show PROGRAM [ARG...]\n"
    "       nelvo --help | --version\n"
    "\n"
    "setup  lays out an install in DIR (default: $XDG_DATA_HOME/nelvo or\n"
    "       ~/.local/share/nelvo), which becomes drive C:; the shell is\n"
    "       C:\\NELVO\\NELVO110.EXE. Files already there are kept; only the\n"
    "       programs are brought up to date.\n"
    "run    (the default) runs the shell's boot cycle, setting the install up\n"
    "       first when it has no shell yet, or bringing its programs up to date.\n"
    "  --root DIR       the install's drive C: (default as for setup)\n"
    "  --runner host    runs the shell's RUN.BAT on this system (default)\n"
    "  --runner dosbox  runs it in DOSBox\n"
    "  --home DIR       drive D: (default: NELVO_DRIVE_D, else your home)\n"
    "show   runs one program of the install (such as the shell, which asks for\n"
    "       this when it is started on its own) in a window of nelvo's.\n"
    "\n"
    "  --help           shows this text\n"
    "  --version        shows the version\n"
    "\n"
    "NELVO_VIDEO=headless runs without a window; man nelvo tells the rest.\n";

static int UsageError(const std::string& message) {
    std::fprintf(stderr, "nelvo: %s\n%s", message.c_str(), kUsage);
    return startup::kExitUsage;
}

// "--name VALUE" or "--name=VALUE" at args[i]; advances i past the value.
static bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                        std::string& value, bool& missing) {
    // True means that args[i] was this option, even when its value is missing, so the caller has
    // to look at missing before it uses value.
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            missing = true;
            return true;
        }
        // i is left on the value, so the caller's loop steps past it. Whatever comes next is
        // taken, even a word that starts with a dash.
        value = args[++i];
        return true;
    }
    // The "=" is part of the comparison, so "--rootdir" does not pass for "--root". "--root=/srv"
    // gives "/srv" from position 7; "--root=" gives an empty value with missing still false, which
    // callers must check for themselves.
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

static int Main(const std::vector<std::string>& args) {
    size_t i = 0;
    // Comes before the option loop so that everything after the program's name reaches the
    // program: in "show PROGRAM --help" the --help is the program's.
    if (!args.empty() && args[0] == "show") {
        if (args.size() < 2) return UsageError("show needs a program");
        return startup::ShowProgram(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    bool setup = false;
    // i moves on only when a command word is there; otherwise the first argument is read as an
    // option of run.
    if (i < args.size() && (args[i] == "setup" || args[i] == "run")) setup = args[i++] == "setup";

    std::string root;
    std::string home;
    std::string runner = "host";
    bool homeGiven = false;
    for (; i < args.size(); ++i) {
        std::string value;
        bool missing = false;
        if (args[i] == "--help" || args[i] == "-h") {
            // Acts as soon as it is reached, so a wrong argument before it is still reported as an
            // error.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (args[i] == "--version") {
            std::printf("nelvo (The Nelvo Graphical Shell) %s\n", NELVO_VERSION);
            return 0;
        } else if (OptionValue(args, i, "--root", value, missing)) {
            if (missing || value.empty()) return UsageError("--root needs a directory");
            root = value;
        } else if (!setup && OptionValue(args, i, "--runner", value, missing)) {
            if (missing || (value != "host" && value != "dosbox")) {
                return UsageError("--runner is host or dosbox");
            }
            runner = value;
        } else if (!setup && OptionValue(args, i, "--home", value, missing)) {
            if (missing || value.empty()) return UsageError("--home needs a directory");
            home = value;
            homeGiven = true;
        } else if (setup && root.empty() && !args[i].empty() && args[i][0] != '-') {
            // Taken only while root is empty: a second directory, or one after --root, is an
            // unknown argument. A later --root still replaces this one.
            root = args[i];
        } else {
            return UsageError("unknown argument '" + args[i] + "'");
        }
    }

    std::filesystem::path rootDir =
        startup::Absolute(root.empty() ? startup::DefaultRoot() : std::filesystem::path(root));
    if (setup) return startup::SetUp(rootDir) ? 0 : 1;

    startup::CycleOptions options;
    options.root = rootDir;
    // The loop let only "host" and "dosbox" through, so anything else here is host.
    options.runner = runner == "dosbox" ? startup::Runner::Dosbox : startup::Runner::Host;
    if (homeGiven) options.home = home;
    return startup::RunBootCycle(options);
}

int main(int argc, char** argv) {
    try {
        return Main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nelvo: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "nelvo: unexpected failure\n");
    }
    // Both handlers end up here, giving the same status as a failed setup.
    return 1;
}
