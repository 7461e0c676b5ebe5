// Laying out an install, or bringing one up to date.
#pragma once

#include <filesystem>

namespace startup {

// Makes root (drive C:) hold an install in root/NELVO: the shell program and
// the data tree. Files already there are the user's and stay as they are;
// only the program file is replaced. Says where the install is on stdout, and
// what went wrong on stderr; false when the install is not usable.
bool SetUp(const std::filesystem::path& root);

}  // namespace startup
