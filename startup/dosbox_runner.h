// Running the install's RUN.BAT in DOSBox.
#pragma once

#include <string>

namespace startup {

class Console;

// Runs DATA\TEMP\RUN.BAT of the install directory (NELVO110) in DOSBox, with
// every drive of the NELVO_DRIVE_x variables mounted, and returns when DOSBox
// has ended. With a display DOSBox opens a window of its own; without one
// it runs with no display, and the console says so (Esc then stops it, as
// nobody can answer it). hostFile is the batch file's host name, read only to warn
// about a PAUSE. A DOSBox that fails to start is tried once more; after that
// the cycle goes on without the batch file having run.
void RunBatchInDosbox(const std::string& hostFile, Console& console);

}  // namespace startup
