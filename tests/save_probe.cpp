// Saves over and over, for the crash-safety test: step i writes four settings
// of DATA\CONFIG\NELVO.CFG (and reads them back), a list of desktop links
// (SaveLinks) and the RUN.BAT of a command (RunProgram, in a child, as it
// ends the process), all of them different at every step. The test kills it
// at random moments and looks at the files in between.
//
//     save_probe [LAST]
//
// The probe starts again from the step NELVO.CFG's Counter names, so a step
// cut short by a kill is done again from its start: its saves write what is
// already there, byte for byte, up to where the kill came. With LAST it ends
// with exit code 0 once step LAST is done; without it, it saves until killed.
// It prints "start S" first, then each step as it completes.
//
// What each step saves is MakeStep below; crash_safety_test.cpp holds the
// same sequence, and any difference shows there as a file of no step.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"
#include "nelvolib.h"
#include "platform.h"
#include "save_steps.h"

namespace {

using saves::MakeStep;
using saves::Step;

constexpr const char* kSettings = "DATA\\CONFIG\\NELVO.CFG";

// ---------------------------------------------------------------------------
// The sequence

// ---------------------------------------------------------------------------
// The saves

[[noreturn]] void Fail(const std::string& what, long step) {
    std::fprintf(stderr, "save_probe: step %ld: %s\n", step, what.c_str());
    pc::End(1);
}

void Save(long i) {
    const Step step = MakeStep(i);
    for (const auto& [key, value] : step.settings) {
        if (WriteSetting(kSettings, key, value) != kTrue) Fail("WriteSetting " + key, i);
    }
    // What was written reads back, in the same process.
    for (const auto& [key, value] : step.settings) {
        if (ReadSetting(kSettings, key, "(none)") != (value.empty() ? "(none)" : value)) {
            Fail("ReadSetting " + key + " does not give what was written", i);
        }
    }
    Desktop().Links = step.links;
    if (SaveLinks() != kTrue) Fail("SaveLinks", i);

    // RunProgram ends its process with exit code 2 once RUN.BAT is written.
    std::fflush(stdout);  // or the child would write out the parent's buffer again
    const pid_t child = fork();
    if (child < 0) Fail("fork", i);
    if (child == 0) {
        RunProgram(step.command, step.parameters, step.directory, step.pause);
        _exit(3);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) Fail("waitpid", i);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 2) {
        Fail("RunProgram ended with status " + std::to_string(status), i);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long last = -1;
    if (argc > 1) {
        char* end = nullptr;
        last = std::strtol(argv[1], &end, 10);
        if (*end || last < 0) {
            std::fprintf(stderr, "usage: save_probe [LAST]\n");
            return 64;
        }
    }
    // No command line for the machine: BasePath comes from NELVO110.
    char name[] = "save_probe";
    char* args[] = {name, nullptr};
    pc::Start(1, args);

    const std::string counter = ReadSetting(kSettings, "Counter", "");
    long first = 0;
    if (!counter.empty()) {
        char* end = nullptr;
        first = std::strtol(counter.c_str(), &end, 10);
        if (*end || first < 0) Fail("NELVO.CFG holds Counter \"" + counter + "\"", -1);
    }
    // Unattended, it stops some time after the test would have killed it.
    if (last < 0) last = first + 100000;
    std::printf("start %ld\n", first);
    for (long i = first; i <= last; ++i) {
        Save(i);
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    pc::End(0);
}
