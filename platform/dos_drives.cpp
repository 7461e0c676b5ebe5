// Drive letters and their current directories, and how a DOS path lands on
// the host: the drive's directory, then one host name for each part of the
// path, matched without regard to case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos_namespace.h"
#include "machine.h"
#include "platform.h"

namespace pc {

using detail::DosName;
using detail::JoinHostPath;
using detail::NoThrow;

using detail::Drive;
using detail::Listing;

static std::array<Drive, 26>& Drives() {
    return detail::TheMachine().files.drives;
}

static char& CurrentLetter() {
    return detail::TheMachine().files.currentLetter;
}

static bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The drive of a letter, or nullptr when the letter names no mapped drive.
static Drive* MappedDrive(char letter) {
    letter = UpperAscii(letter);
    if (letter < 'A' || letter > 'Z') return nullptr;
    Drive& drive = Drives()[letter - 'A'];
    return drive.mapped ? &drive : nullptr;
}

static std::vector<std::string> SplitHost(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// An absolute host path with "." and ".." worked out on the text alone and no
// doubled or trailing slashes.
static std::string LexicalHostPath(const std::string& absolute) {
    std::vector<std::string> parts;
    for (std::string& part : SplitHost(absolute)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    return path.empty() ? "/" : path;
}

static std::string HostWorkingDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

static std::string RealHostPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// The canonical form of a host path, as far as it exists: symbolic links in
// the existing part are followed, so that paths compare with the drive roots.
static std::string CanonicalHostPath(const std::string& path) {
    std::string absolute = path[0] == '/' ? path : JoinHostPath(HostWorkingDirectory(), path);
    std::string lexical = LexicalHostPath(absolute);
    std::string real = RealHostPath(lexical);
    if (!real.empty()) return real;
    size_t slash = lexical.rfind('/');
    std::string parent = RealHostPath(slash == 0 ? "/" : lexical.substr(0, slash));
    if (parent.empty()) return lexical;
    return JoinHostPath(parent, lexical.substr(slash + 1));
}

// Whether path lies in root (or is root); rest receives the parts below it.
static bool InsideRoot(const std::string& root, const std::string& path,
                       std::vector<std::string>& rest) {
    if (root == "/") {
        rest = SplitHost(path);
        return true;
    }
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() > root.size() && path[root.size()] != '/') return false;
    rest = SplitHost(path.substr(root.size()));
    return true;
}

// The mapped drive holding a canonical host path; the deepest root wins, so a
// drive mapped inside another one takes what lies in it.
static char DriveHolding(const std::string& path, std::vector<std::string>& rest) {
    char found = 0;
    size_t foundLength = 0;
    for (int i = 0; i < 26; ++i) {
        const Drive& drive = Drives()[i];
        std::vector<std::string> below;
        if (!drive.mapped || !InsideRoot(drive.realRoot, path, below)) continue;
        if (found && drive.realRoot.size() <= foundLength) continue;
        found = static_cast<char>('A' + i);
        foundLength = drive.realRoot.size();
        rest = std::move(below);
    }
    return found;
}

static const Listing* ListingOf(const std::string& dir) {
    std::unordered_map<std::string, Listing>& cache = detail::TheMachine().files.listings;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto it = cache.find(dir);
    if (it != cache.end() && it->second.inode == st.st_ino &&
        it->second.changed.tv_sec == st.st_mtim.tv_sec &&
        it->second.changed.tv_nsec == st.st_mtim.tv_nsec &&
        it->second.statusChanged.tv_sec == st.st_ctim.tv_sec &&
        it->second.statusChanged.tv_nsec == st.st_ctim.tv_nsec) {
        return &it->second;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir.c_str()), closedir);
    if (!stream) return nullptr;
    if (cache.size() > 256) cache.clear();
    Listing& listing = cache[dir];
    listing = Listing();
    listing.inode = st.st_ino;
    listing.changed = st.st_mtim;
    listing.statusChanged = st.st_ctim;
    while (const dirent* entry = readdir(stream.get())) {
        const char* host = entry->d_name;
        if (std::strcmp(host, ".") == 0 || std::strcmp(host, "..") == 0) continue;
        // Of names that differ in case only, the first in byte order.
        auto [at, added] = listing.names.emplace(UpperAscii(host), host);
        if (!added && std::strcmp(host, at->second.c_str()) < 0) at->second = host;
    }
    return &listing;
}

// The host name in dir that stands for name: name itself when it exists as
// written, else the first (in byte order) that differs from it in case only,
// else name as written. found tells whether anything exists under that name.
static std::string MatchHostName(const std::string& dir, const std::string& name, bool& found) {
    struct stat st;
    found = lstat(JoinHostPath(dir, name).c_str(), &st) == 0;
    if (found) return name;
    const Listing* listing = ListingOf(dir);
    if (!listing) return name;
    auto it = listing->names.find(UpperAscii(name));
    found = it != listing->names.end();
    return found ? it->second : name;
}

// The deepest part of host that exists, with symbolic links followed; ""
// when a part that exists is a link that leads nowhere.
static std::string RealExistingPart(std::string host) {
    for (;;) {
        std::string real = RealHostPath(host);
        if (!real.empty()) return real;
        struct stat st;
        if (lstat(host.c_str(), &st) == 0) return std::string();  // a dangling link, or worse
        size_t slash = host.rfind('/');
        if (slash == std::string::npos || slash == 0) return "/";
        host.resize(slash);
    }
}

// Whether a resolved host path stays in its drive's real folder once every
// symbolic link on the way is followed. A folder below the root that is no
// link lies inside when its parent does, so the folders are walked from the
// root, each looked at once a process; the last part each time, as it is the
// one that files are made, replaced and deleted under.
static std::unordered_map<std::string, bool>& CheckedFolders() {
    return detail::TheMachine().files.checkedFolders;
}

static bool FolderInside(const Drive& drive, const std::string& folder) {
    if (folder.size() <= drive.root.size()) return true;
    std::unordered_map<std::string, bool>& folders = CheckedFolders();
    auto known = folders.find(folder);
    if (known != folders.end()) return known->second;
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    if (!FolderInside(drive, parent)) return false;
    struct stat st;
    // Only what exists is remembered: a folder made later is looked at then,
    // and below one that is not there nothing can lead out.
    if (lstat(folder.c_str(), &st) != 0) return true;
    bool inside = true;
    if (S_ISLNK(st.st_mode)) {
        std::vector<std::string> rest;
        const std::string real = RealExistingPart(folder);
        inside = !real.empty() && InsideRoot(drive.realRoot, real, rest);
    }
    if (folders.size() > 1024) folders.clear();
    folders[folder] = inside;
    return inside;
}

// Whether the folder host lies in stays in the drive.
static bool FolderOfInside(const Drive& drive, const std::string& host) {
    if (host.size() <= drive.root.size()) return true;
    const size_t slash = host.rfind('/');
    return FolderInside(drive, slash == 0 ? "/" : host.substr(0, slash));
}

// known: what lstat gave for host, when the caller has it; missing: the
// caller knows that nothing is there.
static bool KeepsInside(const Drive& drive, const std::string& host,
                        const struct stat* known = nullptr, bool missing = false) {
    if (!FolderOfInside(drive, host)) return false;
    struct stat st;
    if (missing) return true;
    if (!known) {
        if (lstat(host.c_str(), &st) != 0) return true;
        known = &st;
    }
    if (!S_ISLNK(known->st_mode)) return true;
    std::vector<std::string> rest;
    const std::string real = RealExistingPart(host);
    return !real.empty() && InsideRoot(drive.realRoot, real, rest);
}

namespace detail {

bool StaysInDrive(char letter, const std::string& host) {
    const Drive* drive = MappedDrive(letter);
    return drive && KeepsInside(*drive, host);
}

// Looks at a host path that a resolution expects to be there: with lstat,
// or, when the caller is going to read the file, by opening it (a link is
// not followed there; lstat then tells what it is). Nothing outside the
// drive is opened: the folders on the way are looked at first.
static bool LookAt(const Drive& drive, const std::string& host, struct stat& st, int openFlags,
                   int* opened) {
    if (opened && FolderOfInside(drive, host)) {
        int fd = open(host.c_str(), openFlags | O_NOFOLLOW);
        if (fd >= 0) {
            if (fstat(fd, &st) == 0) {
                *opened = fd;
                return true;
            }
            close(fd);
        } else if (errno == ENOENT) {
            return false;  // nothing there by that name
        }
    }
    return lstat(host.c_str(), &st) == 0;
}

static bool Resolve(const std::string& path, DosName& name, int openFlags, int* opened);

bool ResolveDosPath(const std::string& path, DosName& name) {
    return Resolve(path, name, 0, nullptr);
}

bool ResolveDosPathOpening(const std::string& path, DosName& name, int openFlags, int& opened) {
    opened = -1;
    bool resolved = Resolve(path, name, openFlags, &opened);
    if (!resolved && opened >= 0) {
        close(opened);
        opened = -1;
    }
    return resolved;
}

static bool Resolve(const std::string& path, DosName& name, int openFlags, int* opened) {
    name = DosName();
    if (path.find('\0') != std::string::npos) return false;

    std::string text = path;
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    char letter = CurrentLetter();
    size_t at = 0;
    if (text.size() >= 2 && text[1] == ':' && IsAsciiLetter(text[0])) {
        letter = UpperAscii(text[0]);
        at = 2;
    }
    const Drive* drive = MappedDrive(letter);
    if (!drive) return false;

    name.drive = letter;
    name.wildcards = text.find_first_of("*?", at) != std::string::npos;
    name.endsWithSeparator = text.size() > at && text.back() == '\\';

    // The parts of the path, with "." and ".." worked out; ".." stops at the root.
    std::vector<std::string> parts;
    if (at >= text.size() || text[at] != '\\') parts = drive->current;
    while (at <= text.size()) {
        size_t end = text.find('\\', at);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }

    // A path found before in another case is most likely where it was.
    std::unordered_map<std::string, std::vector<std::string>>& matched =
        detail::TheMachine().files.matched;
    std::string host = drive->root;
    for (const std::string& part : parts) host = JoinHostPath(host, part);
    struct stat st;
    auto known = matched.find(host);
    if (known != matched.end()) {
        std::string again = drive->root;
        for (const std::string& part : known->second) again = JoinHostPath(again, part);
        if (LookAt(*drive, again, st, openFlags, opened)) {
            if (!KeepsInside(*drive, again, &st)) return false;
            name.parts = known->second;
            name.host = std::move(again);
            name.looked = 1;
            name.seen = st;
            return true;
        }
        matched.erase(known);
    }

    // A path that exists exactly as written needs no matching.
    if (LookAt(*drive, host, st, openFlags, opened)) {
        if (!KeepsInside(*drive, host, &st)) return false;
        name.parts = std::move(parts);
        name.host = std::move(host);
        name.looked = 1;
        name.seen = st;
        return true;
    }
    const std::string key = host;

    // DOS names are capitals: a name written otherwise is most likely there
    // in capitals, which is also the first of its spellings in byte order.
    std::vector<std::string> capitals = parts;
    std::string upper = drive->root;
    for (std::string& part : capitals) upper = JoinHostPath(upper, part = UpperAscii(part));
    if (upper != host && LookAt(*drive, upper, st, openFlags, opened)) {
        if (!KeepsInside(*drive, upper, &st)) return false;
        if (matched.size() > 256) matched.clear();
        matched[key] = capitals;
        name.parts = std::move(capitals);
        name.host = std::move(upper);
        name.looked = 1;
        name.seen = st;
        return true;
    }

    // Otherwise each part becomes the host name it matches; below a missing
    // part nothing can match, and the rest is kept as written.
    // When the folder exists as written, only the last part is matched (the
    // whole path as written was just found missing); else every part is.
    host = drive->root;
    bool found = true;
    size_t first = 0;
    if (!parts.empty()) {
        std::string folder = drive->root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) folder = JoinHostPath(folder, parts[i]);
        if (const Listing* listing = ListingOf(folder)) {
            auto it = listing->names.find(UpperAscii(parts.back()));
            found = it != listing->names.end();
            if (found) parts.back() = it->second;
            host = JoinHostPath(folder, parts.back());
            first = parts.size();
        }
    }
    for (size_t i = first; i < parts.size(); ++i) {
        if (found) parts[i] = MatchHostName(host, parts[i], found);
        host = JoinHostPath(host, parts[i]);
    }
    if (!KeepsInside(*drive, host, nullptr, !found)) return false;
    if (!found) name.looked = -1;
    if (found) {
        if (matched.size() > 256) matched.clear();
        matched[key] = parts;
    }
    name.parts = std::move(parts);
    name.host = std::move(host);
    return true;
}

void InitFiles() {
    NoThrow(0, [] {
        CheckedFolders().clear();
        ForgetStamps();
        std::string cwd = HostWorkingDirectory();
        for (int i = 0; i < 26; ++i) {
            Drive& drive = Drives()[i];
            drive = Drive();
            std::string variable = "NELVO_DRIVE_";
            variable += static_cast<char>('A' + i);
            const char* value = std::getenv(variable.c_str());
            if (!value || !*value) continue;
            drive.mapped = true;
            drive.root = LexicalHostPath(value[0] == '/' ? value : JoinHostPath(cwd, value));
            drive.realRoot = CanonicalHostPath(drive.root);
        }

        // The host's working directory, when a drive holds it; else the root
        // of C:, or of the first mapped drive when C: is not mapped.
        std::vector<std::string> below;
        char letter = DriveHolding(cwd, below);  // getcwd gives the canonical path
        if (letter) {
            Drives()[letter - 'A'].current = below;
        } else if (!MappedDrive('C')) {
            for (char c = 'A'; c <= 'Z' && !letter; ++c) {
                if (MappedDrive(c)) letter = c;
            }
        }
        CurrentLetter() = letter ? letter : 'C';
        return 0;
    });
}

}  // namespace detail

std::string HostPath(const std::string& path) {
    return NoThrow(std::string(), [&] {
        DosName name;
        return detail::ResolveDosPath(path, name) ? name.host : std::string();
    });
}

std::string DosPath(const std::string& hostPath) {
    return NoThrow(std::string(), [&] {
        if (hostPath.empty() || hostPath.find('\0') != std::string::npos) return std::string();
        std::vector<std::string> rest;
        char letter = DriveHolding(CanonicalHostPath(hostPath), rest);
        if (!letter) return std::string();
        std::string dos = std::string(1, letter) + ":\\";
        for (size_t i = 0; i < rest.size(); ++i) {
            // A host name with a backslash in it has no DOS spelling.
            if (rest[i].find('\\') != std::string::npos) return std::string();
            if (i > 0) dos += '\\';
            dos += rest[i];
        }
        return dos;
    });
}

bool ChDir(const std::string& path) {
    return NoThrow(false, [&] {
        DosName name;
        if (path.empty() || !detail::ResolveDosPath(path, name) || name.wildcards) return false;
        struct stat st;
        if (stat(name.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        Drives()[name.drive - 'A'].current = std::move(name.parts);
        return true;
    });
}

bool ChDrive(char letter) {
    if (!MappedDrive(letter)) return false;
    CurrentLetter() = UpperAscii(letter);
    return true;
}

char CurrentDrive() {
    return CurrentLetter();
}

std::string CurDir() {
    return NoThrow(std::string(), [] {
        std::string dir = std::string(1, CurrentLetter()) + ":\\";
        const Drive* drive = MappedDrive(CurrentLetter());
        if (!drive) return dir;
        for (size_t i = 0; i < drive->current.size(); ++i) {
            if (i > 0) dir += '\\';
            dir += UpperAscii(drive->current[i]);
        }
        return dir;
    });
}

}  // namespace pc
