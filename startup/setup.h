// Laying out an install, or bringing one up to date.
#pragma once

#include <filesystem>

namespace startup {

// Makes root (drive C:) hold an install in root/NELVO: the shell program and
// the data tree. Files already there are the user's and stay as they are;
// only the program file is replaced. Says where the install is on stdout, and
// what went wrong on stderr; false when the install is not usable.
bool SetUp(const std::filesystem::path& root);

// Brings the programs of the install on root up to date with the ones
// setup copies (after an upgrade of Nelvo, say): each one that is missing, or
// whose length or modification time is not its source's, is copied again;
// the data, which is the user's, stays as it is.
// Says nothing unless a copy fails; false then.
bool UpdatePrograms(const std::filesystem::path& root);

}  // namespace startup
