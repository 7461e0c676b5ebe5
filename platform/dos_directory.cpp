// Whole files and directories: deleting by wildcard pattern, the directory
// search, making directories, deleting and replacing single files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dos_namespace.h"
#include "machine.h"
#include "platform.h"

namespace pc {

using detail::DosName;
using detail::NoThrow;

namespace {

// Finds, lists, deletes, creates and replaces host files that are named by DOS paths.
// ResolveDosPath turns each path into a host path; patterns go through MatchingFiles, which serves
// both Kill and Dir, while calls on one name go through ResolveSingle. Dir stores its matches in
// the machine's state and DirNext hands them out one at a time, so a search must begin with a Dir
// call that has a pattern. Failures come back as plain values such as false, 0, -1 or an empty
// string.
struct FoundFile {
    std::string upper;  // the name as the directory search reports it
    std::string name;   // the name on the host
    std::string host;   // the full host path
};

}  // namespace

// * matches any run of characters (dots too), ? exactly one.
static bool Glob(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0;
    size_t star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Notes the star and lets it match nothing at first; resume is where the text after it
            // was first tried.
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. With "*AB" and "AAB", B fails against the second A, so the star takes the first
            // A and "AB" then fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so anything left but stars is a failure: "A?" does not match "A".
    return p == pattern.size();
}

// Both in capitals. As in DOS, a name without an extension has an empty one:
// "README" matches "README.*", "*.*" and "*.".
static bool NameMatches(const std::string& pattern, const std::string& name) {
    if (Glob(pattern, name)) return true;
    return name.find('.') == std::string::npos && Glob(pattern, name + ".");
}

// The regular files a pattern matches, sorted by their names in capitals
// (names equal in capitals by their bytes). Wildcards count in the last part
// of the pattern only.
static std::vector<FoundFile> MatchingFiles(const std::string& pattern) {
    std::vector<FoundFile> found;
    // The host calls take C strings, which would end at a zero byte and so name a different path.
    if (pattern.find('\0') != std::string::npos) return found;
    size_t cut = pattern.find_last_of("\\/");
    // A drive without a separator still splits: "C:*.TXT" gives the directory "C:" and the pattern
    // "*.TXT".
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dirPart = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    std::string wanted = UpperAscii(cut == std::string::npos ? pattern : pattern.substr(cut + 1));
    DosName dir;
    // A pattern ending in a separator has no last part and so matches nothing.
    if (wanted.empty() || !detail::ResolveDosPath(dirPart, dir) || dir.wildcards) return found;

    // The deleter closes the directory on every way out, exceptions included.
    std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir.host.c_str()), closedir);
    if (!stream) return found;
    while (const dirent* entry = readdir(stream.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string upper = UpperAscii(name);
        if (!NameMatches(wanted, upper)) continue;
        std::string host = detail::JoinHostPath(dir.host, name);
        struct stat st;
        // lstat shows whether the entry itself is a link; for a link, stat then overwrites st, so
        // the check for a regular file below sees the target.
        if (lstat(host.c_str(), &st) != 0) continue;
        // A link counts for what it leads to, and only inside the drive.
        if (S_ISLNK(st.st_mode) &&
            (!detail::StaysInDrive(dir.drive, host) || stat(host.c_str(), &st) != 0)) {
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        found.push_back({std::move(upper), std::move(name), std::move(host)});
    }
    // readdir promises no order. The host may hold both "a.txt" and "A.TXT", which are equal in
    // capitals; the bytes then put "A.TXT" first.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
        return a.upper != b.upper ? a.upper < b.upper : a.name < b.name;
    });
    return found;
}

static std::vector<std::string>& SearchResults() {
    return detail::TheMachine().files.found;
}

static size_t& SearchNext() {
    return detail::TheMachine().files.nextFound;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "x" gives ".".
static std::string ParentOf(const std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// Also opens directories, when flags holds O_DIRECTORY. O_NONBLOCK keeps the open from waiting on
// a pipe with no writer.
static bool SyncPath(const std::string& host, int flags) {
    int fd = open(host.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool synced = detail::SyncToDisk(fd);
    close(fd);
    return synced;
}

// A path that names one file or directory: a mapped drive, no wildcards.
static bool ResolveSingle(const std::string& path, DosName& name) {
    return !path.empty() && detail::ResolveDosPath(path, name) && !name.wildcards;
}

int Kill(const std::string& pattern) {
    return NoThrow(0, [&] {
        int deleted = 0;
        // The list is complete before the first deletion, so removing files cannot disturb the
        // directory reading. Files that cannot be removed are passed over and not counted.
        for (const FoundFile& file : MatchingFiles(pattern)) {
            if (unlink(file.host.c_str()) == 0) ++deleted;
        }
        return deleted;
    });
}

std::string Dir(const std::string& pattern) {
    // An empty pattern carries on with the current search instead of starting one.
    if (pattern.empty()) return DirNext();
    return NoThrow(std::string(), [&] {
        // Cleared before matching, so a search that finds nothing leaves no names from the one
        // before.
        SearchResults().clear();
        SearchNext() = 0;
        for (FoundFile& file : MatchingFiles(pattern)) {
            SearchResults().push_back(std::move(file.upper));
        }
        return DirNext();
    });
}

std::string DirNext() {
    std::vector<std::string>& results = SearchResults();
    size_t& next = SearchNext();
    // Past the end each call returns an empty string until Dir starts a new search.
    if (next >= results.size()) return std::string();
    return NoThrow(std::string(), [&] { return results[next++]; });
}

bool MkDir(const std::string& path) {
    return NoThrow(false, [&] {
        DosName name;
        // An existing name or a missing parent directory makes mkdir fail. The process's umask
        // still narrows the 0777.
        return ResolveSingle(path, name) && mkdir(name.host.c_str(), 0777) == 0;
    });
}

bool DeleteFile(const std::string& path) {
    return NoThrow(false, [&] {
        DosName name;
        if (!ResolveSingle(path, name) || name.endsWithSeparator) return false;
        struct stat st;
        // lstat looks at the link itself, so a link to a directory can be deleted, and unlink
        // leaves its target alone.
        if (lstat(name.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
        return unlink(name.host.c_str()) == 0;
    });
}

bool FileExistsOnDisk(const std::string& path) {
    return NoThrow(false, [&] {
        DosName name;
        struct stat st;
        if (!ResolveSingle(path, name) || stat(name.host.c_str(), &st) != 0) return false;
        // Directories count as existing, but a trailing separator demands one: "A.TXT\" is false
        // when A.TXT is a regular file.
        return !name.endsWithSeparator || S_ISDIR(st.st_mode);
    });
}

// Missing files and directories give -1, which keeps them apart from an empty file's 0.
long FileSize(const std::string& path) {
    return NoThrow(-1L, [&] {
        DosName name;
        struct stat st;
        if (!ResolveSingle(path, name) || name.endsWithSeparator) return -1L;
        if (stat(name.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1L;
        return static_cast<long>(st.st_size);
    });
}

bool DeleteEmptyFile(const std::string& path) {
    return NoThrow(false, [&] {
        DosName name;
        struct stat st;
        if (!ResolveSingle(path, name) || name.endsWithSeparator) return false;
        // With lstat a link is not a regular file, so it is refused even when it leads to an empty
        // one.
        if (lstat(name.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
            return false;
        }
        return unlink(name.host.c_str()) == 0;
    });
}

static bool Replace(const std::string& source, const std::string& target, bool toDisk) {
    return NoThrow(false, [&] {
        DosName from, to;
        if (!ResolveSingle(source, from) || !ResolveSingle(target, to)) return false;
        if (from.endsWithSeparator || to.endsWithSeparator) return false;
        struct stat st;
        if (stat(from.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

        // The new contents reach the disk before the name points at them.
        detail::WriteOutFileBuffers();
        // A failed sync stops here, with the target still untouched.
        if (toDisk && !SyncPath(from.host, 0)) return false;
        // rename puts the source in place of an existing target in one step. It fails across file
        // systems, and both names then stay as they were.
        if (std::rename(from.host.c_str(), to.host.c_str()) != 0) return false;
        if (!toDisk) return true;
        std::string toDir = ParentOf(to.host);
        std::string fromDir = ParentOf(from.host);
        // Syncing the directories helps the changed names last through a crash. The results are
        // ignored because the rename has already happened; a shared directory is synced once.
        SyncPath(toDir, O_DIRECTORY);
        if (fromDir != toDir) SyncPath(fromDir, O_DIRECTORY);
        return true;
    });
}

bool ReplaceFile(const std::string& source, const std::string& target) {
    return Replace(source, target, true);
}

}  // namespace pc
