// Small text routines shared by the start-up program's files.
#pragma once

#include <string>
#include <vector>

namespace startup {

// Blanks are spaces and tabs, as in a DOS command line.
bool IsBlank(char c);
std::string Trim(const std::string& s);
// Words of a command line, split at runs of blanks.
std::vector<std::string> SplitBlanks(const std::string& s);
// A word the POSIX shell reads back as exactly that word.
std::string ShellQuote(const std::string& s);

}  // namespace startup
