// The environment the shell runs in, set in our own environment so that the
// shell and every program of the cycle inherit it.
#pragma once

#include <filesystem>
#include <string>

namespace startup {

// Names the install: NELVO110 is C:\NELVO, drive C: is root, drive D: is
// home (when given) or else NELVO_DRIVE_D as the user set it or else the
// user's home. Relative host paths in the NELVO_* variables become absolute,
// for the shell runs in another directory. (The input script's place goes
// from run to run over the display.)
void PrepareShellEnvironment(const std::filesystem::path& root, const std::string& home);

}  // namespace startup
