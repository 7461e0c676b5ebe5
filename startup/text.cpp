/*
 * Trims, splits and quotes strings; a line end is no blank here, so it stays part of its word.
 */
#include "text.h"

#include <cctype>

namespace startup {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t first = 0;
    while (first < s.size() && IsBlank(s[first])) ++first;
    size_t last = s.size();
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

std::vector<std::string> SplitBlanks(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !IsBlank(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Between single quotes only the quote itself is special, so it closes the string, adds an escaped
// quote and opens a new one: it's becomes 'it'\''s'. An empty string becomes '', still one word.
std::string ShellQuote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace startup
