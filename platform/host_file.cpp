// A small file of the host read whole, for the files this machine reads
// beside DOS's: an input script, the window's place, a batch file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform.h"

namespace pc {

bool ReadHostFile(const std::string& hostPath, size_t limit, std::string& text, std::string& why) {
    text.clear();
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "a folder";
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > limit) {
        why = "too long";
    } else {
        // It may have grown since: the limit holds for what is read.
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                break;
            }
            if (n == 0) {
                close(fd);
                return true;
            }
            text.append(buffer, static_cast<size_t>(n));
            if (text.size() > limit) {
                why = "too long";
                break;
            }
        }
    }
    close(fd);
    text.clear();
    return false;
}

}  // namespace pc
