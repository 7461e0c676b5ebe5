/*
 * Gives the root folder that data paths are built on; a non-empty one ends in a backslash.
 */
#include "nelvolib.h"
#include "platform.h"

std::string BasePath() {
    if (pc::CommandLine() == "/DEV") return "C:\\NELVO\\";
    std::string path = pc::Environ("NELVO110");
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}
