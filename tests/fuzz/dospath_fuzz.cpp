// DOS path resolution on any path, in a drive with symbolic links that lead
// inside it and out of it. An input with a line break in it first changes
// the current directory to what comes before the break.
//
// Checked: a path names a host file only on a mapped drive, below that
// drive's folder; following every symbolic link on the longest part of it
// that exists stays inside the drive's real folder (a link that leads
// nowhere, or round in a loop, counts as leading out); and a path that
// exists comes back to the same file through its DOS name.
//
// Drive C: holds the install and LINKS with links of every kind; drive D:
// is a folder outside C:, so a link from C: into it leads out of C:.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_install.h"
#include "platform.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string result = real;
    free(real);
    return result;
}

bool Below(const std::string& path, const std::string& root) {
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

struct Fixture {
    std::string c, d;          // the drives' folders
    std::string realC, realD;  // with links followed
};

const Fixture& SetUp() {
    static const Fixture fixture = [] {
        Fixture f;
        f.c = fuzz::InstallRoot();
        f.d = fuzz::MakeTempFolder("nelvo-fuzz-outside");
        mkdir((f.d + "/SUB").c_str(), 0755);
        if (FILE* out = std::fopen((f.d + "/SECRET.TXT").c_str(), "w")) std::fclose(out);
        const std::string links = f.c + "/LINKS";
        mkdir(links.c_str(), 0755);
        mkdir((f.c + "/NELVO/MiXed").c_str(), 0755);
        if (FILE* out = std::fopen((f.c + "/NELVO/MiXed/lower.txt").c_str(), "w")) std::fclose(out);
        const struct {
            const char* name;
            std::string target;
        } kLinks[] = {
            {"IN", "../NELVO"},
            {"INABS", f.c + "/NELVO/DATA"},
            {"UP", ".."},
            {"CHAIN", "IN"},
            {"DANGLE", "../NELVO/MISSING"},
            {"OUT", "../.."},
            {"OUTABS", f.d},
            {"OUTSUB", f.d + "/SUB"},
            {"OUTFILE", f.d + "/SECRET.TXT"},
            {"DANGLEOUT", f.d + "/MISSING"},
            {"CHAINOUT", "OUT"},
            {"LOOP", "LOOP"},
            {"ETC", "/etc"},
        };
        for (const auto& link : kLinks) {
            symlink(link.target.c_str(), (links + "/" + link.name).c_str());
        }
        // Deeper down, and a link in a folder reached through a link.
        symlink("../../../LINKS/OUT", (f.c + "/NELVO/DATA/TEMP/BACK").c_str());
        symlink("../../LINKS/INABS", (f.c + "/NELVO/DATA/HERE").c_str());
        symlink("../LINKS/OUTSUB", (f.c + "/NELVO/AWAY").c_str());
        setenv("NELVO_DRIVE_D", f.d.c_str(), 1);
        fuzz::Restart();
        f.realC = RealPath(f.c);
        f.realD = RealPath(f.d);
        return f;
    }();
    return fixture;
}

// The deepest part of a host path that exists, with every link followed;
// "" when that part exists but cannot be followed (a link that leads
// nowhere, a loop).
std::string RealExistingPart(std::string host) {
    for (;;) {
        struct stat st;
        if (lstat(host.c_str(), &st) == 0) return RealPath(host);
        const size_t slash = host.rfind('/');
        if (slash == std::string::npos || slash == 0) return "/";
        host.resize(slash);
    }
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fixture& f = SetUp();
    std::string path(reinterpret_cast<const char*>(data), size);
    if (const size_t newline = path.find('\n'); newline != std::string::npos) {
        pc::ChDir(path.substr(0, newline));
        path.erase(0, newline + 1);
    }

    char letter = pc::CurrentDrive();
    if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) {
        letter = static_cast<char>(path[0] & ~0x20);
    }
    const std::string host = pc::HostPath(path);
    if (!host.empty()) {
        Check(letter == 'C' || letter == 'D');
        const std::string& root = letter == 'C' ? f.c : f.d;
        const std::string& realRoot = letter == 'C' ? f.realC : f.realD;
        Check(Below(host, root));
        const std::string real = RealExistingPart(host);
        Check(!real.empty() && Below(real, realRoot));

        // An existing file's DOS name leads back to it.
        struct stat st, again;
        if (stat(host.c_str(), &st) == 0) {
            const std::string dos = pc::DosPath(host);
            Check(!dos.empty());
            const std::string back = pc::HostPath(dos);
            Check(stat(back.c_str(), &again) == 0);
            Check(st.st_ino == again.st_ino && st.st_dev == again.st_dev);
        }
    }
    pc::ChDir("C:\\");
    pc::ChDir("D:\\");
    return 0;
}
