// The desktop shell: the program entry, the boot cycle and the desktop.
#pragma once

// The executable's entry: tells a boot (/BOOT) from a re-entry. Never returns.
[[noreturn]] void ProgramEntry();

// Ends the boot cycle: clears the temporary files, exit code 1.
[[noreturn]] void ExitShell();
