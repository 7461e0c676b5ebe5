/*
 * Fills the environment a shell started later inherits: relative host paths become absolute, so
 * they still hold from another working directory, and then the install's own drives are set.
 */
#include "shell_environment.h"

#include <cstdlib>

#include "locations.h"
#include "platform.h"

namespace startup {

static void MakeAbsolute(const std::string& name) {
    std::string value = pc::Environ(name);
    if (value.empty() || value[0] == '/') return;
    setenv(name.c_str(), Absolute(value).c_str(), 1);
}

void PrepareShellEnvironment(const std::filesystem::path& root, const std::string& home) {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        MakeAbsolute(std::string("NELVO_DRIVE_") + drive);
    }
    for (const char* name : {"NELVO_SCRIPT", "NELVO_SCRIPT_POS", "NELVO_SHOT", "NELVO_TEXTLOG"}) {
        MakeAbsolute(name);
    }

    setenv("NELVO110", kInstallDos, 1);
    setenv("NELVO_DRIVE_C", root.c_str(), 1);
    // A home passed in replaces any NELVO_DRIVE_D; without one, a value already set stays, and the
    // user's home directory comes last.
    if (!home.empty()) {
        setenv("NELVO_DRIVE_D", Absolute(home).c_str(), 1);
    } else if (pc::Environ("NELVO_DRIVE_D").empty()) {
        std::string userHome = HomeDirectory();
        if (!userHome.empty()) setenv("NELVO_DRIVE_D", Absolute(userHome).c_str(), 1);
    }
}

}  // namespace startup
