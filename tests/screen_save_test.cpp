// Saving the screen to its four plane files and putting it back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

class ScreenSave : public testing::Test {
   protected:
    void SetUp() override {
        test::MakeDirs(drive_ / "NELVO/DATA/TEMP");
        setenv("NELVO_DRIVE_C", drive_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        test::StartPlatform();
        pc::GraphicsMode();
    }
    std::string Temp(const std::string& name) const { return drive_ / ("NELVO/DATA/TEMP/" + name); }

    // Every colour in stripes, and some single pixels at the edges.
    static void Paint() {
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) pc::PSet(x, y, (x / 7 + y / 5) % 16);
        }
        pc::PSet(0, 0, 15);
        pc::PSet(639, 479, 9);
    }
    static std::vector<int> Pixels() {
        std::vector<int> all;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) all.push_back(pc::Point(x, y));
        }
        return all;
    }

    test::TempDir drive_;
};

TEST_F(ScreenSave, RoundTripsEveryPixelOfAllSixteenColours) {
    Paint();
    std::vector<int> before = Pixels();
    SaveScreen("DESKTOP");
    pc::FillBox(0, 0, 639, 479, 4);
    RestoreScreen("DESKTOP");
    EXPECT_EQ(Pixels(), before);
    // The files stay, so a second restore gives the same screen.
    pc::GraphicsMode();
    RestoreScreen("DESKTOP");
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ScreenSave, WritesFourPlaneFilesInTheBlockImageFormat) {
    Paint();
    SaveScreen("MSGBOX");
    const char* planes[] = {"MSGBOX.BLU", "MSGBOX.GRN", "MSGBOX.RED", "MSGBOX.INT"};
    for (int p = 0; p < 4; ++p) {
        std::string file = test::ReadFile(Temp(planes[p]));
        ASSERT_EQ(file.size(), 38407u) << planes[p];
        EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xA0\x00\x00\x00\x96", 7));
        // Pixel (0, 0) is colour 15 and pixel (639, 479) colour 9 (1001 in bits).
        EXPECT_TRUE(static_cast<uint8_t>(file[7]) & 0x80);
        EXPECT_EQ((static_cast<uint8_t>(file.back()) & 1) != 0, p == 0 || p == 3) << planes[p];
    }
    // The graphics controller is left reading plane 0.
    pc::OutPort(0x3CE, 4);
    EXPECT_EQ(pc::InPort(0x3CF), 0);
}

TEST_F(ScreenSave, SurvivesMissingShortAndDamagedPlaneFiles) {
    Paint();
    SaveScreen("DESKTOP");
    std::vector<int> before = Pixels();
    test::WriteFile(Temp("DESKTOP.BLU"), std::string("\xFD\x00\xA0\x00\x00", 5));  // short header
    test::WriteFile(Temp("DESKTOP.GRN"), std::string(38407, 'x'));                 // no marker
    std::string red = test::ReadFile(Temp("DESKTOP.RED"));
    test::WriteFile(Temp("DESKTOP.RED"), red.substr(0, 1000));  // cut short
    std::remove(Temp("DESKTOP.INT").c_str());
    pc::FillBox(0, 0, 639, 479, 0);
    RestoreScreen("DESKTOP");
    // What could be read is back; nothing else was touched, and all planes
    // are writable again.
    EXPECT_EQ(pc::Point(0, 0), 4) << "the red plane's first bytes";
    EXPECT_EQ(pc::Point(639, 479), 0);
    pc::PSet(1, 1, 15);
    EXPECT_EQ(pc::Point(1, 1), 15);
}

}  // namespace
