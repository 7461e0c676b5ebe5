// Where the start-up program finds what it installs, and where it installs.
#pragma once

#include <filesystem>
#include <string>

namespace startup {

// The install's host directory, drive C:, when none is named:
// $XDG_DATA_HOME/nelvo, or ~/.local/share/nelvo.
std::filesystem::path DefaultRoot();

// The folder whose tree becomes the install directory (NELVO_DATA_SOURCE, or
// the data folder of the source tree this program was built from).
std::filesystem::path DataSource();

// The built shell that setup copies (NELVO_SHELL_EXE, or the build's own).
std::filesystem::path BuiltShell();

// The user's home directory, drive D: when nothing else is said.
std::string HomeDirectory();

// The install directory as DOS names it, and its host directory under root.
inline constexpr const char* kInstallDos = "C:\\NELVO";
std::filesystem::path InstallDir(const std::filesystem::path& root);
std::filesystem::path InstalledShell(const std::filesystem::path& root);

// An absolute, tidied form of a host path given on the command line.
std::filesystem::path Absolute(const std::filesystem::path& path);

}  // namespace startup
