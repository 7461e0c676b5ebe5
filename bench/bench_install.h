// A throw-away install for the benchmarks: drive C: is a fresh folder under
// /tmp with C:\NELVO and the given folders below it, NELVO110 names it, and
// the machine is started headless.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>

#include "platform.h"

namespace bench {

// Returns the drive's host folder.
inline std::string StartInstall(const char* program, std::initializer_list<const char*> folders) {
    char tmpl[] = "/tmp/nelvo-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/NELVO").c_str(), 0755);
    for (const char* folder : folders) mkdir((dir + "/NELVO/" + folder).c_str(), 0755);
    setenv("NELVO_DRIVE_C", dir.c_str(), 1);
    setenv("NELVO110", "C:\\NELVO", 1);
    setenv("NELVO_VIDEO", "headless", 1);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    pc::Start(1, argv);
    return dir;
}

}  // namespace bench
