#include "session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "locations.h"
#include "platform.h"

namespace startup {

namespace {

// A folder of this user's that nobody else can enter: made when missing,
// and refused when it is a link, another's, or open to others.
int PrivateFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return -1;
    mkdir(path.c_str(), 0700);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Where this user's locks go: the runtime folder the session gives, else
// a folder in the user's cache.
int LockFolder() {
    const std::string runtime = pc::Environ("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        const int fd = PrivateFolder(runtime + "/nelvo");
        if (fd >= 0) return fd;
    }
    std::string cache = pc::Environ("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = HomeDirectory();
        if (home.empty()) return -1;
        cache = home + "/.cache";
    }
    mkdir(cache.c_str(), 0700);
    return PrivateFolder(cache + "/nelvo");
}

}  // namespace

bool LockInstall(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    struct stat install {};
    if (stat(root.c_str(), &install) != 0) return true;  // setup will say what is wrong
    // The lock is a file of the user's own, named after the install's
    // folder (its device and inode, whatever path leads there), in a folder
    // only the user can open: nobody else can take it from them. The
    // descriptor stays open (and out of every child) until we end.
    const int folder = LockFolder();
    if (folder < 0) return true;  // nowhere to keep it: the run goes on unguarded
    const std::string name = "install-" + std::to_string(install.st_dev) + "-" +
                             std::to_string(install.st_ino) + ".lock";
    const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(folder);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    close(fd);
    return false;
}

}  // namespace startup
