// Programs started and timed by the benchmarks that run whole sessions.
#pragma once

#include <fcntl.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Seconds on the monotonic clock.
inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts argv[0] (looked up on PATH) with our environment, less every NELVO*
// variable and over it extra (an empty value leaves a variable out), and its
// standard output to /dev/null.
inline pid_t Spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name.rfind("NELVO", 0) == 0 || extra.count(name)) continue;
        env.push_back(entry);
    }
    for (const auto& [name, value] : extra) {
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A link record of DESKLINK.DAT: fields filled with blanks, no pause after it.
inline std::string Link(const std::string& caption, const std::string& command, int x, int y) {
    auto field = [](std::string s, size_t n) {
        s.resize(n, ' ');
        return s;
    };
    std::string r = field(caption, 25) + field(command, 50) + field("", 50) + field("", 50) +
                    field("PROGRAM", 8);
    for (int v : {0, x, y}) {
        r += static_cast<char>(v & 0xFF);
        r += static_cast<char>((v >> 8) & 0xFF);
    }
    return r;
}

}  // namespace bench
