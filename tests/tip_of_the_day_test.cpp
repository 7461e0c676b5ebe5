// The tip of the day: picking a tip from DAILYTIP.DAT (in the test's own
// process), and when the desktop shows one, through the real executable with
// a log of the texts it draws.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform.h"
#include "support.h"

namespace {

// ---------------------------------------------------------------------------
// Picking a tip

class ReadDailyTipTest : public ::testing::Test {
   protected:
    void SetUp() override {
        test::MakeDirs(dir_ / "NELVO/DATA");
        setenv("NELVO_DRIVE_C", dir_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        test::StartPlatform();
    }
    void TearDown() override {
        unsetenv("NELVO_DRIVE_C");
        unsetenv("NELVO110");
    }

    // The tip picked at each of count starts, one second apart: the time of
    // day seeds the choice.
    std::map<std::string, int> Picks(int count) {
        std::map<std::string, int> picks;
        for (int i = 0; i < count; ++i) {
            char clock[32];
            std::snprintf(clock, sizeof clock, "2026-06-01 10:%02d:%02d", i / 60, i % 60);
            setenv("NELVO_CLOCK", clock, 1);
            test::StartPlatform();
            ++picks[ReadDailyTip()];
        }
        return picks;
    }
    void PutTips(const std::string& content) {
        test::WriteFile(dir_ / "NELVO/DATA/DAILYTIP.DAT", content);
    }

    test::TempDir dir_;
};

TEST_F(ReadDailyTipTest, EachLineOfTheFileComesUpAboutEquallyOften) {
    PutTips("First tip\r\nSecond tip\r\nThird tip\r\n");
    std::map<std::string, int> picks = Picks(300);
    ASSERT_EQ(picks.size(), 3u) << "only the file's lines, never the entry before them";
    for (const char* tip : {"First tip", "Second tip", "Third tip"}) {
        EXPECT_GT(picks[tip], 70) << tip;
        EXPECT_LT(picks[tip], 130) << tip;
    }
}

struct PickCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    std::string tip;                  // what every start picks
};
[[maybe_unused]] void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

const PickCase kPickCases[] = {
    {"OneLine", "The only tip\r\n", "The only tip"},
    {"OneLineWithoutLineEnd", "The only tip", "The only tip"},
    {"BarsBreakTheLine", "Upper part|lower part|\r\n", "Upper part\rlower part\r"},
    {"EmptyFile", "", ""},
    {"OneEmptyLine", "\r\n", ""},
    {"MissingFile", std::nullopt, ""},
};

class PickTest : public ReadDailyTipTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, EveryStartPicksTheSame) {
    if (GetParam().file) PutTips(*GetParam().file);
    std::map<std::string, int> picks = Picks(40);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks.begin()->first, GetParam().tip);
}

INSTANTIATE_TEST_SUITE_P(DailyTip, PickTest, ::testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Showing it at the start of the desktop

constexpr const char* kErrorLine1 = "Could not read daily tips from C:\\NELVO\\DATA\\DAILYTIP.DAT.";
constexpr const char* kErrorLine2 = "Make sure this file exists, and isn't corrupted.";

// An install with one desktop link (so that no reset is reported) and the
// settings and tips a test gives.
struct Desktop {
    test::Install install;

    Desktop() {
        install.CopyData();
        install.StartCycle();
        LinkType link;
        link.Caption.Store("Notes");
        link.Command.Store("NOTES.TXT");
        link.IconName.Store("DOCUMENT");
        link.X = 300;
        link.Y = 300;
        std::string bytes("\x01\x00", 2);
        bytes.append(reinterpret_cast<const char*>(&link), sizeof link);
        test::WriteFile(Config("DESKLINK.DAT"), bytes);
        std::filesystem::remove(install.Dir() + "/DATA/DAILYTIP.DAT");
    }
    std::string Config(const std::string& name) const {
        return install.Dir() + "/DATA/CONFIG/" + name;
    }
    void Settings(const std::string& lines) const { test::WriteFile(Config("NELVO.CFG"), lines); }
    void Tips(const std::string& content) const {
        test::WriteFile(install.Dir() + "/DATA/DAILYTIP.DAT", content);
    }

    // One start of the desktop on the given day; a box is answered with
    // Enter. The texts drawn come back in order.
    std::vector<std::string> Start(const std::string& clock) const {
        const std::string log = install.drive / "text.log";
        std::filesystem::remove(log);
        test::RunResult r = install.Shell({}, "wait 1\nkey Enter\nwait 1\n",
                                          {{"NELVO_CLOCK", clock}, {"NELVO_TEXTLOG", log}});
        EXPECT_EQ(r.exitCode, 3) << r.err;  // the script ran out at the desktop
        std::vector<std::string> texts;
        std::istringstream in(test::ReadFile(log));
        std::string x, y, colour, font, text;
        while (in >> x >> y >> colour >> font && std::getline(in, text))
            texts.push_back(text.substr(1));
        return texts;
    }
};

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

constexpr const char* kFirstOfJune = "2026-06-01 10:00:00";

TEST(TipOfTheDay, ShowsATipOnItsTwoLinesAndStampsTheDay) {
    Desktop desktop;
    desktop.Tips("Upper part|lower part\r\n");
    std::vector<std::string> texts = desktop.Start(kFirstOfJune);
    EXPECT_TRUE(Has(texts, "Tip of the Day"));
    EXPECT_TRUE(Has(texts, "Did you know?"));
    EXPECT_TRUE(Has(texts, "Upper part"));
    EXPECT_TRUE(Has(texts, "lower part"));
    EXPECT_EQ(test::ReadFile(desktop.Config("NELVO.CFG")), "$TipLastShown,\" 1 6\"\r\n");

    // Once a day: the same day, and the same date a year later, show nothing.
    for (const char* clock : {"2026-06-01 23:59:00", "2027-06-01 08:00:00"}) {
        SCOPED_TRACE(clock);
        EXPECT_FALSE(Has(desktop.Start(clock), "Did you know?"));
    }
    // The next day shows one again, with a stamp of two two-digit numbers.
    EXPECT_TRUE(Has(desktop.Start("2026-12-25 09:00:00"), "Did you know?"));
    EXPECT_EQ(test::ReadFile(desktop.Config("NELVO.CFG")), "$TipLastShown,\" 25 12\"\r\n");
}

TEST(TipOfTheDay, IsOnOnlyForTheValueOneExactly) {
    struct Case {
        const char* value;  // nullptr: not set
        bool on;
    };
    const Case cases[] = {{nullptr, true}, {"1", true},  {"1.0", true}, {" 1", true},  {"0", false},
                          {"1.4", false},  {"2", false}, {"", false},   {"0.6", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? "\"" + std::string(c.value) + "\"" : "not set");
        Desktop desktop;
        desktop.Tips("A tip\r\n");
        const std::string settings =
            c.value ? "$TipOfTheDay,\"" + std::string(c.value) + "\"\r\n" : std::string();
        if (c.value) desktop.Settings(settings);
        std::vector<std::string> texts = desktop.Start(kFirstOfJune);
        EXPECT_EQ(Has(texts, "Did you know?"), c.on);
        EXPECT_EQ(Has(texts, "A tip"), c.on);
        const std::string after = test::ReadFile(desktop.Config("NELVO.CFG"));
        if (c.on) {
            EXPECT_EQ(after, settings + "$TipLastShown,\" 1 6\"\r\n");
        } else {
            EXPECT_EQ(after, settings) << "the stamp is left alone";
        }
    }
}

TEST(TipOfTheDay, ShownAlreadyTodayReadsNoFile) {
    Desktop desktop;  // no DAILYTIP.DAT: reading it would bring the error box
    const std::string settings = "$TipLastShown,\" 1 6\"\r\n";
    desktop.Settings(settings);
    std::vector<std::string> texts = desktop.Start(kFirstOfJune);
    EXPECT_FALSE(Has(texts, "Could not read daily tips"));
    EXPECT_FALSE(Has(texts, "Did you know?"));
    EXPECT_EQ(test::ReadFile(desktop.Config("NELVO.CFG")), settings);

    // Another day's stamp is no reason to wait.
    desktop.Settings("$TipLastShown,\" 31 5\"\r\n");
    EXPECT_TRUE(Has(desktop.Start(kFirstOfJune), "Could not read daily tips"));
}

TEST(TipOfTheDay, FileWithoutATipIsToldOnceADay) {
    for (const char* file : {"(missing)", "", "\r\n"}) {
        SCOPED_TRACE(file);
        Desktop desktop;
        if (std::string(file) != "(missing)") desktop.Tips(file);
        std::vector<std::string> texts = desktop.Start(kFirstOfJune);
        EXPECT_TRUE(Has(texts, "Error"));
        EXPECT_TRUE(Has(texts, "Could not read daily tips"));
        EXPECT_TRUE(Has(texts, kErrorLine1));
        EXPECT_TRUE(Has(texts, kErrorLine2));
        EXPECT_FALSE(Has(texts, "Did you know?"));
        EXPECT_EQ(test::ReadFile(desktop.Config("NELVO.CFG")), "$TipLastShown,\" 1 6\"\r\n")
            << "stamped after the failure too";
        EXPECT_FALSE(Has(desktop.Start(kFirstOfJune), "Could not read daily tips"));
    }
}

}  // namespace
