// Running a DOS batch file on the host, line by line, as COMMAND.COM would.
#pragma once

#include <string>

namespace startup {

class Console;

// Runs the batch file hostFile in the DOS namespace of the platform (its
// current drive and directories are the batch file's), on the console,
// returning at its end. Drive changes, CD, ECHO ON/OFF, PAUSE, REM and
// labels are done here; every other line is a command line for
// RunHostCommand. When a program could not be started and no PAUSE came
// after it, the console waits for a key before the batch file ends, so that
// the user reads why.
void RunBatchOnHost(const std::string& hostFile, Console& console);

}  // namespace startup
