#include "setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "locations.h"
#include "platform.h"
#include "text.h"

namespace startup {

namespace fs = std::filesystem;

// The data directories every install has, whatever the data tree holds.
constexpr const char* kDataDirs[] = {"TEMP", "CONFIG", "FONTS", "IMAGES", "THEMES"};

static void Complain(const std::string& what) {
    std::fprintf(stderr, "nelvo: %s\n", what.c_str());
}

// The entry of dir called name without regard to case (DOS names are matched
// that way), or dir/name when there is none.
static fs::path FindNoCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::path exact = dir / name;
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (pc::EqualNoCase(it->path().filename().string(), name)) return it->path();
    }
    return exact;
}

static bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

static bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

static bool MakeDirectory(const fs::path& path) {
    std::error_code ec;
    if (IsDirectory(path)) return true;
    fs::create_directories(path, ec);
    if (ec) Complain("cannot create " + path.string() + ": " + ec.message());
    return !ec;
}

// Copies source to a temporary name beside target, then renames it into
// place in one step; with keepExisting, an existing target wins.
static bool CopyInto(const fs::path& source, const fs::path& target, mode_t mode,
                     bool keepExisting) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        Complain("cannot read " + source.string() + ": " + std::strerror(errno));
        return false;
    }
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
    int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        Complain("cannot write in " + target.parent_path().string() + ": " + std::strerror(errno));
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            if (w > 0) done += w;
        }
        if (!ok) break;
    }
    int err = ok ? 0 : errno;
    // The copy keeps its source's modification time, so that a later look
    // can tell whether the source has changed since.
    struct stat sourceStat {};
    if (ok && fstat(in, &sourceStat) == 0) {
        const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (ok && (fchmod(out, mode) != 0 || fsync(out) != 0)) {
        ok = false;
        err = errno;
    }
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        int moved = keepExisting ? renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                                             RENAME_NOREPLACE)
                                 : rename(temp.c_str(), target.c_str());
        if (moved != 0 && keepExisting && errno == EINVAL) {
            // A file system without no-replace renames: look, then rename.
            moved = Exists(target) ? 0 : rename(temp.c_str(), target.c_str());
        }
        if (moved != 0 && !(keepExisting && errno == EEXIST)) {
            ok = false;
            err = errno;
        }
    }
    unlink(temp.c_str());  // left over only when the rename did not happen
    if (!ok) Complain("cannot write " + target.string() + ": " + std::strerror(err));
    return ok;
}

// Adds what source has and target lacks, directory by directory.
static bool AddMissing(const fs::path& source, const fs::path& target) {
    bool ok = true;
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        fs::path into = FindNoCase(target, name);
        std::error_code statEc;
        fs::file_status status = it->status(statEc);  // follows links
        if (fs::is_directory(status)) {
            if (!Exists(into) && !MakeDirectory(into)) {
                ok = false;
            } else if (!IsDirectory(into)) {
                Complain("keeping " + into.string() + ", which is not a directory");
            } else {
                ok = AddMissing(it->path(), into) && ok;
            }
        } else if (fs::is_regular_file(status)) {
            if (Exists(into)) continue;
            struct stat st {};
            mode_t mode = stat(it->path().c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
            ok = CopyInto(it->path(), into, mode | S_IRUSR | S_IWUSR, true) && ok;
        }
    }
    if (ec) {
        Complain("cannot read " + source.string() + ": " + ec.message());
        ok = false;
    }
    return ok;
}

// Whether target is a copy made from source as it is now: the same length
// and modification time (CopyInto gives a copy its source's time).
static bool SameStamp(const fs::path& source, const fs::path& target) {
    struct stat a {};
    struct stat b {};
    if (stat(source.c_str(), &a) != 0 || stat(target.c_str(), &b) != 0) return false;
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool UpdatePrograms(const fs::path& root) {
    const fs::path install = FindNoCase(root, "NELVO");
    bool ok = true;
    for (const InstallProgram& program : InstallPrograms()) {
        std::error_code ec;
        if (!fs::is_regular_file(program.source, ec)) continue;  // nothing to bring
        const fs::path target = FindNoCase(install, program.dosName);
        if (SameStamp(program.source, target)) continue;
        ok = CopyInto(program.source, target, 0755, false) && ok;
    }
    return ok;
}

bool SetUp(const fs::path& root) {
    const std::vector<InstallProgram> programs = InstallPrograms();
    const std::vector<fs::path> sources = DataSources();
    std::error_code ec;
    for (const InstallProgram& program : programs) {
        if (!fs::is_regular_file(program.source, ec)) {
            Complain("there is no program at " + program.source.string() + " to install as " +
                     program.dosName);
            return false;
        }
    }
    for (const fs::path& data : sources) {
        if (!IsDirectory(data)) {
            Complain("there is no data folder at " + data.string() + " to install");
            return false;
        }
    }

    if (!MakeDirectory(root)) return false;
    fs::path install = FindNoCase(root, "NELVO");
    if (!MakeDirectory(install)) return false;

    bool ok = true;
    for (const fs::path& data : sources) ok = AddMissing(data, install) && ok;
    fs::path dataDir = FindNoCase(install, "DATA");
    if (MakeDirectory(dataDir)) {
        for (const char* dir : kDataDirs) ok = MakeDirectory(FindNoCase(dataDir, dir)) && ok;
    } else {
        ok = false;
    }

    // The programs are brought up to date; without the shell there is no
    // install, without another program only that program is missing.
    for (const InstallProgram& program : programs) {
        bool copied = CopyInto(program.source, FindNoCase(install, program.dosName), 0755, false);
        if (!copied && program.dosName == kShellDos) return false;
        ok = copied && ok;
    }

    std::printf("Nelvo is installed in %s (%s); drive C: is %s.\n", install.c_str(), kInstallDos,
                root.c_str());
    if (!ok) Complain("some files of the install could not be laid out (see above)");
    return ok;
}

}  // namespace startup
