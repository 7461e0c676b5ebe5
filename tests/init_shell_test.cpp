// The start of every run, through the real executable: fonts, theme and the
// first picture on the graphics screen.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using test::Install;

// Runs the probe executable in a fresh installation for each case and judges InitShell by what it
// leaves behind: exit code, standard output or a screenshot. A case's files are put in place
// before Shell starts the run. The font runs send a key, since the message waits for one, and end
// with 1. The other scripts send no key, so the probe never reaches its End(0) and the run ends
// with 3.
const char* kFontsMissing =
    "One or more font files were not found.\n"
    "Make sure the font files are in C:\\NELVO\\DATA\\FONTS.\n"
    "\n"
    "Press any key to exit.\n";

TEST(InitShell, StopsWhenAFontIsMissingEmptyOrShort) {
    struct Case {
        const char* what;
        const char* file;
        std::string content;  // "" removes the file
    };
    const Case cases[] = {
        {"missing", "NORMAL.FNT", ""},
        {"empty", "SYSTEM.FNT", "\x01"},
        {"short", "HEADING.FNT", "R0\r\n5\r\nBR4\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install install;
        install.CopyData();
        install.StartCycle();
        std::string font = install.Dir() + "/DATA/FONTS/" + c.file;
        // Empty content already means a removed file, so the single byte 01 stands for a file that
        // exists but holds nothing.
        if (c.content.empty())
            std::remove(font.c_str());
        else if (c.content == "\x01")
            test::WriteFile(font, "");
        else
            test::WriteFile(font, c.content);
        test::RunResult r = install.Shell({}, "key x\n", {}, NELVO_INIT_PROBE_EXE);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, kFontsMissing);
    }
}

TEST(InitShell, PaintsTheThemesDesktopColourWhenNoDesktopWasSaved) {
    struct Case {
        std::string config;
        unsigned colour;
    };
    // MINE.THM is present in all three cases, so colour 5 may appear just when the configuration
    // names it. With no configuration, or with a theme that has no file, the desktop falls back to
    // colour 3.
    const Case cases[] = {
        {"", test::VgaRgb(3)},
        {"$ThemeFile,\"Mine\"\r\n", test::VgaRgb(5)},
        {"$ThemeFile,\"NoSuchTheme\"\r\n", test::VgaRgb(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        Install install;
        install.CopyData();
        install.StartCycle();
        test::WriteFile(install.Dir() + "/DATA/THEMES/MINE.THM", "$ClrDesktop,\"5\"\r\n");
        if (!c.config.empty()) test::WriteFile(install.Dir() + "/DATA/CONFIG/NELVO.CFG", c.config);
        test::RunResult r =
            install.Shell({}, "move 639 479\nshot s.png\n", {}, NELVO_INIT_PROBE_EXE);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        test::Image shot;
        ASSERT_TRUE(test::ReadPng(install.drive / "s.png", shot));
        ASSERT_EQ(shot.width, 640);
        for (int y = 0; y < 480; y += 7) {
            for (int x = 0; x < 639; x += 7) ASSERT_EQ(shot.Pixel(x, y), c.colour) << x << "," << y;
        }
    }
}

TEST(InitShell, ShowsTheSavedDesktopAgainWithThePointer) {
    Install install;
    install.CopyData();
    install.StartCycle();
    // A saved desktop: colour 12 in the top half (blue clear, green clear,
    // red and intensity set), colour 0 below.
    for (const char* plane : {"BLU", "GRN", "RED", "INT"}) {
        bool set = std::string(plane) == "RED" || std::string(plane) == "INT";
        std::string body(38400, '\0');
        // 240 rows of 80 bytes, 8 pixels to a byte, are the top half; the full 38400 bytes are 480
        // rows.
        for (int i = 0; i < 240 * 80; ++i) body[i] = set ? '\xFF' : '\0';
        // The length 7 is needed because the header contains zero bytes; taken as a plain C string
        // it would end after its first byte.
        test::WriteFile(install.Temp(std::string("DESKTOP.") + plane),
                        std::string("\xFD\x00\xA0\x00\x00\x00\x96", 7) + body);
    }
    test::RunResult r = install.Shell({}, "move 300 100\nshot s.png\n", {}, NELVO_INIT_PROBE_EXE);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    test::Image shot;
    ASSERT_TRUE(test::ReadPng(install.drive / "s.png", shot));
    EXPECT_EQ(shot.Pixel(10, 10), test::VgaRgb(12));
    EXPECT_EQ(shot.Pixel(10, 400), test::VgaRgb(0));
    EXPECT_EQ(shot.Pixel(300, 100), test::VgaRgb(0)) << "the pointer's black edge";
    EXPECT_EQ(shot.Pixel(301, 102), test::VgaRgb(15)) << "the pointer's white face";
}

}  // namespace
