// Starting a program, a DOS command or a document. The shell cannot stay in
// memory while something else runs: it writes DATA\TEMP\RUN.BAT and ends with
// exit code 2, and NELVO.BAT runs the batch file and starts the shell again.
// A document is first given to the program its file type is associated with
// in DATA\CONFIG\FILETYPE.CFG; a document associated with the shell itself
// comes back to the caller as a full name instead, for the text viewer.
//
// The command line is the user's own and goes into the batch file as typed:
// running it is what this routine is for. A document's name is not a command:
// a REM line names it, so that a runner gives it to its program as it is.
#include <string>
#include <vector>

#include "nelvolib.h"
#include "platform.h"

// Without leading and trailing blanks.
static std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A directory loses one trailing backslash, unless it is a lone backslash:
// D:\GAMES\ becomes D:\GAMES.
static void DropTrailingBackslash(std::string& directory) {
    if (directory.size() > 1 && directory.back() == '\\') directory.pop_back();
}

// The drive a path begins with ("D:" of D:\GAMES), or "".
static std::string DriveOf(const std::string& path) {
    return path.size() >= 3 && path.compare(1, 2, ":\\") == 0 ? path.substr(0, 2) : std::string();
}

// File types are looked up only while AssignFileTypes reads 1, rounded.
static bool AssociationsOn() {
    return SettingRoundsToOne(kNelvoCfg, "AssignFileTypes", "1");
}

// Writes the lines with CR LF as the batch file. It lives for one launch:
// nothing waits for the disk, and NELVO.BAT reads it only once the shell
// has ended with code 2, which it does only when the file was written
// whole. False when it could not be.
static bool WriteBatchFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return pc::WriteWholeFile(path, text);
}

// A directory as the batch file names it: %NELVO110% stands for the install
// directory (base); one trailing backslash is dropped. drive is the drive the
// directory began with, worked out before the placeholder was replaced, so
// such a directory gets no drive line.
static std::string BatchDirectory(std::string directory, const std::string& base,
                                  std::string& drive) {
    drive = DriveOf(directory);
    DropTrailingBackslash(directory);
    const size_t placeholder = pc::UpperAscii(directory).find("%NELVO110%");
    if (placeholder != std::string::npos) {
        directory = directory.substr(0, placeholder) + base + directory.substr(placeholder + 10);
        DropTrailingBackslash(directory);
    }
    return directory;
}

bool MakeRunBatch(std::string command, std::string parameters, std::string directory, Flag pause,
                  const std::string& program, std::vector<std::string>& lines) {
    command = Trimmed(command);
    parameters = Trimmed(parameters);
    const std::string base = BasePath();
    std::string drive;
    directory = BatchDirectory(directory, base, drive);

    lines = {"@ECHO OFF"};
    if (!drive.empty()) lines.push_back(drive);
    if (!directory.empty()) {
        lines.push_back("CD\\");
        lines.push_back("CD " + directory);
    }
    if (!program.empty()) {
        // The document goes to its program as one argument: a runner that
        // would hand the line to a command interpreter finds its name here.
        lines.push_back(std::string(kDocumentRemark) + command);
        command = program + " " + command;
    }
    lines.push_back(parameters.empty() ? command : command + " " + parameters);
    if (pause == -1) lines.push_back("PAUSE");
    // Back to the install directory, where NELVO.BAT starts the shell again.
    const std::string baseDrive = DriveOf(base);
    if (!baseDrive.empty()) lines.push_back(baseDrive);
    lines.push_back("CD " + base.substr(0, base.empty() ? 0 : base.size() - 1));

    // A CR or LF would end a line early and start one nobody asked for; no
    // control character has any business in a batch line.
    for (const std::string& line : lines) {
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 32) {
                lines.clear();
                return false;
            }
        }
    }
    return true;
}

std::string RunProgram(std::string command, std::string parameters, std::string directory,
                       Flag pause) {
    command = Trimmed(command);
    const std::string base = BasePath();

    // A document is opened by the program its file type is associated with;
    // the type is everything after the first dot (TAR.GZ of ARCHIVE.TAR.GZ).
    std::string program;
    const size_t dot = command.find('.');
    if (dot != std::string::npos && AssociationsOn()) {
        program = ReadSetting(kFileTypeCfg, command.substr(dot + 1), "");
        if (command.find(' ') != std::string::npos) program.clear();
        const std::string shell = pc::UpperAscii(program);
        if (shell == "NELVO110" || shell == "NELVO110.EXE") {
            // The shell shows the document itself, from the document's
            // directory; a directory that cannot be entered is passed over.
            std::string drive;
            directory = BatchDirectory(directory, base, drive);
            if (!drive.empty()) pc::ChDrive(drive[0]);
            if (!directory.empty()) {
                pc::ChDir("\\");
                pc::ChDir(directory);
                directory += '\\';
            }
            return directory + command;
        }
    }

    std::vector<std::string> lines;
    if (!MakeRunBatch(command, parameters, directory, pause, program, lines)) {
        MsgBox("Could not start the program",
               std::string("The command, its parameters or its directory hold a control") + '\r' +
                   "character (a line break, say), which a batch file cannot carry." + '\r' +
                   "Nothing was started.",
               4);
        return std::string();
    }
    const std::string batchFile = base + "DATA\\TEMP\\RUN.BAT";
    if (!WriteBatchFile(batchFile, lines)) {
        MsgBox("Could not start the program",
               "Nelvo could not write " + batchFile + "." + '\r' +
                   "Make sure the disk is not full or write-protected, and try again.",
               4);
        return std::string();
    }

    while (!pc::Inkey().empty()) {
    }
    pc::End(2);
}
