// How the host runner reads a batch file, without running anything: the
// lines of the file, what each line asks for, and the plan for a command
// line, looked up in a DOS namespace of the test's own.
//
// The install: drive C: is a fresh folder, the current directory C:\NELVO
// holds VIEW.COM, TOOL.EXE, README.TXT (no program), BOTH.COM (no program)
// beside BOTH.EXE, and GAMES\PLAY.EXE; PATH is C:\BIN alone, with "viewer"
// and "edit" in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "host_command.h"
#include "host_runner.h"
#include "platform.h"
#include "support.h"

extern char** environ;

namespace {

using startup::BatchStep;
using startup::CommandPlan;

const char* KindName(BatchStep::Kind kind) {
    switch (kind) {
        case BatchStep::Kind::Skip:
            return "Skip";
        case BatchStep::Kind::Remark:
            return "Remark";
        case BatchStep::Kind::Document:
            return "Document";
        case BatchStep::Kind::EchoOn:
            return "EchoOn";
        case BatchStep::Kind::EchoOff:
            return "EchoOff";
        case BatchStep::Kind::Drive:
            return "Drive";
        case BatchStep::Kind::ChangeDir:
            return "ChangeDir";
        case BatchStep::Kind::Pause:
            return "Pause";
        case BatchStep::Kind::Command:
            return "Command";
    }
    return "?";
}

const char* KindName(CommandPlan::Kind kind) {
    switch (kind) {
        case CommandPlan::Kind::Nothing:
            return "Nothing";
        case CommandPlan::Kind::Interpreter:
            return "Interpreter";
        case CommandPlan::Kind::Program:
            return "Program";
        case CommandPlan::Kind::ShellLine:
            return "ShellLine";
        case CommandPlan::Kind::NotFound:
            return "NotFound";
    }
    return "?";
}

// A line or a word list in failure messages, with its controls readable.
std::string Shown(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\x1a') {
            out += "^Z";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Shown(const std::vector<std::string>& words) {
    std::string out = "{";
    for (const std::string& w : words) out += (out.size() > 1 ? ", " : "") + Shown(w);
    return out + "}";
}

// ---------------------------------------------------------------------------
// The lines of a file

TEST(BatchLines, EndAtCrLfLfOrALoneCrAndTheFileEndsAtCtrlZ) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
        {"ONE\nTWO\n", {"ONE", "TWO"}},
        {"ONE\rTWO\r", {"ONE", "TWO"}},
        {"ONE\r\nTWO\nTHREE\rFOUR\r\n", {"ONE", "TWO", "THREE", "FOUR"}},
        // The last line needs no end.
        {"ONE\r\nLAST", {"ONE", "LAST"}},
        {"LAST", {"LAST"}},
        // Blank lines count, also at the end; LF CR is two line ends.
        {"ONE\r\n\r\nTWO\r\n\r\n", {"ONE", "", "TWO", ""}},
        {"ONE\n\rTWO", {"ONE", "", "TWO"}},
        {"ONE\r\r\nTWO", {"ONE", "", "TWO"}},
        {"\r\n", {""}},
        // Ctrl+Z ends the file, inside a line too.
        {"ONE\r\nTWO\x1a\r\nTHREE\r\n", {"ONE", "TWO"}},
        {"ONE\r\n\x1a", {"ONE"}},
        {"\x1aONE\r\n", {}},
        // Blanks and tabs stay as they are.
        {"  ECHO \t X  \r\n", {"  ECHO \t X  "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startup::BatchLines(c.text), c.lines)
            << Shown(c.text) << " gives " << Shown(startup::BatchLines(c.text));
    }
}

// ---------------------------------------------------------------------------
// What a line asks for

TEST(PlanBatchLine, TellsEachKindOfLine) {
    using Kind = BatchStep::Kind;
    struct Case {
        const char* raw;
        Kind kind;
        bool quiet;
        const char* line;      // without the @ and the blanks around it
        const char* argument;  // what the kind takes
    };
    const Case cases[] = {
        // Blank lines and labels.
        {"", Kind::Skip, false, "", ""},
        {" \t ", Kind::Skip, false, "", ""},
        {":LOOP", Kind::Skip, false, ":LOOP", ""},
        {"  :END here", Kind::Skip, false, ":END here", ""},
        {"@", Kind::Skip, true, "", ""},
        // Remarks, and the one that names a document.
        {"REM a note", Kind::Remark, false, "REM a note", ""},
        {"rem", Kind::Remark, false, "rem", ""},
        {"Rem\tindented", Kind::Remark, false, "Rem\tindented", ""},
        {"REMOVE.EXE", Kind::Command, false, "REMOVE.EXE", ""},
        {"REM Document: C:\\DOCS\\MY NOTES.TXT", Kind::Document, false,
         "REM Document: C:\\DOCS\\MY NOTES.TXT", "C:\\DOCS\\MY NOTES.TXT"},
        {"@REM Document: A;B.TXT", Kind::Document, true, "REM Document: A;B.TXT", "A;B.TXT"},
        {"REM document: NOTES.TXT", Kind::Remark, false, "REM document: NOTES.TXT", ""},
        // ECHO ON and OFF; any other ECHO is a command.
        {"ECHO OFF", Kind::EchoOff, false, "ECHO OFF", ""},
        {"@echo off", Kind::EchoOff, true, "echo off", ""},
        {"Echo  On", Kind::EchoOn, false, "Echo  On", ""},
        {"ECHO Hello", Kind::Command, false, "ECHO Hello", ""},
        {"ECHO OFF NOW", Kind::Command, false, "ECHO OFF NOW", ""},
        {"ECHO", Kind::Command, false, "ECHO", ""},
        // Drive changes: a letter and a colon alone.
        {"D:", Kind::Drive, false, "D:", "D"},
        {"  a:  ", Kind::Drive, false, "a:", "A"},
        {"@C:", Kind::Drive, true, "C:", "C"},
        {"1:", Kind::Command, false, "1:", ""},
        {"D:\\GAMES", Kind::Command, false, "D:\\GAMES", ""},
        // CD and CHDIR, with a blank or without one before \ or a dot.
        {"CD \\GAMES", Kind::ChangeDir, false, "CD \\GAMES", "\\GAMES"},
        {"chdir  Games\\Old ", Kind::ChangeDir, false, "chdir  Games\\Old", "Games\\Old"},
        {"CD", Kind::ChangeDir, false, "CD", ""},
        {"CHDIR", Kind::ChangeDir, false, "CHDIR", ""},
        {"CD D:", Kind::ChangeDir, false, "CD D:", "D:"},
        {"CD\\", Kind::ChangeDir, false, "CD\\", "\\"},
        {"cd\\NELVO\\DATA", Kind::ChangeDir, false, "cd\\NELVO\\DATA", "\\NELVO\\DATA"},
        {"CD..", Kind::ChangeDir, false, "CD..", ".."},
        {"CHDIR..\\..", Kind::ChangeDir, false, "CHDIR..\\..", "..\\.."},
        {"@CD ..", Kind::ChangeDir, true, "CD ..", ".."},
        {"CDROM", Kind::Command, false, "CDROM", ""},
        {"CHDIRS", Kind::Command, false, "CHDIRS", ""},
        // PAUSE, whatever follows it.
        {"PAUSE", Kind::Pause, false, "PAUSE", ""},
        {"@ pause  Press a key", Kind::Pause, true, "pause  Press a key", ""},
        {"PAUSED", Kind::Command, false, "PAUSED", ""},
        // Commands, with the @ and the blanks around them taken off.
        {"VIEW.COM README.TXT", Kind::Command, false, "VIEW.COM README.TXT", ""},
        {"  @  C:\\NELVO\\TOOL.EXE /X  ", Kind::Command, true, "C:\\NELVO\\TOOL.EXE /X", ""},
        {"viewer notes.txt | more", Kind::Command, false, "viewer notes.txt | more", ""},
    };
    for (const Case& c : cases) {
        const BatchStep step = startup::PlanBatchLine(c.raw);
        SCOPED_TRACE(Shown(c.raw));
        EXPECT_STREQ(KindName(step.kind), KindName(c.kind));
        EXPECT_EQ(step.quiet, c.quiet);
        EXPECT_EQ(step.line, c.line);
        EXPECT_EQ(step.argument, c.argument);
    }
}

// ---------------------------------------------------------------------------
// The plan for a command line

// The install of these tests, and the machine started on it once for all of
// them: nothing here changes the current directory or starts a program.
class HostCommands : public testing::Test {
   protected:
    void SetUp() override {
        static const bool ready = Prepare();
        ASSERT_TRUE(ready) << "C:\\NELVO is not the current directory";
    }

    static bool Prepare() {
        static const test::TempDir drive;
        root_ = drive.path();
        for (const char* dir : {"NELVO", "NELVO/GAMES", "BIN"}) test::MakeDirs(Host(dir));
        for (const char* file : {"NELVO/VIEW.COM", "NELVO/TOOL.EXE", "NELVO/BOTH.EXE",
                                 "NELVO/GAMES/PLAY.EXE", "BIN/viewer", "BIN/edit"}) {
            MakeFile(file, 0755);
        }
        for (const char* file : {"NELVO/README.TXT", "NELVO/BOTH.COM"}) MakeFile(file, 0644);

        std::vector<std::string> inherited;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("NELVO", 0) == 0) inherited.push_back(entry.substr(0, entry.find('=')));
        }
        for (const std::string& name : inherited) unsetenv(name.c_str());
        setenv("NELVO_DRIVE_C", root_.c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("PATH", Host("BIN").c_str(), 1);
        test::StartPlatform();
        return pc::ChDir("C:\\NELVO") && pc::CurDir() == "C:\\NELVO";
    }

    // The host name of a file under drive C:.
    static std::string Host(const std::string& relative) { return root_ + "/" + relative; }
    static void MakeFile(const std::string& relative, mode_t mode) {
        test::WriteFile(Host(relative), "");
        chmod(Host(relative).c_str(), mode);
    }
    // The host directory of the current directory, as the runner passes it.
    static std::string HostDir() { return pc::HostPath(pc::CurDir()); }

    struct Want {
        CommandPlan::Kind kind;
        std::vector<std::string> argv;  // host names under drive C: as relative ones
        std::string text;
        std::string shown;
    };
    // Checks a plan against what is wanted; argv[0] of a Program is a host
    // name relative to drive C: unless it begins with a slash.
    static void Expect(const CommandPlan& plan, Want want) {
        if (!want.argv.empty() && want.argv[0][0] != '/') want.argv[0] = Host(want.argv[0]);
        EXPECT_STREQ(KindName(plan.kind), KindName(want.kind));
        EXPECT_EQ(plan.argv, want.argv) << Shown(plan.argv);
        EXPECT_EQ(plan.text, want.text);
        EXPECT_EQ(plan.shown, want.shown);
    }

    static std::string root_;
};

std::string HostCommands::root_;

TEST_F(HostCommands, ALineIsTheInterpreterAProgramAShellLineOrNotFound) {
    using Kind = CommandPlan::Kind;
    struct Case {
        const char* line;
        Want want;
    };
    const std::string view = Host("NELVO/VIEW.COM");
    const Case cases[] = {
        {"", {Kind::Nothing, {}, "", ""}},
        {" \t ", {Kind::Nothing, {}, "", ""}},
        // COMMAND.COM is the user's shell; COMMAND /C runs the rest of the line.
        {"COMMAND.COM", {Kind::Interpreter, {}, "", "COMMAND.COM"}},
        {"command", {Kind::Interpreter, {}, "", "command"}},
        {"C:\\DOS\\COMMAND.COM", {Kind::Interpreter, {}, "", "C:\\DOS\\COMMAND.COM"}},
        {"COMMAND /K VIEW.COM", {Kind::Interpreter, {}, "", "COMMAND"}},
        {"COMMAND /C VIEW.COM README.TXT",
         {Kind::Program, {"NELVO/VIEW.COM", "README.TXT"}, "", "VIEW.COM"}},
        {"command /c  TOOL /X", {Kind::Program, {"NELVO/TOOL.EXE", "/X"}, "", "TOOL"}},
        {"COMMAND.COM /C viewer a.txt | sort",
         {Kind::ShellLine, {}, "viewer a.txt | sort", "viewer"}},
        {"COMMAND /C", {Kind::Nothing, {}, "", ""}},
        // Programs through the DOS namespace, from the current directory: a
        // name without an extension is also NAME.COM or NAME.EXE, the one that
        // can be run first; a file that cannot be run still counts (running
        // it says why).
        {"VIEW.COM README.TXT", {Kind::Program, {"NELVO/VIEW.COM", "README.TXT"}, "", "VIEW.COM"}},
        {"view readme.txt", {Kind::Program, {"NELVO/VIEW.COM", "readme.txt"}, "", "view"}},
        {"  TOOL  /X\t/Y ", {Kind::Program, {"NELVO/TOOL.EXE", "/X", "/Y"}, "", "TOOL"}},
        {"GAMES\\PLAY.EXE", {Kind::Program, {"NELVO/GAMES/PLAY.EXE"}, "", "GAMES\\PLAY.EXE"}},
        {"C:\\NELVO\\GAMES\\PLAY 2",
         {Kind::Program, {"NELVO/GAMES/PLAY.EXE", "2"}, "", "C:\\NELVO\\GAMES\\PLAY"}},
        {"..\\NELVO\\TOOL", {Kind::Program, {"NELVO/TOOL.EXE"}, "", "..\\NELVO\\TOOL"}},
        {"BOTH", {Kind::Program, {"NELVO/BOTH.EXE"}, "", "BOTH"}},
        {"README.TXT", {Kind::Program, {"NELVO/README.TXT"}, "", "README.TXT"}},
        // Host paths, from the host directory.
        {"GAMES/PLAY.EXE -f",
         {Kind::Program, {"NELVO/GAMES/PLAY.EXE", "-f"}, "", "GAMES/PLAY.EXE"}},
        // Programs on PATH, also typed in capitals.
        {"viewer notes.txt", {Kind::Program, {"BIN/viewer", "notes.txt"}, "", "viewer"}},
        {"VIEWER NOTES.TXT", {Kind::Program, {"BIN/viewer", "NOTES.TXT"}, "", "VIEWER"}},
        // Shell syntax: /bin/sh gets the line, with the program by its host
        // path when the shell would not find it under the name typed.
        {"viewer notes.txt | more", {Kind::ShellLine, {}, "viewer notes.txt | more", "viewer"}},
        {"VIEW.COM README.TXT > OUT.TXT",
         {Kind::ShellLine, {}, "'" + view + "' README.TXT > OUT.TXT", "VIEW.COM"}},
        {"VIEWER *.TXT", {Kind::ShellLine, {}, "'" + Host("BIN/viewer") + "' *.TXT", "VIEWER"}},
        {"cat notes.txt | sort", {Kind::ShellLine, {}, "cat notes.txt | sort", "cat"}},
        {"edit \"my notes.txt\"", {Kind::ShellLine, {}, "edit \"my notes.txt\"", "edit"}},
        {"ls ~", {Kind::ShellLine, {}, "ls ~", "ls"}},
        // Words of the POSIX shell, and an assignment before a command.
        {"echo hello", {Kind::ShellLine, {}, "echo hello", "echo"}},
        {"ECHO Hello", {Kind::ShellLine, {}, "ECHO Hello", "ECHO"}},
        {"export TERM=vt100", {Kind::ShellLine, {}, "export TERM=vt100", "export"}},
        {"LANG=C viewer", {Kind::ShellLine, {}, "LANG=C viewer", "LANG=C"}},
        {"true", {Kind::ShellLine, {}, "true", "true"}},
        // Anything else is not found; a DOS path is never looked for on PATH.
        {"NOSUCH.EXE", {Kind::NotFound, {}, "", "NOSUCH.EXE"}},
        {"NOSUCH a b", {Kind::NotFound, {}, "", "NOSUCH"}},
        {"C:\\NELVO\\NOSUCH", {Kind::NotFound, {}, "", "C:\\NELVO\\NOSUCH"}},
        {"GAMES\\viewer", {Kind::NotFound, {}, "", "GAMES\\viewer"}},
        {"Z:\\TOOL.EXE", {Kind::NotFound, {}, "", "Z:\\TOOL.EXE"}},
        {"GAMES", {Kind::NotFound, {}, "", "GAMES"}},
        {"NOSUCH/PLAY.EXE", {Kind::NotFound, {}, "", "NOSUCH/PLAY.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.line));
        Expect(startup::PlanHostCommand(c.line, HostDir()), c.want);
    }
}

// A document of RUN.BAT with blanks and the shell's characters in its name.
constexpr const char* kDocument = "C:\\DOCS\\MY $(NOTES) & B;1.TXT";

TEST_F(HostCommands, ADocumentIsOneArgumentOfTheProgramBeforeIt) {
    using Kind = CommandPlan::Kind;
    const std::string doc = kDocument;
    struct Case {
        std::string line;
        Want want;
    };
    const Case cases[] = {
        {"VIEW.COM " + doc, {Kind::Program, {"NELVO/VIEW.COM", doc}, "", "VIEW.COM"}},
        {"  viewer   " + doc + "  ", {Kind::Program, {"BIN/viewer", doc}, "", "viewer"}},
        {"TOOL /R " + doc + " /P  /Q",
         {Kind::Program, {"NELVO/TOOL.EXE", "/R", doc, "/P", "/Q"}, "", "TOOL"}},
        {"NOSUCH " + doc, {Kind::NotFound, {}, "", "NOSUCH"}},
        // A shell word or COMMAND before the document is no program.
        {"echo " + doc, {Kind::NotFound, {}, "", "echo"}},
        {"COMMAND /C VIEW.COM " + doc, {Kind::NotFound, {}, "", "COMMAND"}},
        // Lines that do not hold the document after a blank, whole.
        {doc, {Kind::Nothing, {}, "", ""}},
        {"VIEW.COM" + doc, {Kind::Nothing, {}, "", ""}},
        {"VIEW.COM " + doc + "X", {Kind::Nothing, {}, "", ""}},
        {"VIEW.COM C:\\DOCS\\OTHER.TXT", {Kind::Nothing, {}, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.line));
        Expect(startup::PlanDocument(c.line, doc, HostDir()), c.want);
    }
    EXPECT_STREQ(KindName(startup::PlanDocument("VIEW.COM README.TXT", "", HostDir()).kind),
                 "Nothing")
        << "no document";
}

TEST_F(HostCommands, ABatchLineAfterTheDocumentRemarkNeverGoesToTheShell) {
    using Kind = CommandPlan::Kind;
    const std::string doc = kDocument;
    struct Case {
        std::string line;
        std::string document;
        Want want;
    };
    const Case cases[] = {
        // Without a document, a line is planned as any command line.
        {"viewer " + doc, "", {Kind::ShellLine, {}, "viewer " + doc, "viewer"}},
        {"VIEW.COM README.TXT",
         "",
         {Kind::Program, {"NELVO/VIEW.COM", "README.TXT"}, "", "VIEW.COM"}},
        {"COMMAND", "", {Kind::Interpreter, {}, "", "COMMAND"}},
        // With one, the document goes to the program whole.
        {"viewer " + doc, doc, {Kind::Program, {"BIN/viewer", doc}, "", "viewer"}},
        {"TOOL " + doc + " /P", doc, {Kind::Program, {"NELVO/TOOL.EXE", doc, "/P"}, "", "TOOL"}},
        // A line without the document, or with nothing before it, is not
        // found under the document's name: it is not run at all.
        {"viewer notes.txt | more", doc, {Kind::NotFound, {}, "", doc}},
        {doc, doc, {Kind::NotFound, {}, "", doc}},
        {"COMMAND", doc, {Kind::NotFound, {}, "", doc}},
        {"NOSUCH " + doc, doc, {Kind::NotFound, {}, "", "NOSUCH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.line) + " with document " + Shown(c.document));
        Expect(startup::PlanBatchCommand(c.line, c.document, HostDir()), c.want);
    }
}

}  // namespace
