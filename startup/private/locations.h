// Where the start-up program finds what it installs, and where it installs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "startup.h"

namespace startup {

// Where this program finds what setup copies. An installed nelvo finds the
// programs and the data beside it (the folders the build was told to install
// them in, relative to its own), so an installed tree can be moved; run from
// the build folder, it takes the build's programs and the source tree's data.
//
// The folders whose trees, laid over each other, become the install
// directory: NELVO_DATA_SOURCE alone when set; installed, the data folder
// beside this program; in the build, the source tree's data folder and the
// files the build makes for the install (the default desktop links).
std::vector<std::filesystem::path> DataSources();

// A program of the install: the host file and its name in C:\NELVO.
struct InstallProgram {
    std::string dosName;  // "NELVO110.EXE"
    std::filesystem::path source;
};
// Every program of the install. The shell's file is NELVO_SHELL_EXE when set.
std::vector<InstallProgram> InstallPrograms();
// Installed, the folder of the programs beside this program; empty when
// this program runs from the build.
std::filesystem::path InstalledProgramDir();

// The user's home directory, drive D: when nothing else is said.
std::string HomeDirectory();

// The install directory as DOS names it, and its host directory under root.
inline constexpr const char* kInstallDos = "C:\\NELVO";
inline constexpr const char* kShellDos = "NELVO110.EXE";  // the shell's name there
std::filesystem::path InstallDir(const std::filesystem::path& root);
std::filesystem::path InstalledShell(const std::filesystem::path& root);
// The install directory's drive and directory become current in the DOS
// namespace, as the last lines of every RUN.BAT leave them.
void EnterInstallDir();

// Whether a host path names a regular file (or a link to one).
bool IsFile(const std::string& hostPath);

}  // namespace startup
