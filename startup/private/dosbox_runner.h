// Running the install's RUN.BAT in DOSBox.
#pragma once

#include <string>

namespace startup {

class Console;

// Runs DATA\TEMP\RUN.BAT of the install directory (NELVO110) in DOSBox, with
// every drive of the NELVO_DRIVE_x variables mounted, and returns when DOSBox
// has ended. The user sees what the batch file's programs show and nothing
// of how it is run. DOSBox's window is taken into the session's window where
// that can be done (pc::TakeWindowOf); where it cannot, DOSBox opens a window
// of its own, or, without a display, runs with none; the console says which
// (without one, Esc stops DOSBox, as nobody can answer it). A program DOSBox
// will not find is reported there, and DOSBox waits for a key before it ends.
// hostFile is the batch file's host name. A DOSBox that fails to start is
// tried once more; after that the cycle goes on without the batch file
// having run.
void RunBatchInDosbox(const std::string& hostFile, Console& console);

// Removes the scratch directory of a DOSBox run, if one is left: the end of
// the session does it however it comes.
void RemoveScratch();

}  // namespace startup
