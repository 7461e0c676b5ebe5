#include "locations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace startup {

static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeDirectory() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

std::filesystem::path DefaultRoot() {
    // Relative values are to be ignored, as the base directory rules say.
    std::filesystem::path data = Env("XDG_DATA_HOME");
    if (data.empty() || data.is_relative()) {
        std::string home = HomeDirectory();
        if (home.empty()) home = "/tmp";
        data = std::filesystem::path(home) / ".local" / "share";
    }
    return data / "nelvo";
}

std::filesystem::path DataSource() {
    std::string source = Env("NELVO_DATA_SOURCE");
    return Absolute(source.empty() ? NELVO_SOURCE_DATA : source);
}

std::filesystem::path BuiltShell() {
    std::string shell = Env("NELVO_SHELL_EXE");
    return Absolute(shell.empty() ? NELVO_BUILD_SHELL : shell);
}

std::filesystem::path InstallDir(const std::filesystem::path& root) {
    return root / "NELVO";
}

std::filesystem::path InstalledShell(const std::filesystem::path& root) {
    return InstallDir(root) / "NELVO110.EXE";
}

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
