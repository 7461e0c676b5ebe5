#include <cstdio>
#include <cstring>

#include "desktop.h"
#include "platform.h"

int main(int argc, char** argv) {
    // The switches a Linux user tries first, beside the shell's own /VER and
    // /? (which InitShell answers in the PC's way).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("nelvo110 (The Nelvo Graphical Shell) %s\n", NELVO_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: nelvo110 /BOOT | /VER | /? | /DEV\n"
            "\n"
            "The shell itself, C:\\NELVO\\NELVO110.EXE of an install. Start it with nelvo,\n"
            "which lays the install out and runs its boot cycle; see man nelvo.\n");
        return 0;
    }
    pc::Start(argc, argv, &pc::kNelvosWindow);
    ProgramEntry();
}
