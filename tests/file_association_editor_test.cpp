// The file association editor, run as the configuration window runs it, in a
// child process of the test for each opening: a headless install driven by a
// script, with the shipped fonts and icons and the built-in theme. What the
// tests look at afterwards is what a user would be left with: the settings
// files, the texts drawn (NELVO_TEXTLOG) and the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "platform.h"
#include "support.h"

extern "C" char** environ;

namespace {

namespace fs = std::filesystem;

// The built-in theme's roles, as the editor draws with them.
constexpr int kDesktop = 3, kWindow = 7, kText = 0, kTextbox = 15;

// Where the two fields show their texts (field + (5, 5)), as the text log has
// it: "x y colour font".
constexpr const char* kTypeText = "110 315 0 1 ";
constexpr const char* kProgramText = "187 315 0 1 ";

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> log;  // the text log, one entry a line
    test::Image screen;            // the screen once the editor has returned
    bool Drew(const std::string& line) const { return Count(line) > 0; }
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : log) n += l == line;
        return n;
    }
    // Whether some entry ends with text (a heading, say, wherever drawn).
    bool Said(const std::string& text) const {
        for (const std::string& l : log) {
            if (l.size() >= text.size() &&
                l.compare(l.size() - text.size(), text.size(), text) == 0)
                return true;
        }
        return false;
    }
    // The last entry that begins with prefix, less the prefix; "?" if none.
    std::string Last(const std::string& prefix) const {
        std::string last = "?";
        for (const std::string& l : log) {
            if (l.rfind(prefix, 0) == 0) last = l.substr(prefix.size());
        }
        return last;
    }
};

class FileAssociationEditorTest : public testing::Test {
   protected:
    void SetUp() override { test::LayOutData(install_.drive.path(), {"FONTS", "IMAGES"}); }

    std::string Config(const std::string& name) const {
        return install_.Dir() + "/DATA/CONFIG/" + name;
    }
    std::string File(const std::string& name) const { return install_.drive / name; }

    // Opens the editor the given number of times, one after the other, in a
    // new process fed by the script; the script's shot steps write beside it.
    Outcome Open(const std::string& script, int openings = 1) {
        const std::string scriptFile = File("input.scr");
        const std::string logFile = File("text.log");
        const std::string shotFile = File("end.png");
        test::WriteFile(scriptFile, script);
        fs::remove(logFile);
        fs::remove(shotFile);

        const pid_t pid = fork();
        if (pid == 0) Child(scriptFile, logFile, shotFile, openings);
        Outcome outcome;
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::istringstream log(test::ReadFile(logFile));
        for (std::string line; std::getline(log, line);) outcome.log.push_back(line);
        EXPECT_TRUE(test::ReadPng(shotFile, outcome.screen)) << "no picture of the end";
        return outcome;
    }

    static unsigned Rgb(int colour) { return test::VgaRgb(colour); }

   private:
    // The child: the machine started as the shell starts it, the desktop's
    // colour on the screen and the pointer shown (in a corner, out of the
    // pictures' way), so that an unpaired hide shows as exit code 4.
    [[noreturn]] void Child(const std::string& script, const std::string& log,
                            const std::string& shot, int openings) {
        if (!test::StartMachine({{"NELVO110", "C:\\NELVO"},
                                 {"NELVO_DRIVE_C", install_.drive.path()},
                                 {"NELVO_CLOCK", "2024-03-05 10:00:00"},
                                 {"NELVO_SCRIPT", script},
                                 {"NELVO_TEXTLOG", log},
                                 {"NELVO_SHOT", shot}})) {
            pc::End(5);
        }
        pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
        MouseShow();
        for (int i = 0; i < openings; ++i) FileAssociationEditor();
        pc::End(test::PointerShown() ? 0 : 4);
    }

    test::Install install_;
};

// The steps that make a script: the pointer out of the way, then a pause for
// the editor to be ready.
std::string Script(const std::string& steps) {
    return "move 639 479\nwait 1\n" + steps;
}

const std::string kSaved = "Association was saved";
const std::string kRemoved = "Association was removed";
const std::string kNoType = "No filetype specified";
const std::string kSaveFailed = "Could not save the association";
const std::string kSettingFailed = "Could not save the setting";
const std::string kEnableQuestion = "File associations disabled";
const std::string kDisableQuestion = "Disable file associations";
const std::string kHeading = "148 133 0 1 Edit file associations";

// ---------------------------------------------------------------------------
// The window

TEST_F(FileAssociationEditorTest, DrawsTheWindowItsTextsFieldsAndButtons) {
    Outcome run = Open(Script("shot editor.png\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    const char* texts[] = {
        "148 133 0 1 Edit file associations",
        "148 150 0 2 Using this editor you can associate files with programs, meaning",
        "148 166 0 2 that if you for example run README.TXT, and TXT is associated",
        "105 182 0 2 with EDIT.COM, EDIT.COM will run and open README.TXT for you.",
        "105 214 0 2 To associate a filetype with a program, type the filetype below. If a",
        "105 230 0 2 program is already assigned with this filetype, it will automatically",
        "105 246 0 2 show up in the \"Open with\" field. To remove an association, leave the",
        "105 262 0 2 \"Open with\" field blank.",
        "105 294 0 1 Filetype",
        "182 294 0 1 Open with",
    };
    for (const char* text : texts) EXPECT_TRUE(run.Drew(text)) << text;
    EXPECT_TRUE(run.Said(" 109 15 1 File association editor"));  // the title bar
    for (const char* caption : {"Disable", "Save", "Close"}) {
        EXPECT_TRUE(run.Said(std::string(" 1 ") + caption)) << caption;
    }

    test::Image shot;
    ASSERT_TRUE(test::ReadPng(File("editor.png"), shot));
    // The hot-key lines under the F of Filetype and the O of Open with.
    for (int x = 104; x <= 110; ++x) EXPECT_EQ(shot.Pixel(x, 305), Rgb(kText)) << x;
    for (int x = 181; x <= 188; ++x) EXPECT_EQ(shot.Pixel(x, 305), Rgb(kText)) << x;
    EXPECT_EQ(shot.Pixel(111, 305), Rgb(kWindow));
    // The fields: a black top-left edge, a white bottom-right one, white inside.
    struct Field {
        int x, y, w;
    };
    for (const Field& f : {Field{105, 310, 50}, Field{182, 310, 353}}) {
        EXPECT_EQ(shot.Pixel(f.x, f.y), Rgb(0));
        EXPECT_EQ(shot.Pixel(f.x + f.w, f.y + 19), Rgb(15));
        EXPECT_EQ(shot.Pixel(f.x + 10, f.y + 10), Rgb(kTextbox));
        EXPECT_EQ(shot.Pixel(f.x + f.w + 2, f.y + 10), Rgb(kWindow));
    }
    // The buttons, 84 x 23 at y 346: white on the left and top, black at the
    // right and bottom.
    for (int x : {105, 351, 451}) {
        EXPECT_EQ(shot.Pixel(x, 346), Rgb(15)) << x;
        EXPECT_EQ(shot.Pixel(x + 84, 346 + 23), Rgb(0)) << x;
        EXPECT_EQ(shot.Pixel(x + 85, 346 + 12), Rgb(kWindow)) << x;
    }
    // The icon is drawn at (105, 138): not all of it is window grey.
    int inked = 0;
    for (int y = 138; y < 170; ++y) {
        for (int x = 105; x < 137; ++x) inked += shot.Pixel(x, y) != Rgb(kWindow);
    }
    EXPECT_GT(inked, 50);
    // The window, 455 x 280 at (92, 100), and nothing outside it.
    EXPECT_EQ(shot.Pixel(92, 100), Rgb(7));
    EXPECT_EQ(shot.Pixel(92 + 456, 100 + 281), Rgb(0));
    EXPECT_EQ(shot.Pixel(91, 100), Rgb(kDesktop));
    EXPECT_EQ(shot.Pixel(92 + 457, 200), Rgb(kDesktop));
    if (const char* keep = std::getenv("NELVO_TEST_SHOTS")) {
        fs::copy_file(File("editor.png"), fs::path(keep) / "file_association_editor.png",
                      fs::copy_options::overwrite_existing);
    }
}

TEST_F(FileAssociationEditorTest, CloseEscapeAndTheCloseButtonWriteNothing) {
    const std::string before = "$TXT,\"EDIT.COM\"\r\n";
    const std::string steps[] = {
        "key f\ntype txt\nkey Enter\nkey o\ntype x\nkey Enter\nkey C\n",
        "key f\ntype txt\nkey Enter\nkey o\ntype x\nkey Enter\nkey Esc\n",
        "key f\ntype txt\nkey Enter\nkey o\ntype x\nkey Enter\nclick 490 357\n",
    };
    for (const std::string& s : steps) {
        test::WriteFile(Config("FILETYPE.CFG"), before);
        Outcome run = Open(Script(s));
        EXPECT_EQ(run.exitCode, 0) << s;
        EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), before) << s;
        EXPECT_FALSE(test::Exists(Config("NELVO.CFG"))) << s;
    }
}

// ---------------------------------------------------------------------------
// The Filetype field

TEST_F(FileAssociationEditorTest, TheFiletypeLosesOneLeadingDotAndKeepsThreeCapitals) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {".txt", "TXT"}, {"txt", "TXT"},    {".tx", "TX"},  {"abcd", "ABC"},
        {"..t", ".T"},   {".abcde", "ABC"}, {"Txt", "TXT"}, {"a.b", "A.B"},
    };
    for (const Case& c : cases) {
        fs::remove(Config("FILETYPE.CFG"));
        Outcome run = Open(Script("key f\ntype " + std::string(c.typed) +
                                  "\nkey Enter\nkey o\ntype prog\nkey Enter\nkey s\nkey Enter\n"
                                  "key c\n"));
        ASSERT_EQ(run.exitCode, 0) << c.typed;
        // What the field shows once left, and what is saved under it.
        EXPECT_EQ(run.Last(kTypeText), c.kept) << c.typed;
        EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")),
                  "$" + std::string(c.kept) + ",\"PROG\"\r\n")
            << c.typed;
        EXPECT_TRUE(run.Said(kSaved)) << c.typed;
    }
}

TEST_F(FileAssociationEditorTest, TheFieldShowsNoMoreThanThreeCharactersOnceLeft) {
    Outcome run = Open(Script("key f\ntype .abcd\nkey Enter\nshot left.png\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    // While typing there is room for the dot and three more; no more.
    EXPECT_TRUE(run.Drew(std::string(kTypeText) + ".abc"));
    EXPECT_FALSE(run.Drew(std::string(kTypeText) + ".abcd"));
    EXPECT_EQ(run.Last(kTypeText), "ABC");

    // The field as drawn once left is the field drawn afresh with ABC: the
    // same pixels as a field typed as ABC to begin with.
    Outcome plain = Open(Script("key f\ntype ABC\nkey Enter\nshot plain.png\nkey c\n"));
    ASSERT_EQ(plain.exitCode, 0);
    test::Image left, typed;
    ASSERT_TRUE(test::ReadPng(File("left.png"), left));
    ASSERT_TRUE(test::ReadPng(File("plain.png"), typed));
    for (int y = 310; y <= 329; ++y) {
        for (int x = 105; x <= 155; ++x)
            ASSERT_EQ(left.Pixel(x, y), typed.Pixel(x, y)) << x << "," << y;
    }
}

TEST_F(FileAssociationEditorTest, TheProgramIsLookedUpWhenTheFieldIsLeftNotWhileTyping) {
    // TX has an association of its own, passed on the way to TXT.
    const std::string file = "$TX,\"TXPROG\"\r\n$txt,\"edit.com\"\r\n";
    test::WriteFile(Config("FILETYPE.CFG"), file);
    Outcome run = Open(Script("key f\ntype tx\nshot typing.png\ntype t\nkey Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Count(std::string(kProgramText) + "EDIT.COM"), 1);  // in capitals
    EXPECT_FALSE(run.Said("TXPROG"));
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), file);

    // While TX stood in the field, the Open with field was still empty.
    test::Image typing;
    ASSERT_TRUE(test::ReadPng(File("typing.png"), typing));
    for (int x = 184; x <= 533; ++x) ASSERT_EQ(typing.Pixel(x, 320), Rgb(kTextbox)) << x;

    // A type without an association shows an empty Open with field.
    Outcome none = Open(Script("key f\ntype zzz\nkey Enter\nkey c\n"));
    ASSERT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.Last(kProgramText), "?");
}

TEST_F(FileAssociationEditorTest, LeavingTheTypeUnchangedKeepsATypedProgram) {
    test::WriteFile(Config("FILETYPE.CFG"), "$TXT,\"EDIT.COM\"\r\n");
    // EDIT.COM shows; it is replaced by WRITE.EXE, then the type is entered
    // again: left as it was, and typed anew as "txt".
    Outcome run = Open(
        Script("key f\ntype txt\nkey Enter\n"
               "key o\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
               "key Backspace\nkey Backspace\nkey Backspace\ntype write.exe\nkey Enter\n"
               "key f\nkey Enter\n"
               "key f\nkey Backspace\nkey Backspace\nkey Backspace\ntype txt\nkey Enter\n"
               "key s\nkey Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Last(kProgramText), "WRITE.EXE");
    EXPECT_EQ(run.Count(std::string(kProgramText) + "EDIT.COM"), 1);  // looked up once only
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), "$TXT,\"WRITE.EXE\"\r\n");
}

TEST_F(FileAssociationEditorTest, ClearingTheTypeClearsTheProgram) {
    test::WriteFile(Config("FILETYPE.CFG"), "$TXT,\"EDIT.COM\"\r\n");
    Outcome run = Open(
        Script("key f\ntype txt\nkey Enter\nshot shown.png\n"
               "key f\nkey Backspace\nkey Backspace\nkey Backspace\nkey Enter\nshot cleared.png\n"
               "key s\nkey Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    test::Image shown, cleared;
    ASSERT_TRUE(test::ReadPng(File("shown.png"), shown));
    ASSERT_TRUE(test::ReadPng(File("cleared.png"), cleared));
    auto inked = [](const test::Image& shot) {
        int n = 0;
        for (int y = 312; y <= 327; ++y) {
            for (int x = 184; x <= 533; ++x) n += shot.Pixel(x, y) != Rgb(kTextbox);
        }
        return n;
    };
    EXPECT_GT(inked(shown), 20);
    EXPECT_EQ(inked(cleared), 0);
    // With no type, Save is refused and nothing is written.
    EXPECT_TRUE(run.Said(kNoType));
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), "$TXT,\"EDIT.COM\"\r\n");
}

// ---------------------------------------------------------------------------
// Save

TEST_F(FileAssociationEditorTest, SaveWithoutAFiletypeIsRefused) {
    Outcome run =
        Open(Script("key o\ntype edit.com\nkey Enter\nkey s\nshot refused.png\n"
                    "key Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Said(kNoType));
    EXPECT_TRUE(run.Said(" 2 You must specify a filetype before pressing"));
    EXPECT_TRUE(run.Said(" 2 save."));
    EXPECT_FALSE(run.Said(kSaved));
    EXPECT_FALSE(test::Exists(Config("FILETYPE.CFG")));
    // An error box: its icon and OK button over the editor.
    EXPECT_TRUE(run.Said(" 1 Error"));
}

TEST_F(FileAssociationEditorTest, AProgramTypedInSmallLettersIsSavedInCapitals) {
    test::WriteFile(Config("FILETYPE.CFG"), "$INI,\"NELVO110\"\r\n");
    Outcome run =
        Open(Script("key f\ntype .txt\nkey Enter\nkey O\ntype edit.com /r\nkey Enter\n"
                    "key S\nkey Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Last(kProgramText), "EDIT.COM /R");
    EXPECT_TRUE(run.Said(kSaved));
    EXPECT_TRUE(run.Said(" 2 Your file association has been saved and"));
    EXPECT_TRUE(run.Said(" 2 will take effect immediately."));
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")),
              "$INI,\"NELVO110\"\r\n$TXT,\"EDIT.COM /R\"\r\n");
}

TEST_F(FileAssociationEditorTest, AnEmptyProgramRemovesTheAssociationEvenWhenThereWasNone) {
    test::WriteFile(Config("FILETYPE.CFG"), "$TXT,\"EDIT.COM\"\r\n$INI,\"NELVO110\"\r\n");
    std::string steps = "key f\ntype txt\nkey Enter\nkey o\n";
    for (int i = 0; i < 8; ++i) steps += "key Backspace\n";
    steps +=
        "key Enter\nkey s\nkey Enter\n"
        "key f\nkey Backspace\nkey Backspace\nkey Backspace\ntype zzz\nkey Enter\nkey s\n"
        "key Enter\nkey c\n";
    Outcome run = Open(Script(steps));
    ASSERT_EQ(run.exitCode, 0);
    int removed = 0;
    for (const std::string& line : run.log) removed += line.ends_with(" 1 " + kRemoved);
    EXPECT_EQ(removed, 2);
    EXPECT_TRUE(run.Said(" 2 Your file association has been removed and"));
    EXPECT_FALSE(run.Said(kSaved));
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), "$INI,\"NELVO110\"\r\n");
}

TEST_F(FileAssociationEditorTest, NotesAndStrayQuotesInTheFileSurviveASave) {
    test::WriteFile(Config("FILETYPE.CFG"),
                    "; the programs of my own\r\n"
                    "$TXT,\"NELVO110\"\r\n"
                    "a note, with a comma\r\n"
                    "\"a quoted note\"\r\n"
                    "$INI,\"EDIT.COM\r\n"
                    "$bat,\"EDIT.COM\" \r\n");
    Outcome run =
        Open(Script("key f\ntype doc\nkey Enter\nkey o\ntype write.exe\nkey Enter\n"
                    "key s\nkey Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Said(kSaved));
    // Every association is still there (in the form the file is rewritten
    // in: each note on a line of its own), and the new one at the end.
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")),
              "; the programs of my own\r\n"
              "$TXT,\"NELVO110\"\r\n"
              "a note\r\n"
              "with a comma\r\n"
              "a quoted note\r\n"
              "$INI,\"EDIT.COM\"\r\n"
              "$bat,\"EDIT.COM\"\r\n"
              "$DOC,\"WRITE.EXE\"\r\n");
}

TEST_F(FileAssociationEditorTest, ASaveThatFailsSaysSoAndLosesNothing) {
    const std::string file = "$TXT,\"EDIT.COM\"\r\nnote\r\n";
    test::WriteFile(Config("FILETYPE.CFG"), file);
    fs::create_directory(Config("FILETYPE.TMP"));  // no temporary file can be made
    Outcome run =
        Open(Script("key f\ntype txt\nkey Enter\nkey o\ntype x\nkey Enter\nkey s\n"
                    "shot failed.png\nkey Enter\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Said(" 1 " + kSaveFailed));
    EXPECT_TRUE(run.Said("FILETYPE.CFG."));
    EXPECT_FALSE(run.Said(kSaved));
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), file);
    EXPECT_TRUE(fs::is_directory(Config("FILETYPE.TMP")));
    if (const char* keep = std::getenv("NELVO_TEST_SHOTS")) {
        fs::copy_file(File("failed.png"), fs::path(keep) / "file_association_save_failed.png",
                      fs::copy_options::overwrite_existing);
    }
}

// ---------------------------------------------------------------------------
// Switching the feature on and off

TEST_F(FileAssociationEditorTest, OnlyExactlyOneCountsAsOn) {
    struct Case {
        const char* file;  // NELVO.CFG, or nullptr for none
        bool asked;
    };
    const Case cases[] = {
        {"$AssignFileTypes,\"0\"\r\n", true},   {"$AssignFileTypes,\"1.0\"\r\n", true},
        {"$AssignFileTypes,\" 1\"\r\n", true},  {"$AssignFileTypes,\"\"\r\n", true},
        {"$assignfiletypes,\"yes\"\r\n", true}, {"$AssignFileTypes,\"1\"\r\n", false},
        {"$ThemeFile,\"Default\"\r\n", false},  {nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.file ? c.file : "(no NELVO.CFG)";
        if (c.file)
            test::WriteFile(Config("NELVO.CFG"), c.file);
        else
            fs::remove(Config("NELVO.CFG"));
        // Asked: n answers No. Not asked: the editor ignores n; c closes it.
        Outcome run = Open(Script("key n\nkey c\n"));
        ASSERT_EQ(run.exitCode, 0) << label;
        EXPECT_EQ(run.Said(" 1 " + kEnableQuestion), c.asked) << label;
        EXPECT_EQ(run.Drew(kHeading), !c.asked) << label;
        if (c.file) {
            EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), c.file) << label;
        } else {
            EXPECT_FALSE(test::Exists(Config("NELVO.CFG"))) << label;
        }
    }
}

TEST_F(FileAssociationEditorTest, NoToTheEnableQuestionDrawsNothingAndWritesNothing) {
    const std::string file = "$AssignFileTypes,\"0\"\r\nodd, note\r\n";
    test::WriteFile(Config("NELVO.CFG"), file);
    Outcome run = Open(Script("shot asked.png\nkey n\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Said(" 2 File associations are currently disabled."));
    EXPECT_TRUE(run.Said(" 2 Do you want to enable this feature?"));
    EXPECT_FALSE(run.Drew(kHeading));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), file);
    EXPECT_FALSE(test::Exists(Config("FILETYPE.CFG")));
    // The question was on the screen; afterwards the desktop is as it was.
    test::Image asked;
    ASSERT_TRUE(test::ReadPng(File("asked.png"), asked));
    EXPECT_NE(asked.Pixel(320, 240), Rgb(kDesktop));
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 639; ++x)
            ASSERT_EQ(run.screen.Pixel(x, y), Rgb(kDesktop)) << x << "," << y;
    }
}

TEST_F(FileAssociationEditorTest, YesToTheEnableQuestionSwitchesTheFeatureOn) {
    test::WriteFile(Config("NELVO.CFG"), "$ThemeFile,\"Default\"\r\n$AssignFileTypes,\"0\"\r\n");
    Outcome run = Open(Script("key y\nkey c\n"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Drew(kHeading));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")),
              "$ThemeFile,\"Default\"\r\n$AssignFileTypes,\"1\"\r\n");
}

TEST_F(FileAssociationEditorTest, DisableAndYesClosesAndTheNextOpeningAsksAgain) {
    test::WriteFile(Config("NELVO.CFG"), "$AssignFileTypes,\"1\"\r\n");
    test::WriteFile(Config("FILETYPE.CFG"), "$TXT,\"EDIT.COM\"\r\n");
    // First opening: Disable, No (still open), Disable, Yes. Second opening:
    // the question, Yes, then Close.
    Outcome run = Open(Script("key d\nkey n\nclick 147 357\nkey y\n"
                              "move 639 479\nkey y\nkey c\n"),
                       2);
    ASSERT_EQ(run.exitCode, 0);
    int disables = 0;
    for (const std::string& line : run.log) disables += line.ends_with(" 1 " + kDisableQuestion);
    EXPECT_EQ(disables, 2);
    EXPECT_TRUE(run.Said(" 2 This will disable file associations in Nelvo"));
    EXPECT_TRUE(run.Said(" 2 and all of its acessories. Are you sure?"));
    EXPECT_EQ(run.Count(kHeading), 2);
    EXPECT_TRUE(run.Said(" 1 " + kEnableQuestion));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), "$AssignFileTypes,\"1\"\r\n");
    // Disabling leaves the associations alone.
    EXPECT_EQ(test::ReadFile(Config("FILETYPE.CFG")), "$TXT,\"EDIT.COM\"\r\n");

    // Disable and Yes alone leave the feature off.
    Outcome off = Open(Script("key d\nkey y\n"));
    ASSERT_EQ(off.exitCode, 0);
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), "$AssignFileTypes,\"0\"\r\n");
}

TEST_F(FileAssociationEditorTest, SwitchWritesThatFailSaySoAndLoseNothing) {
    fs::create_directory(Config("NELVO.TMP"));
    // Enabling fails: the user is told, and the editor opens all the same.
    const std::string off = "$AssignFileTypes,\"0\"\r\n$ThemeFile,\"Default\"\r\n";
    test::WriteFile(Config("NELVO.CFG"), off);
    Outcome enable = Open(Script("key y\nkey Enter\nkey c\n"));
    ASSERT_EQ(enable.exitCode, 0);
    EXPECT_TRUE(enable.Said(" 1 " + kSettingFailed));
    EXPECT_TRUE(enable.Said("NELVO.CFG."));
    EXPECT_TRUE(enable.Drew(kHeading));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), off);

    // Disabling fails: the user is told, and the editor stays open.
    const std::string on = "$AssignFileTypes,\"1\"\r\n$ThemeFile,\"Default\"\r\n";
    test::WriteFile(Config("NELVO.CFG"), on);
    Outcome disable = Open(Script("key d\nkey y\nkey Enter\nshot open.png\nkey c\n"));
    ASSERT_EQ(disable.exitCode, 0);
    EXPECT_TRUE(disable.Said(" 1 " + kSettingFailed));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), on);
    test::Image open;
    ASSERT_TRUE(test::ReadPng(File("open.png"), open));
    EXPECT_EQ(open.Pixel(120, 320), Rgb(kTextbox));  // the editor's fields, still there
    EXPECT_EQ(open.Pixel(300, 320), Rgb(kTextbox));
}

}  // namespace
