#include "machine.h"

#include <new>

#include "hub.h"

namespace pc::detail {

namespace {

// At namespace scope, so that the signal handler finds it made.
Machine g_machine;

}  // namespace

Machine& TheMachine() {
    return g_machine;
}

void ResetMachine() {
    CloseAllFiles();
    ProcessState& process = g_machine.process;
    if (process.textLog) std::fclose(process.textLog);
    process.textLog = nullptr;
    DropGuest();
    // Made again where it lies: the machine is too big to build beside it.
    g_machine.~Machine();
    new (&g_machine) Machine();
}

}  // namespace pc::detail
