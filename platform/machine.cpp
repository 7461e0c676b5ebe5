#include "machine.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "hub.h"

namespace pc::detail {

namespace {

// At namespace scope, so that the signal handler finds it made.
Machine g_machine;

}  // namespace

PlaneMemory::PlaneMemory() {
    void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) std::abort();  // 150 KB: nothing can run without them
    bytes_ = static_cast<uint8_t*>(block);
}

PlaneMemory& PlaneMemory::Get() {
    static PlaneMemory memory;
    return memory;
}

void PlaneMemory::Populate() {
    if (untouched_ && madvise(bytes_, kBytes, MADV_POPULATE_WRITE) == 0) untouched_ = false;
}

void PlaneMemory::Clear() {
    if (untouched_) {
        untouched_ = false;
        // Whatever was written before goes with its pages; the pages come
        // back zeroed and ready to be written (where the system cannot do
        // that, the first writes take them).
        if (madvise(bytes_, kBytes, MADV_DONTNEED) == 0) {
            madvise(bytes_, kBytes, MADV_POPULATE_WRITE);
            return;
        }
    }
    std::memset(bytes_, 0, kBytes);
}

Machine& TheMachine() {
    return g_machine;
}

void ResetMachine() {
    CloseAllFiles();
    ProcessState& process = g_machine.process;
    if (process.textLog) std::fclose(process.textLog);
    process.textLog = nullptr;
    // The wake pipe stays: a handler may write to it at any time.
    const int wakeRead = process.wakeRead;
    const int wakeWrite = process.wakeWrite;
    DropGuest();
    // Made again where it lies: the machine is too big to build beside it.
    g_machine.~Machine();
    new (&g_machine) Machine();
    g_machine.vga.planes.Clear();
    g_machine.process.wakeRead = wakeRead;
    g_machine.process.wakeWrite = wakeWrite;
}

}  // namespace pc::detail
