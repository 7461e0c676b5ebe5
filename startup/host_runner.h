// Running a DOS batch file on the host, line by line, as COMMAND.COM would.
#pragma once

#include <string>

namespace startup {

// Runs the batch file hostFile in the DOS namespace of the platform (its
// current drive and directories are the batch file's), returning at its end.
// Drive changes, CD, ECHO ON/OFF, PAUSE, REM and labels are done here; every
// other line is a command line for RunHostCommand.
void RunBatchOnHost(const std::string& hostFile);

}  // namespace startup
