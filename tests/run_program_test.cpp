// Launching: the RUN.BAT that RunProgram writes for programs, DOS commands
// and documents, the documents it hands back to the shell, and a batch file
// that cannot be written. RunProgram ends the process, so every call runs in
// a death test's child and the files are looked at afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

// A death test's child runs the test again from its start. It must work on
// the parent's drive, so the parent names its folder in the environment.
constexpr const char* kDriveVariable = "RUN_PROGRAM_TEST_DRIVE";

// Its length matters: if a shorter batch were written over it without cutting the file, the old
// tail would show in the comparison. Where no batch may be written, finding this text unchanged
// proves it.
constexpr const char* kStaleBatch =
    "@ECHO OFF\r\nREM a batch file of an earlier run, longer than any "
    "of the new ones written here\r\nCD \\\r\n";

// Every line gets a CR LF, the last one included, as the files are compared byte for byte.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Starts the machine headless, driven by a script, with a log of the texts.
void StartScripted(const std::string& script, const std::string& log) {
    setenv("NELVO_VIDEO", "headless", 1);
    setenv("NELVO_SCRIPT", script.c_str(), 1);
    setenv("NELVO_TEXTLOG", log.c_str(), 1);
    // An array rather than a literal, because argv holds pointers to writable characters.
    char name[] = "run_program_test";
    char* argv[] = {name, nullptr};
    pc::Start(1, argv);
}

// Parent and child each run SetUp, but on one shared folder: the child runs RunProgram there and
// the parent then reads what it left. Only the parent has own_ set, and so only it owns the
// folder.
class RunProgramTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // This style starts the test binary anew for the child, so nothing the parent holds in
        // memory reaches it; the environment and the files do.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv(kDriveVariable)) {
            drive_ = inherited;
        } else {
            own_ = std::make_unique<test::TempDir>();
            drive_ = own_->path();
            setenv(kDriveVariable, drive_.c_str(), 1);
        }
        for (const char* dir : {"NELVO/DATA/CONFIG", "NELVO/DATA/TEMP", "DOCS"}) {
            test::MakeDirs(drive_ + "/" + dir);
        }
        setenv("NELVO_DRIVE_C", drive_.c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        test::StartPlatform();
    }
    void TearDown() override {
        unsetenv("NELVO_DRIVE_C");
        unsetenv("NELVO110");
        // Without this, the next test in the same process would take itself for a child and use
        // this test's folder.
        if (own_) unsetenv(kDriveVariable);
    }

    // Host turns a path relative to the root of drive C into one the test can open; Temp does so
    // for the folder of RUN.BAT.
    std::string Host(const std::string& relative) const { return drive_ + "/" + relative; }
    std::string Temp(const std::string& name) const { return Host("NELVO/DATA/TEMP/" + name); }

    void ExpectToldAndNothingRuns();
    std::string Refused(const std::string& command, const std::string& parameters,
                        const std::string& directory);

    std::string drive_;
    std::unique_ptr<test::TempDir> own_;
};

// An empty batch selects the other half of the test, where RunProgram returns. The last two fields
// have defaults, so only the rows in which a document comes back need to give them.
struct LaunchCase {
    const char* name;
    std::string fileTypes;  // FILETYPE.CFG
    const char* assign;     // AssignFileTypes; nullptr: not in NELVO.CFG
    std::string command;
    std::string parameters;
    std::string directory;
    Flag pause;
    std::string batch;            // RUN.BAT afterwards; empty: none written, a document comes back
    std::string document = "";    // the name that comes back
    std::string currentDir = "";  // the current directory after it came back
};
// GoogleTest finds this by its argument type and prints the case's name instead of the bytes of
// the struct.
[[maybe_unused]] void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kEditTxt = "$TXT,\"EDIT.COM\"\r\n";
// The way back to the install directory that ends every batch file.
const std::vector<std::string> kBack = {"C:", "CD C:\\NELVO"};

// The first list is taken by value, so the caller's lines stay as they are.
std::vector<std::string> Plus(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const LaunchCase kCases[] = {
    {"DocumentRunsInItsProgram", kEditTxt, nullptr, "README.TXT", "", "C:\\DOCS\\", -1,
     Lines(Plus({"@ECHO OFF", "C:", "CD\\", "CD C:\\DOCS", "REM Document: README.TXT",
                 "EDIT.COM README.TXT", "PAUSE"},
                kBack))},
    {"DocumentOfTheShellComesBack", "$txt,\"nelvo110\"\r\n", nullptr, "README.TXT", "",
     "C:\\DOCS\\", -1, "", "C:\\DOCS\\README.TXT", "C:\\DOCS"},
    {"ShellWithItsExtensionInAnyCase", "$TXT,\"Nelvo110.Exe\"\r\n", nullptr, "DOCS\\CHANGES.TXT",
     "", "%NELVO110%\\", 0, "", "C:\\NELVO\\DOCS\\CHANGES.TXT", "C:\\NELVO"},
    {"ShellDocumentWithoutDirectory", "$TXT,\"NELVO110\"\r\n", nullptr, "README.TXT", "", "", -1,
     "", "README.TXT", "C:\\"},
    {"AssociationsOff", "$TXT,\"NELVO110\"\r\n", "0", "README.TXT", "", "C:\\DOCS\\", -1,
     Lines(Plus({"@ECHO OFF", "C:", "CD\\", "CD C:\\DOCS", "README.TXT", "PAUSE"}, kBack))},
    {"AssociationsOnWhenRoundedToOne", kEditTxt, "1.4", "README.TXT", "", "", 0,
     Lines(Plus({"@ECHO OFF", "REM Document: README.TXT", "EDIT.COM README.TXT"}, kBack))},
    {"CommandWithABlankKeepsItsProgram", kEditTxt, nullptr, "EDIT README.TXT", "", "", 0,
     Lines(Plus({"@ECHO OFF", "EDIT README.TXT"}, kBack))},
    {"ProgramWithParameters", kEditTxt, nullptr, "EDIT.COM", "/H README.TXT", "", 0,
     Lines(Plus({"@ECHO OFF", "EDIT.COM /H README.TXT"}, kBack))},
    {"BlanksAroundCommandAndParameters", kEditTxt, nullptr, "  README.TXT  ", "  /H  ", "", 0,
     Lines(Plus({"@ECHO OFF", "REM Document: README.TXT", "EDIT.COM README.TXT /H"}, kBack))},
    {"InstallPlaceholderGivesNoDriveLine", "", nullptr, "CMD", "", "%NELVO110%DOCS", 0,
     Lines(Plus({"@ECHO OFF", "CD\\", "CD C:\\NELVO\\DOCS", "CMD"}, kBack))},
    {"InstallPlaceholderInSmallLetters", "", nullptr, "CMD", "", "%nelvo110%DOCS\\", 0,
     Lines(Plus({"@ECHO OFF", "CD\\", "CD C:\\NELVO\\DOCS", "CMD"}, kBack))},
    {"RootOfADrive", "", nullptr, "CMD", "", "C:\\", 0,
     Lines(Plus({"@ECHO OFF", "C:", "CD\\", "CD C:", "CMD"}, kBack))},
    {"DirectoryOnAnotherDrive", "", nullptr, "GAME.EXE", "-fast", "D:\\GAMES\\", -1,
     Lines(Plus({"@ECHO OFF", "D:", "CD\\", "CD D:\\GAMES", "GAME.EXE -fast", "PAUSE"}, kBack))},
    {"EmptyDirectory", "", nullptr, "COMMAND.COM", "", "", -1,
     Lines(Plus({"@ECHO OFF", "COMMAND.COM", "PAUSE"}, kBack))},
    {"FileTypeIsAllAfterTheFirstDot", "$GZ,\"GUNZIP\"\r\n$TAR.GZ,\"UNTGZ.EXE\"\r\n", nullptr,
     "ARCHIVE.TAR.GZ", "", "", 0,
     Lines(Plus({"@ECHO OFF", "REM Document: ARCHIVE.TAR.GZ", "UNTGZ.EXE ARCHIVE.TAR.GZ"}, kBack))},
    {"UnknownFileTypeRunsAsTyped", kEditTxt, nullptr, "NOTES.XYZ", "", "", 0,
     Lines(Plus({"@ECHO OFF", "NOTES.XYZ"}, kBack))},
};

class LaunchTest : public RunProgramTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTest, WritesTheBatchFileOrHandsTheDocumentBack) {
    const LaunchCase& c = GetParam();
    test::WriteFile(Host("NELVO/DATA/CONFIG/FILETYPE.CFG"), c.fileTypes);
    // With nullptr there is no NELVO.CFG, and the rows show that file types are then looked up.
    if (c.assign) {
        test::WriteFile(Host("NELVO/DATA/CONFIG/NELVO.CFG"),
                        "$AssignFileTypes,\"" + std::string(c.assign) + "\"\r\n");
    }
    test::WriteFile(Temp("RUN.BAT"), kStaleBatch);
    const std::string result = Host("result.txt");

    if (!c.batch.empty()) {
        // Code 2 is how RunProgram ends the process once it has written the batch; a call that
        // returned would fail here.
        EXPECT_EXIT(RunProgram(c.command, c.parameters, c.directory, c.pause),
                    testing::ExitedWithCode(2), "");
        EXPECT_EQ(test::ReadFile(Temp("RUN.BAT")), c.batch);
    } else {
        // Here RunProgram must return. The child's memory is lost when it exits, so the returned
        // name and the current directory travel through a file, for example C:\DOCS\README.TXT and
        // then C:\DOCS.
        EXPECT_EXIT(
            {
                std::string document = RunProgram(c.command, c.parameters, c.directory, c.pause);
                test::WriteFile(result, document + "\n" + pc::CurDir());
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(test::ReadFile(result), c.document + "\n" + c.currentDir);
        EXPECT_EQ(test::ReadFile(Temp("RUN.BAT")), kStaleBatch) << "no batch file is written";
    }
    // Holds for both outcomes: no temporary file may stay behind.
    EXPECT_FALSE(test::Exists(Temp("RUN.TMP")));
}

// The case name becomes part of the test's name, so it must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(RunProgram, LaunchTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// RunProgram tells in an error box why it starts nothing, and comes back
// empty instead of ending the run; the error box's text log is returned.
std::string RunProgramTest::Refused(const std::string& command, const std::string& parameters,
                                    const std::string& directory) {
    // The Enter key answers the error box; without it the child would have nobody to close it.
    test::WriteFile(Host("input.scr"), "wait 1\nkey Enter\n");
    // One test may call this several times, and an old log would satisfy the searches below.
    std::filesystem::remove(Host("text.log"));
    const std::string result = Host("result.txt");
    // The platform is started again in the child, now with the script and the text log. The
    // brackets let an empty answer be told from an empty file.
    EXPECT_EXIT(
        {
            StartScripted(Host("input.scr"), Host("text.log"));
            std::string document = RunProgram(command, parameters, directory, -1);
            test::WriteFile(result, "[" + document + "]");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::ReadFile(result), "[]");
    const std::string log = test::ReadFile(Host("text.log"));
    // The blank is the one after the log's numbers and the line end closes the entry, so "Error"
    // must end a logged text and not merely occur in it.
    EXPECT_NE(log.find(" Error\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" Could not start the program\n"), std::string::npos) << log;
    EXPECT_FALSE(test::Exists(Temp("RUN.TMP")));
    return log;
}

// A batch file that cannot be written is told.
void RunProgramTest::ExpectToldAndNothingRuns() {
    // The command is a plain program and its directory exists, so only the batch file can be the
    // cause of the refusal.
    const std::string log = Refused("EDIT.COM", "", "C:\\DOCS");
    EXPECT_NE(log.find("C:\\NELVO\\DATA\\TEMP\\RUN.BAT"), std::string::npos) << log;
    EXPECT_NE(log.find("disk"), std::string::npos) << log;
}

// A control character in any field (a CR ends a batch line and starts
// another) is refused: nothing is written, nothing runs.
TEST_F(RunProgramTest, ControlCharactersAreRefused) {
    struct Case {
        const char* command;
        const char* parameters;
        const char* directory;
    };
    // The characters are CR, LF, escape and tab, spread over directory, parameters and command.
    // The last row names a document with a known file type, which is why FILETYPE.CFG is written
    // below: the refusal holds on that path as well.
    const Case cases[] = {
        {"true", "", "C:\\\rtouch X"},
        {"true", "a\nrm -rf b", ""},
        {"echo\x1b[2J", "", ""},
        {"README.TXT", "\t", "C:\\DOCS"},
    };
    test::WriteFile(Host("NELVO/DATA/CONFIG/FILETYPE.CFG"), kEditTxt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Laid down again for each case, so that every comparison starts from the same known text.
        test::WriteFile(Temp("RUN.BAT"), kStaleBatch);
        const std::string log = Refused(c.command, c.parameters, c.directory);
        EXPECT_NE(log.find("control"), std::string::npos) << log;
        EXPECT_EQ(test::ReadFile(Temp("RUN.BAT")), kStaleBatch) << "nothing was written";
    }
}

TEST_F(RunProgramTest, MissingTempFolderIsToldAndNothingRuns) {
    // The child's SetUp makes this folder again, but the child also passes this line before it
    // reaches RunProgram, so the folder is missing there too.
    std::filesystem::remove_all(Host("NELVO/DATA/TEMP"));
    ExpectToldAndNothingRuns();
}

TEST_F(RunProgramTest, BatchFileThatCannotBeReplacedIsToldAndNothingRuns) {
    // A directory of that name stands where the file should go, and a file can neither be opened
    // for writing there nor renamed over it.
    test::MakeDirs(Temp("RUN.BAT"));
    ExpectToldAndNothingRuns();
    EXPECT_TRUE(std::filesystem::is_directory(Temp("RUN.BAT")));
}

}  // namespace
