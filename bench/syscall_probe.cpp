// The steps of a start of the shell that read settings and icons, each
// between two markers that bench/syscalls.sh finds in an strace log: a
// write of the step's name to descriptor -1, which fails and does nothing.
// Run in the install's folder with NELVO110 and a drive set, as a re-entry
// is: every step here is the first of its process.
#include <unistd.h>

#include <cstring>

#include "desktop.h"
#include "nelvolib.h"
#include "platform.h"

static void Mark(const char* name) {
    ssize_t ignored = write(-1, name, std::strlen(name));
    (void)ignored;
}

int main(int argc, char** argv) {
    pc::Start(argc, argv);
    LoadFonts();
    pc::GraphicsMode();
    Mark("LoadTheme");
    LoadTheme();
    Mark("end");
    Mark("LoadLinks");
    LoadLinks();
    Mark("end");
    Mark("DrawLinks");
    DrawLinks();
    Mark("end");
    Mark("DrawLinks again");
    DrawLinks();
    Mark("end");
    return 0;
}
