/*
 * Works out where things lie on the host: the home and default root directories, the program and
 * data sources the install is made from, and the install's own paths. Whether nelvo runs from an
 * installed tree or from its build is decided in InstalledProgramDir, by looking beside the
 * running executable, and both source lists follow that answer. Environment variables can override
 * the data source and the shell program.
 */
#include "locations.h"

#include <pwd.h>
#include <unistd.h>

#include "platform.h"

namespace startup {

// HOME wins over the user database; the result is empty when neither names a directory, and
// callers must expect that.
std::string HomeDirectory() {
    std::string home = pc::Environ("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

std::filesystem::path DefaultRoot() {
    // Relative values are to be ignored, as the base directory rules say.
    std::filesystem::path data = pc::Environ("XDG_DATA_HOME");
    // With HOME=/home/user and no usable XDG_DATA_HOME the root becomes
    // /home/user/.local/share/nelvo.
    if (data.empty() || data.is_relative()) {
        std::string home = HomeDirectory();
        if (home.empty()) home = "/tmp";
        data = std::filesystem::path(home) / ".local" / "share";
    }
    return data / "nelvo";
}

namespace {

// The programs of the install as the build made them: {host name, file}.
struct BuiltProgram {
    const char* name;
    const char* file;
};
constexpr BuiltProgram kBuiltPrograms[] = {
#include "install_programs.inc"
};

std::filesystem::path SelfDir() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

bool IsDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The data folder beside an installed nelvo, or empty.
std::filesystem::path InstalledDataDir() {
    if (InstalledProgramDir().empty()) return {};
    return (SelfDir() / NELVO_DATA_FROM_BIN).lexically_normal();
}

// "nelvo110" is NELVO110.EXE in the install.
std::string DosName(const std::string& name) {
    return pc::UpperAscii(name) + ".EXE";
}

}  // namespace

// Empty unless both the program and the data folder exist, so that programs and data are never
// taken from different trees. Callers read empty as running from the build.
std::filesystem::path InstalledProgramDir() {
    std::filesystem::path self = SelfDir();
    if (self.empty()) return {};
    std::filesystem::path programs = (self / NELVO_PROGRAMS_FROM_BIN).lexically_normal();
    std::filesystem::path data = (self / NELVO_DATA_FROM_BIN).lexically_normal();
    if (!IsDirectory(programs) || !IsDirectory(data)) return {};
    return programs;
}

std::vector<std::filesystem::path> DataSources() {
    std::string source = pc::Environ("NELVO_DATA_SOURCE");
    if (!source.empty()) return {Absolute(source)};
    std::filesystem::path installed = InstalledDataDir();
    if (!installed.empty()) return {installed};
    return {NELVO_SOURCE_DATA, NELVO_BUILD_DATA};
}

std::vector<InstallProgram> InstallPrograms() {
    std::filesystem::path installed = InstalledProgramDir();
    std::string shell = pc::Environ("NELVO_SHELL_EXE");
    std::vector<InstallProgram> programs;
    for (const BuiltProgram& p : kBuiltPrograms) {
        // An installed program is found by its host name in that folder, otherwise at the path the
        // build recorded.
        InstallProgram program{DosName(p.name), installed.empty() ? std::filesystem::path(p.file)
                                                                  : installed / p.name};
        // The override changes where the shell is copied from, not its DOS name.
        if (program.dosName == kShellDos && !shell.empty()) program.source = Absolute(shell);
        programs.push_back(program);
    }
    return programs;
}

std::filesystem::path InstallDir(const std::filesystem::path& root) {
    return root / "NELVO";
}

std::filesystem::path InstalledShell(const std::filesystem::path& root) {
    return InstallDir(root) / kShellDos;
}

void EnterInstallDir() {
    const std::string install = kInstallDos;
    pc::ChDrive(pc::UpperAscii(install[0]));
    // Skips the drive letter and colon, so kInstallDos must start with both. The drive is switched
    // first because the path left over no longer names it; a bare "C:" means the root.
    const std::string dir = install.substr(2);
    pc::ChDir(dir.empty() ? "\\" : dir);
}

bool IsFile(const std::string& hostPath) {
    std::error_code ec;
    return !hostPath.empty() && std::filesystem::is_regular_file(hostPath, ec);
}

// Works on the text of the path: links are not resolved, and the path need not exist.
// "/x/./y/../z/" gives "/x/z", and "/" stays "/".
std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    absolute = absolute.lexically_normal();
    // "/x/y/" becomes "/x/y": drive roots are named without a trailing slash.
    if (absolute.has_parent_path() && !absolute.has_filename()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

}  // namespace startup
