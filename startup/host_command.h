// One command line of a batch file, run on the host.
#pragma once

#include <string>

namespace startup {

class Console;

// Runs line in hostDir, the host directory of the DOS current directory, on
// the console. COMMAND.COM opens the user's interactive shell; a first word
// that names a host program (through the DOS namespace from the current
// directory, or on PATH) runs it with the other words as its arguments;
// a line with shell syntax, or one that starts with a word of the POSIX
// shell, is a job for /bin/sh. A program that cannot be started is named in
// the console with the reason. Returns false then (also when /bin/sh could
// not find or run the program); what a program returns is not kept, as in
// DOS.
bool RunHostCommand(const std::string& line, const std::string& hostDir, Console& console);

}  // namespace startup
