// A whole boot cycle of the real shell, started by the real start-up program.
#include <gtest/gtest.h>

#include "support.h"

namespace {

TEST(Cycle, BootsTheInstalledShellAndEndsWhenTheUserLeaves) {
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "text boot.txt\nwait 1\nkey Enter\n");
    test::RunResult r = test::Run({NELVO_STARTUP_EXE, "run", "--root", dir / "c", "--home", dir.path()},
                                  {{"NELVO_SCRIPT", dir / "input.scr"}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(test::Exists(dir / "c/NELVO/NELVO110.EXE"));
    std::string screen = test::ReadFile(dir / "boot.txt");
    EXPECT_NE(screen.find("The Nelvo Graphical Shell"), std::string::npos) << screen;
    EXPECT_TRUE(test::Exists(dir / "c/NELVO/DATA/TEMP"));
    EXPECT_FALSE(test::Exists(dir / "c/NELVO/DATA/TEMP/RUNSTAT.TMP")) << "the cycle is over";
}

}  // namespace
