// The program entry through the real executable: boot or re-entry, the
// refusals, the boot's files and the end of a boot cycle.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using test::Install;

// Leaves the desktop: the box about the links made anew, the tip of the day,
// then Exit and Yes.
const char* kLeaveDesktop = "wait 1\nkey Enter\nwait 1\nkey Enter\nwait 1\nkey e\nwait 1\nkey y\n";

// Compared whole with the program's output, so the blank lines and the line breaks count as well.
const char* kBadInstall =
    "The environment variable NELVO110, which contains the path to Nelvo, is either\n"
    "not set or contains an invalid path.\n"
    "\n"
    "Run SETUP.EXE to fix this issue.\n"
    "\n";

const char* kNotInCycle =
    "This program is a part of The Nelvo Graphical Shell and should not be executed\n"
    "directly from the command prompt.\n"
    "\n"
    "To start Nelvo, run NELVO.BAT. If that file doesn't exist, run SETUP.EXE.\n"
    "\n";

// The three cases reach the same message by different ways: an empty variable, a missing
// NELVO110.EXE and a drive letter that leads nowhere. The DATA check shows that the refusal comes
// before any folder is made.
TEST(Boot, RefusesAnInstallItCannotFind) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        bool exe;
    };
    Install install;
    const Case cases[] = {
        {"variable unset", {{"NELVO110", ""}}, true},
        {"program missing", {}, false},
        {"drive not mapped", {{"NELVO110", "Q:\\NELVO"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.exe) std::remove((install.Dir() + "/NELVO110.EXE").c_str());
        test::RunResult r = install.Shell({"/BOOT"}, "", c.env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBadInstall);
        EXPECT_FALSE(test::Exists(install.Dir() + "/DATA")) << "nothing is created";
    }
}

TEST(Boot, PreparesTheInstallAndMarksTheCycleStarted) {
    Install install;
    install.CopyData();
    // Left-overs of an earlier cycle, and files the boot must not touch.
    for (const char* name : {"OLD.DAT", "X.TMP", "DESKTOP.INT", "DESKTOP.BLU", "DESKTOP.RED",
                             "DESKTOP.GRN", "RUN.BAT", "NOTES.TXT"}) {
        // The content does not matter: the checks below go by name alone.
        test::WriteFile(install.Temp(name), "x");
    }
    test::RunResult r = install.Shell({"/BOOT"}, "text screen.txt\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;  // the script ran out at the desktop's place
    for (const char* dir : {"TEMP", "CONFIG", "FONTS", "IMAGES", "THEMES"}) {
        EXPECT_TRUE(test::Exists(install.Dir() + "/DATA/" + dir)) << dir;
    }
    for (const char* gone :
         {"OLD.DAT", "X.TMP", "DESKTOP.INT", "DESKTOP.BLU", "DESKTOP.RED", "DESKTOP.GRN"}) {
        EXPECT_FALSE(test::Exists(install.Temp(gone))) << gone;
    }
    EXPECT_TRUE(test::Exists(install.Temp("RUN.BAT")));
    EXPECT_TRUE(test::Exists(install.Temp("NOTES.TXT")));
    // The marker ends in .TMP like X.TMP, which the boot removes, so this also shows that it
    // outlasts the clearing. The line end is the DOS one.
    EXPECT_EQ(test::ReadFile(install.Temp("RUNSTAT.TMP")), "1\r\n");
    std::string screen = test::ReadFile(install.drive / "screen.txt");
    EXPECT_NE(screen.find("The Nelvo Graphical Shell"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Version 1.1.0"), std::string::npos) << screen;
}

// Case and leading blanks make no difference, but a blank or another argument after /BOOT turns
// the start into a re-entry.
TEST(Boot, TellsABootFromAReentryByTheWholeCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool boot;
    };
    const Case cases[] = {
        {{"/BOOT"}, true},   {{"/boot"}, true},        {{"  /Boot"}, true},
        {{"/BOOT "}, false}, {{"/BOOT", "/X"}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        // A new install for each case: the RUNSTAT.TMP left by a boot would mark a cycle in
        // progress, and the later cases without a boot would not be refused.
        Install install;
        std::string shown = c.args.empty() ? "(empty)" : c.args[0];
        SCOPED_TRACE(shown);
        test::RunResult r = install.Shell(c.args, "");
        if (c.boot) {
            // The script is empty, so a start that gets as far as the desktop ends with 3, the
            // code for a script that ran out.
            EXPECT_EQ(r.exitCode, 3);
            EXPECT_TRUE(test::Exists(install.Temp("RUNSTAT.TMP")));
        } else {
            // Without a boot there is no cycle in progress: the start is refused.
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, kNotInCycle);
        }
    }
}

TEST(Boot, ExitShellEndsTheCycleAndAPlainStartIsRefusedAfterwards) {
    Install install;
    install.CopyData();
    // An assertion, since the rest of the test means nothing without the cycle this boot starts.
    ASSERT_EQ(install.Shell({"/BOOT"}, "").exitCode, 3);
    // Written only now, because the boot itself removes left-overs such as DESKTOP.INT.
    test::WriteFile(install.Temp("DESKTOP.INT"), "x");
    test::WriteFile(install.Temp("LINKS.DAT"), "x");

    // A re-entry keeps what the boot left; leaving the desktop clears it.
    test::RunResult r = install.Shell({}, kLeaveDesktop);
    // Code 1 shows that the desktop was left through Exit; had the script run out first, it would
    // be 3.
    EXPECT_EQ(r.exitCode, 1);
    for (const char* gone : {"RUNSTAT.TMP", "DESKTOP.INT", "LINKS.DAT"}) {
        EXPECT_FALSE(test::Exists(install.Temp(gone))) << gone;
    }
    // With RUNSTAT.TMP gone the same plain start that worked above is refused, with the message
    // and code 0.
    r = install.Shell({}, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kNotInCycle);
}

TEST(Boot, DevelopmentSwitchUsesTheFixedDirectoryAndKeepsDataFiles) {
    Install install;
    install.CopyData();
    // No boot runs in this test, so the folder for the files below is made here.
    test::MakeDirs(install.Dir() + "/DATA/TEMP");
    for (const char* name :
         {"KEEP.DAT", "GONE.TMP", "GONE.INT", "GONE.BLU", "GONE.RED", "GONE.GRN"}) {
        test::WriteFile(install.Temp(name), "x");
    }
    // No NELVO110 at all: /DEV alone names C:\NELVO\ and skips the run-state test.
    test::RunResult r = install.Shell({"/dev"}, kLeaveDesktop, {{"NELVO110", ""}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The difference from an ordinary cycle: there OLD.DAT goes at the boot and LINKS.DAT on
    // leaving, while here a .DAT file survives both the start and the exit.
    EXPECT_TRUE(test::Exists(install.Temp("KEEP.DAT")));
    for (const char* gone : {"GONE.TMP", "GONE.INT", "GONE.BLU", "GONE.RED", "GONE.GRN"}) {
        EXPECT_FALSE(test::Exists(install.Temp(gone))) << gone;
    }
}

// The switch is found in any case and even inside a word, as X/?Y shows, and it wins over /BOOT:
// the version is the whole output and the code is 0.
TEST(Boot, VersionSwitchAnywhereShowsTheVersion) {
    const char* version =
        "\nThe Nelvo Graphical Shell\n"
        "Written by the Nelvo developers.\n"
        "\nVersion 1.1.0\n\n";
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"/ver"}, {"/Ver"}, {"/?"}, {"/BOOT", "/VER"}, {"X/?Y"}}) {
        Install install;
        SCOPED_TRACE(args[0]);
        test::RunResult r = install.Shell(args, "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, version);
    }
}

TEST(Boot, ReportsARunStateFileItCannotWrite) {
    Install install;
    test::MakeDirs(install.Dir() + "/DATA");
    // A plain file under the folder's name keeps the folder from being made, so RUNSTAT.TMP has
    // nowhere to go.
    test::WriteFile(install.Dir() + "/DATA/TEMP", "a file where the folder should be");
    test::RunResult r = install.Shell({"/BOOT"}, "");
    EXPECT_EQ(r.exitCode, 1);
    // The message names the file by its DOS path, not by the host's path that install.Dir() gives.
    // Only this part is looked for, so other output around it does no harm.
    EXPECT_NE(r.out.find("could not write C:\\NELVO\\DATA\\TEMP\\RUNSTAT.TMP"), std::string::npos)
        << r.out;
}

}  // namespace
