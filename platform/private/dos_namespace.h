// What the files of the DOS namespace (drives, open files, directory
// operations, block images) share. For the files of this folder only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace pc::detail {

// A DOS path as it lands on the host.
struct DosName {
    char drive = 0;                  // 'A'..'Z'
    std::vector<std::string> parts;  // host names below the drive root
    std::string host;                // the full host path
    bool wildcards = false;          // the path holds * or ?
    bool endsWithSeparator = false;  // written as a directory: "C:\DATA\"
    // What the resolution saw of host on its way: 1 there (lstat gave
    // seen), -1 not there, 0 not looked at.
    int looked = 0;
    struct stat seen = {};
};

// Resolves a DOS path. False when its drive is not mapped, the path cannot
// name a host file at all (a NUL byte in it), or it leads out of its drive's
// real folder through a symbolic link (or a link that leads nowhere): such a
// path is not there for any reader, writer, search or delete.
bool ResolveDosPath(const std::string& path, DosName& name);
// The same, for a file to be read: where the path names a file that is
// there as resolved (no symbolic link), it is opened on the way with
// openFlags (O_NOFOLLOW added) instead of being looked at first, and
// opened is its descriptor, seen what fstat gave; else opened is -1 and the
// caller opens name.host itself.
bool ResolveDosPathOpening(const std::string& path, DosName& name, int openFlags, int& opened);
// Forgets the paths StampOf has looked up (the drives are mapped anew).
void ForgetStamps();

// Whether a host path below drive letter's folder stays in it once links are
// followed (for names a directory listing gives).
bool StaysInDrive(char letter, const std::string& host);

// dir + "/" + name, without doubling the slash of the host root.
inline std::string JoinHostPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Makes what was written to fd reach the disk. The fuzz targets, which run
// through thousands of files a second, are built without it.
inline bool SyncToDisk(int fd) {
#ifdef NELVO_NO_FSYNC
    (void)fd;
    return true;
#else
    return fsync(fd) == 0;
#endif
}

// Writes out what the open files still hold in their buffers, so that the
// disk sees every byte written so far (used before files are renamed).
void WriteOutFileBuffers();

// Closes a handle as FileClose does; false when some of the bytes written
// through it never reached the file.
bool CloseFileChecked(int handle);

// Runs body and gives fallback instead of any exception it throws: the
// routines of the namespace never throw (in practice only allocations can).
template <typename T, typename Body>
T NoThrow(T fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace pc::detail
