// Bringing an install up to date (SetUp, in startup.h, lays one out).
#pragma once

#include <filesystem>

#include "startup.h"

namespace startup {

// Brings the programs of the install on root up to date with the ones
// setup copies (after an upgrade of Nelvo, say): each one that is missing, or
// whose length or modification time is not its source's, is copied again;
// the data, which is the user's, stays as it is.
// Says nothing unless a copy fails; false then.
bool UpdatePrograms(const std::filesystem::path& root);

}  // namespace startup
