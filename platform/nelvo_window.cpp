// The window of a program built without SDL (the shell, which starts again
// after every program it runs and so must start fast): nelvo's. Started on
// its own, with no display of nelvo's to draw in, such a program starts
// again under `nelvo show`, which opens the window and runs the program in
// it, as the boot cycle runs the shell. This happens at the program's start,
// before it has done anything.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend.h"
#include "machine.h"
#include "platform.h"

namespace pc::detail {

namespace {

bool Executable(const std::string& path) {
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string OwnFile() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    return std::string(path, static_cast<size_t>(n));
}

// nelvo beside this program (a build folder), where an installed tree has
// it (bin/ beside libexec/nelvo/), or on PATH.
std::string FindNelvo(const std::string& self) {
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    for (const std::string& candidate : {dir + "nelvo", dir + NELVO_BIN_FROM_PROGRAMS + "/nelvo"}) {
        if (!dir.empty() && Executable(candidate)) return candidate;
    }
    std::string path = Environ("PATH");
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        std::string folder = path.substr(from, to - from);
        if (!folder.empty() && Executable(folder + "/nelvo")) return folder + "/nelvo";
        from = to + 1;
    }
    return "";
}

}  // namespace

static Backend* OpenNelvosWindow(std::string& error) {
    // A display named but not usable: starting again would find it so again.
    if (!Environ("NELVO_DISPLAY").empty()) {
        error = "the display NELVO_DISPLAY names cannot be used";
        return nullptr;
    }
    const std::string self = OwnFile();
    const std::string nelvo = self.empty() ? "" : FindNelvo(self);
    if (nelvo.empty()) {
        error = "its window is nelvo's, and nelvo was not found beside it or on PATH";
        return nullptr;
    }
    std::vector<std::string> args = {nelvo, "show", self};
    const std::vector<std::string>& own = TheMachine().process.arguments;
    if (own.size() > 1) args.insert(args.end(), own.begin() + 1, own.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(nelvo.c_str(), argv.data());
    error = "cannot start " + nelvo + ": " + std::strerror(errno);
    return nullptr;
}

}  // namespace pc::detail

namespace pc {

const WindowSource kNelvosWindow{detail::OpenNelvosWindow};

}  // namespace pc
