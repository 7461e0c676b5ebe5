#include "boot_cycle.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "child_process.h"
#include "dosbox_runner.h"
#include "host_runner.h"
#include "locations.h"
#include "machine.h"
#include "platform.h"
#include "setup.h"
#include "shell_environment.h"

namespace startup {

namespace fs = std::filesystem;

constexpr int kRunBatch = 2;  // the shell's exit code for "run RUN.BAT, then me"

namespace {

// Deletes the cycle's temporary files however the cycle ends.
class TemporaryFile {
   public:
    explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
    ~TemporaryFile() {
        if (!name_.empty()) unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

   private:
    std::string name_;
};

}  // namespace

// The install directory's drive and directory become current, as the last
// lines of every RUN.BAT leave them for the next start of the shell.
static void EnterInstallDir() {
    std::string dir = kInstallDos;
    pc::ChDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0]))));
    pc::ChDir(dir.substr(2));
}

static bool IsFile(const std::string& host) {
    std::error_code ec;
    return !host.empty() && fs::is_regular_file(host, ec);
}

int RunBootCycle(const CycleOptions& options) {
    TemporaryFile position(PrepareShellEnvironment(options.root, options.home));
    pc::detail::InitFiles();

    const std::string installDos = kInstallDos;
    std::string shell = pc::HostPath(installDos + "\\NELVO110.EXE");
    if (!IsFile(shell)) {
        if (!SetUp(options.root)) return 1;
        shell = pc::HostPath(installDos + "\\NELVO110.EXE");
    }
    ChildOptions shellOptions;
    shellOptions.directory = pc::HostPath(installDos);

    std::vector<std::string> argv = {shell, "/BOOT"};
    for (;;) {
        ChildResult r = RunChild(argv, shellOptions);
        if (!r.started) {
            std::fprintf(stderr, "nelvo: cannot start %s: %s\n", shell.c_str(), r.error.c_str());
            return 127;
        }
        if (r.signal) {
            std::fprintf(stderr, "nelvo: the shell was killed by signal %d (%s)\n", r.signal,
                         SignalName(r.signal).c_str());
            return 128 + r.signal;
        }
        if (StopRequest()) return 128 + StopRequest();
        if (r.exitCode != kRunBatch) return r.exitCode;

        std::string batch = pc::HostPath(installDos + "\\DATA\\TEMP\\RUN.BAT");
        if (!IsFile(batch)) {
            std::fprintf(stderr, "nelvo: the shell left no %s\\DATA\\TEMP\\RUN.BAT to run\n",
                         installDos.c_str());
        } else if (options.runner == Runner::Dosbox) {
            RunBatchInDosbox(batch);
        } else {
            EnterInstallDir();
            RunBatchOnHost(batch);
        }
        if (StopRequest()) return 128 + StopRequest();
        argv = {shell};
    }
}

}  // namespace startup
