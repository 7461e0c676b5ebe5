// RunProgram's batch builder on any command, parameters, directory and
// program. The first byte gives the pause flag (bit 0: -1, which asks for a
// pause; else bits 3-7, small numbers that do not) and, from bits 1-7, one of
// three install directories; the rest is split at bytes FFh into the four
// texts.
//
// Checked: a control character in any of the four texts means no batch
// file; a batch file has no control character in any line, begins with
// @ECHO OFF, ends by going back to the install directory, pauses only when
// asked, and a document is named by exactly one remark, right before the
// line that gives it to its program.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_install.h"
#include "nelvolib.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool HasControl(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32) return true;
    }
    return false;
}

std::string WithoutBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The install directory as NELVO110 gives it, and what BasePath makes of it.
    static const char* const kBases[][2] = {
        {"C:\\NELVO", "C:\\NELVO\\"},
        {"D:\\APPS\\NELVO\\", "D:\\APPS\\NELVO\\"},
        {nullptr, ""},
    };
    const auto& base = kBases[(data[0] >> 1) % 3];
    if (base[0]) {
        setenv("NELVO110", base[0], 1);
    } else {
        unsetenv("NELVO110");
    }
    // -1 asks for a pause; 0 and the other small numbers do not.
    const Flag pause = (data[0] & 1) ? kTrue : static_cast<Flag>(data[0] >> 3);

    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string fields[4];
    fuzz::SplitFields(rest, fields);
    const std::string& command = fields[0];
    const std::string& parameters = fields[1];
    const std::string& program = fields[3];

    std::vector<std::string> lines = {"left over"};
    const bool made = MakeRunBatch(command, parameters, fields[2], pause, program, lines);
    if (HasControl(command) || HasControl(parameters) || HasControl(fields[2]) ||
        HasControl(program)) {
        Check(!made && lines.empty());
        return 0;
    }
    Check(made);
    for (const std::string& line : lines) Check(!HasControl(line));

    // @ECHO OFF first; last, the install directory's drive and directory.
    const std::string baseDir(base[1]);
    Check(lines.size() >= 3 && lines.front() == "@ECHO OFF");
    Check(lines.back() == "CD " + baseDir.substr(0, baseDir.empty() ? 0 : baseDir.size() - 1));
    if (!baseDir.empty()) Check(lines[lines.size() - 2] == baseDir.substr(0, 2));

    // A pause only when asked for, or when the command is PAUSE itself.
    size_t pauses = 0;
    for (const std::string& line : lines) pauses += line == "PAUSE";
    const bool pauseCommand =
        program.empty() && WithoutBlanks(command) == "PAUSE" && WithoutBlanks(parameters).empty();
    Check(pauses == (pause == kTrue ? 1u : 0u) + (pauseCommand ? 1u : 0u));

    // The document's remark, then the line that opens it with its program.
    size_t remarks = 0;
    size_t remarkAt = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (StartsWith(lines[i], kDocumentRemark) && StartsWith(lines[i + 1], program + " ")) {
            ++remarks;
            remarkAt = i;
        }
    }
    if (program.empty()) return 0;
    const std::string document = WithoutBlanks(command);
    Check(remarks == 1);
    Check(lines[remarkAt] == kDocumentRemark + document);
    Check(StartsWith(lines[remarkAt + 1], program + " " + document));
    const std::string after = lines[remarkAt + 1].substr(program.size() + 1 + document.size());
    Check(after.empty() || after[0] == ' ');
    return 0;
}
