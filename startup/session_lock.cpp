#include "session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace startup {

bool LockInstall(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // The lock is on the folder itself, so no file is made for it; the
    // descriptor stays open (and out of every child) until we end.
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // nothing to lock: setup will say what is wrong
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    close(fd);
    return false;
}

}  // namespace startup
