// One command line of a batch file, run on the host.
#pragma once

#include <string>

namespace startup {

// Runs line in hostDir, the host directory of the DOS current directory.
// COMMAND.COM opens the user's interactive shell; a first word that names a
// host program (through the DOS namespace from the current directory, or on
// PATH) runs it with the other words as its arguments; anything else is a
// job for /bin/sh. What the command returns is not kept, as in DOS.
void RunHostCommand(const std::string& line, const std::string& hostDir);

}  // namespace startup
