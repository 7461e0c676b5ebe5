// A throw-away install for the fuzz targets: drive C: is a fresh folder with
// C:\NELVO\DATA and its sub-folders, and NELVO110 names it. The folder lies
// on a file system in memory (/dev/shm where there is one, else /tmp; the
// folder NELVO_FUZZ_TMP names, when set), so that the disk never sets the
// pace.
//
// Every input reuses the same file names: a file written again over itself
// keeps its directory as it was, so the platform's directory listings stay
// valid from one input to the next and nothing is read again.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform.h"

namespace fuzz {

// Folders removed when the process ends normally (a crash leaves them for
// the post-mortem; the fuzz script removes its NELVO_FUZZ_TMP as a whole).
inline void RemoveAtExit(const std::string& dir) {
    static std::vector<std::string>* dirs = nullptr;
    if (!dirs) {
        dirs = new std::vector<std::string>;
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& d : *dirs) std::filesystem::remove_all(d, ignored);
        });
    }
    dirs->push_back(dir);
}

// A new folder under the first of the candidates that takes one, removed at
// the end. Symbolic links in it are removed, never followed.
inline std::string MakeTempFolder(const char* prefix) {
    const char* const candidates[] = {std::getenv("NELVO_FUZZ_TMP"), "/dev/shm", "/tmp"};
    for (const char* parent : candidates) {
        if (!parent || !*parent || access(parent, W_OK) != 0) continue;
        std::string pattern = std::string(parent) + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data())) continue;
        RemoveAtExit(pattern);
        return pattern;
    }
    std::fprintf(stderr, "fuzz: no folder for the install\n");
    std::abort();
}

// Starts the machine afresh (its power-on state), as a program does first
// thing; the drives are mapped again from the environment.
inline void Restart() {
    char name[] = "fuzz";
    char* argv[] = {name, nullptr};
    pc::Start(1, argv);
}

inline const std::string& InstallRoot() {
    static const std::string root = [] {
        std::string dir = MakeTempFolder("nelvo-fuzz");
        const std::string nelvo = dir + "/NELVO";
        for (const char* sub : {"", "/DATA", "/DATA/TEMP", "/DATA/CONFIG", "/DATA/FONTS",
                                "/DATA/IMAGES", "/DATA/THEMES"}) {
            mkdir((nelvo + sub).c_str(), 0755);
        }
        setenv("NELVO_DRIVE_C", dir.c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("NELVO_VIDEO", "headless", 1);
        // Nothing from the caller's session: no input script, no logs.
        for (const char* name :
             {"NELVO_SCRIPT", "NELVO_SCRIPT_POS", "NELVO_TEXTLOG", "NELVO_SHOT"}) {
            unsetenv(name);
        }
        Restart();
        return dir;
    }();
    return root;
}

// The host name of a file under C:\NELVO (a host path relative to it).
inline std::string HostFile(const std::string& relative) {
    return InstallRoot() + "/NELVO/" + relative;
}

// Writes bytes to a file under C:\NELVO, over what it held, and cuts it to
// their length: the file keeps its inode (hard links to it see the new bytes
// too) and its pages. Each write gets a modification time of its own:
// readers keep what they read while a file's inode, length and time stay the
// same, and two inputs of one length can come within one tick of a coarse
// file system clock.
inline void Put(const std::string& relative, const void* data, size_t size) {
    const int fd = open(HostFile(relative).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(done)) != 0) {
        close(fd);
        return;
    }
    static long writes = 0;
    ++writes;
    const timespec times[2] = {{0, UTIME_OMIT},
                               {1000000000 + writes / 1000000000, writes % 1000000000}};
    futimens(fd, times);
    close(fd);
}

// Whether a file (or anything else) is there, as the host sees it.
inline bool Exists(const std::string& relative) {
    struct stat st;
    return lstat(HostFile(relative).c_str(), &st) == 0;
}

// The first four fields of text, split at bytes FFh; missing ones are empty.
inline void SplitFields(const std::string& text, std::string (&fields)[4]) {
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = i < 3 ? text.find('\xff', at) : std::string::npos;
        if (end == std::string::npos) end = text.size();
        if (at < text.size()) fields[i] = text.substr(at, end - at);
        at = end + 1;
    }
}

}  // namespace fuzz
