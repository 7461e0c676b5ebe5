#include "shell_environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "locations.h"
#include "platform.h"

namespace startup {

static void MakeAbsolute(const std::string& name) {
    std::string value = pc::Environ(name);
    if (value.empty() || value[0] == '/') return;
    setenv(name.c_str(), Absolute(value).c_str(), 1);
}

static std::string NewTemporaryFile(const char* stem) {
    std::string dir = pc::Environ("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    std::string name = dir + "/" + stem + "XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "nelvo: cannot make a file in %s: %s\n", dir.c_str(),
                     std::strerror(errno));
        return "";
    }
    close(fd);
    return name;
}

std::string PrepareShellEnvironment(const std::filesystem::path& root, const std::string& home) {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        MakeAbsolute(std::string("NELVO_DRIVE_") + drive);
    }
    for (const char* name : {"NELVO_SCRIPT", "NELVO_SCRIPT_POS", "NELVO_SHOT", "NELVO_TEXTLOG"}) {
        MakeAbsolute(name);
    }

    setenv("NELVO110", kInstallDos, 1);
    setenv("NELVO_DRIVE_C", root.c_str(), 1);
    if (!home.empty()) {
        setenv("NELVO_DRIVE_D", Absolute(home).c_str(), 1);
    } else if (pc::Environ("NELVO_DRIVE_D").empty()) {
        std::string userHome = HomeDirectory();
        if (!userHome.empty()) setenv("NELVO_DRIVE_D", Absolute(userHome).c_str(), 1);
    }

    std::string position;
    if (!pc::Environ("NELVO_SCRIPT").empty() && pc::Environ("NELVO_SCRIPT_POS").empty()) {
        position = NewTemporaryFile("nelvo-script-pos-");
        if (!position.empty()) setenv("NELVO_SCRIPT_POS", position.c_str(), 1);
    }
    return position;
}

}  // namespace startup
