// Stamps of files by their DOS paths, cheap for paths looked up before: the
// shell reads its settings at every use, and most of the time the answer is
// "the same file as last time" or "still missing".
#include <sys/stat.h>

#include <string>
#include <unordered_map>

#include "dos_namespace.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

using detail::KnownPath;

std::unordered_map<std::string, KnownPath>& KnownPaths() {
    return detail::TheMachine().files.knownPaths;
}

FileStamp StampOfStat(const struct stat& st) {
    FileStamp stamp;
    if (!S_ISREG(st.st_mode)) return stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// A path that names the same file whatever the current drive and directory.
bool IsAbsolute(const std::string& path) {
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

bool SameFolder(const struct stat& st, const KnownPath& k) {
    return S_ISDIR(st.st_mode) && st.st_ino == k.folderInode &&
           st.st_mtim.tv_sec == k.folderChanged.tv_sec &&
           st.st_mtim.tv_nsec == k.folderChanged.tv_nsec &&
           st.st_ctim.tv_sec == k.folderStatusChanged.tv_sec &&
           st.st_ctim.tv_nsec == k.folderStatusChanged.tv_nsec;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    return detail::NoThrow(FileStamp(), [&] {
        struct stat st;
        auto& known = KnownPaths();
        if (auto it = known.find(path); it != known.end()) {
            const KnownPath& k = it->second;
            if (!k.missing && stat(k.host.c_str(), &st) == 0) return StampOfStat(st);
            // A folder that has not changed since still does not hold it.
            if (k.missing && stat(k.folder.c_str(), &st) == 0 && SameFolder(st, k)) {
                return FileStamp();
            }
            known.erase(it);
        }
        detail::DosName name;
        if (path.empty() || !detail::ResolveDosPath(path, name) || name.wildcards ||
            name.endsWithSeparator) {
            return FileStamp();
        }
        KnownPath k;
        k.host = name.host;
        FileStamp stamp;
        // What the resolution saw stands for a stat, unless it saw a link.
        const bool seen = name.looked == 1 && !S_ISLNK(name.seen.st_mode);
        if (seen) st = name.seen;
        if (name.looked != -1 && (seen || stat(name.host.c_str(), &st) == 0)) {
            stamp = StampOfStat(st);
        } else {
            k.missing = true;
            size_t slash = name.host.rfind('/');
            k.folder = slash == std::string::npos || slash == 0 ? "/" : name.host.substr(0, slash);
            struct stat folder;
            if (stat(k.folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
                return stamp;  // no folder to watch: nothing to remember
            }
            k.folderInode = folder.st_ino;
            k.folderChanged = folder.st_mtim;
            k.folderStatusChanged = folder.st_ctim;
        }
        if (IsAbsolute(path)) {
            if (known.size() > 256) known.clear();
            known[path] = std::move(k);
        }
        return stamp;
    });
}

namespace detail {

void ForgetStamps() {
    KnownPaths().clear();
}

}  // namespace detail

}  // namespace pc
