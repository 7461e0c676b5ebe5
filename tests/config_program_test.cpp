// The configuration window and the theme selector, run in the test's own
// process on a fresh install: the input comes from a script, and the test
// looks at the settings file, the module state, the texts drawn and the
// screen's pixels afterwards.
//
// The machine starts once a process and a script is read once, so every test
// runs in a process of its own (main, at the end).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// The thirteen colour roles in the order of a theme file.
using Roles = std::array<int, 13>;

Roles CurrentRoles() {
    return {Theme.ClrDesktop,      Theme.ClrDesktopText, Theme.ClrWindow,     Theme.ClrButton,
            Theme.ClrTextbox,      Theme.ClrTextboxText, Theme.ClrWindowText, Theme.ClrTitlebar,
            Theme.ClrTitlebarText, Theme.Clr3DLight,     Theme.Clr3DShadow,   Theme.ClrSelect,
            Theme.ClrSelectText};
}

// What a theme file without colour keys gives (the title bar is blue).
constexpr Roles kDefaults = {3, 0, 7, 7, 15, 0, 0, 1, 15, 7, 8, 1, 15};
// Their positions in Roles.
enum Role {
    kDesktopRole,
    kDesktopTextRole,
    kWindowRole,
    kButtonRole,
    kTextboxRole,
    kTextboxTextRole,
    kWindowTextRole,
    kTitlebarRole,
    kTitlebarTextRole,
    kLightRole,
    kShadowRole,
    kSelectRole,
    kSelectTextRole
};

// The themes of the tests' install (none of the shipped ones), in the order
// the directory search gives them. DEFAULT is the one in force without a
// setting, and no theme's colours are those of a theme file without colour
// keys. Names and authors differ in length, so that a value left behind in
// the selector would show.
struct FixtureTheme {
    const char* file;  // NAME for DATA\THEMES\NAME.THM
    const char* name;
    const char* author;
    Roles roles;
};
const FixtureTheme kThemes[] = {
    {"AMBER", "Amber", "Ann", {6, 15, 14, 14, 15, 4, 4, 6, 15, 15, 8, 4, 15}},
    {"CHALK", "Chalk on Slate", "Bea", {8, 15, 0, 0, 8, 15, 15, 7, 0, 7, 8, 15, 0}},
    {"DEFAULT", "Test Default", "Cy", {2, 15, 7, 7, 15, 1, 0, 5, 14, 15, 8, 5, 14}},
    {"DUNE", "Dune", "Dee", {12, 0, 14, 6, 15, 0, 0, 4, 15, 15, 6, 4, 15}},
    {"FERN", "Fern", "Eve", {10, 0, 10, 2, 15, 2, 0, 2, 15, 15, 8, 2, 15}},
    {"LAGOON", "Lagoon Blue", "Flo", {1, 15, 11, 11, 15, 1, 0, 9, 15, 15, 3, 1, 15}},
    {"ZINC", "Zinc", "Gus", {9, 7, 7, 8, 15, 8, 8, 8, 15, 15, 0, 8, 15}},
};
const std::vector<std::string> kThemeList = {"AMBER", "CHALK",  "DEFAULT", "DUNE",
                                             "FERN",  "LAGOON", "ZINC"};

const FixtureTheme& Fixture(const std::string& file) {
    for (const FixtureTheme& t : kThemes) {
        if (file == t.file) return t;
    }
    ADD_FAILURE() << "no fixture theme " << file;
    return kThemes[0];
}

// A theme file with every key, in the order of the shipped ones.
std::string ThemeFileText(const FixtureTheme& t) {
    const char* keys[] = {"ClrDesktop",      "ClrDesktopText", "ClrWindow",     "ClrButton",
                          "ClrTextbox",      "ClrTextboxText", "ClrWindowText", "ClrTitlebar",
                          "ClrTitlebarText", "Clr3DLight",     "Clr3DShadow",   "ClrSelect",
                          "ClrSelectText"};
    std::string text =
        "$ThemeName,\"" + std::string(t.name) + "\"\r\n$ThemeAuthor,\"" + t.author + "\"\r\n";
    for (size_t i = 0; i < t.roles.size(); ++i) {
        text += "$" + std::string(keys[i]) + ",\"" + std::to_string(t.roles[i]) + "\"\r\n";
    }
    return text;
}

using LogLine = test::LoggedText;

// Points strictly inside the buttons.
constexpr const char* kSelect = "click 281 391";
constexpr const char* kCancel = "click 358 391";
constexpr const char* kNext = "click 447 391";
constexpr const char* kPrevious = "click 192 391";
constexpr const char* kThemeChoice = "click 152 177";
constexpr const char* kClose = "click 466 339";

// A fresh install with the shipped fonts and icons and the themes of
// kThemes. Start() brings the machine up with a script, the theme in force
// and a desktop picture saved as "DESKTOP", as the desktop leaves it for an
// accessory.
class Config : public testing::Test {
   protected:
    void SetUp() override {
        static bool started = false;
        ASSERT_FALSE(started) << "the machine starts once a process: run the tests through "
                                 "this program's main, which gives each a process of its own";
        started = true;
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        for (const FixtureTheme& t : kThemes) {
            WriteTheme(t.file + std::string(".THM"), ThemeFileText(t));
        }
    }
    void TearDown() override {
        if (started_) {
            EXPECT_TRUE(test::PointerShown()) << "hides and shows do not pair up";
        }
    }

    std::string Data(const std::string& name) const { return drive_ / ("NELVO/DATA/" + name); }
    std::string SettingsFile() const { return Data("CONFIG/NELVO.CFG"); }
    void WriteSettings(const std::string& content) const {
        test::WriteFile(SettingsFile(), content);
    }
    void WriteTheme(const std::string& file, const std::string& content) const {
        test::WriteFile(Data("THEMES/" + file), content);
    }
    void RemoveThemes() const {
        fs::remove_all(Data("THEMES"));
        fs::create_directories(Data("THEMES"));
    }

    void Start(const std::string& steps) {
        test::WriteFile(drive_ / "input.scr", "wait 1\n" + steps + "\n");
        setenv("NELVO_DRIVE_C", drive_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("NELVO_VIDEO", "headless", 1);
        setenv("NELVO_SCRIPT", (drive_ / "input.scr").c_str(), 1);
        setenv("NELVO_TEXTLOG", (drive_ / "text.log").c_str(), 1);
        unsetenv("NELVO_SCRIPT_POS");
        unsetenv("NELVO_MOUSE");
        char name[] = "config_program_test";
        char* argv[] = {name, nullptr};
        pc::Start(1, argv);
        started_ = true;
        ASSERT_EQ(LoadFonts(), kTrue);
        LoadTheme();
        pc::GraphicsMode();
        // A desktop to come back to: its colour and a bar of all sixteen.
        pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
        for (int c = 0; c < 16; ++c) pc::FillBox(c * 40, 440, c * 40 + 39, 479, c);
        MouseShow();
        SaveScreen("DESKTOP");
        pc::GetBlock(0, 0, 639, 479, desktop_);
        startRoles_ = CurrentRoles();
    }

    std::vector<LogLine> Log() const { return test::ReadTextLog(drive_ / "text.log"); }
    // The texts drawn at (x, y), in order.
    std::vector<std::string> TextsAt(int x, int y) const {
        std::vector<std::string> texts;
        for (const LogLine& l : Log()) {
            if (l.x == x && l.y == y) texts.push_back(l.text);
        }
        return texts;
    }
    bool Drawn(const std::string& text) const {
        for (const LogLine& l : Log()) {
            if (l.text == text) return true;
        }
        return false;
    }
    // The theme names the selector showed, one a preview.
    std::vector<std::string> NamesShown() const { return TextsAt(273, 98); }

    testing::AssertionResult ScreenIsDesktop() const {
        pc::Block now;
        pc::GetBlock(0, 0, 639, 479, now);
        if (now.pixels == desktop_.pixels) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the screen is not the saved desktop";
    }

    test::TempDir drive_;
    ConfigState config_;
    pc::Block desktop_;
    Roles startRoles_{};
    bool started_ = false;
};

// Every pixel of the area (both corners included) is one of the colours.
testing::AssertionResult AreaHolds(int x1, int y1, int x2, int y2, std::vector<int> colours) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const int c = pc::Point(x, y);
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) {
                return testing::AssertionFailure() << "(" << x << "," << y << ") is " << c;
            }
        }
    }
    return testing::AssertionSuccess();
}

// Pixels of the preview, each standing for one colour role.
void ExpectPreviewIn(const Roles& r) {
    struct Probe {
        int x, y;
        Role role;
    };
    const Probe probes[] = {
        {175, 135, kDesktopRole}, {465, 365, kDesktopRole}, {196, 156, kTitlebarRole},
        {194, 290, kWindowRole},  {190, 150, kLightRole},   {450, 200, kShadowRole},
        {430, 238, kTextboxRole}, {208, 265, kButtonRole},  {327, 265, kButtonRole},
        {324, 262, kShadowRole},  {205, 262, kLightRole},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(pc::Point(p.x, p.y), r[p.role]) << "at (" << p.x << "," << p.y << ")";
    }
}

// ---------------------------------------------------------------------------
// LoadThemeFile

struct ThemeFileCase {
    const char* name;
    const char* content;
    Roles roles;
    const char* themeName;
    const char* author;
};
void PrintTo(const ThemeFileCase& c, std::ostream* os) {
    *os << c.name;
}

const ThemeFileCase kThemeFiles[] = {
    {"Complete",
     "$ThemeName,\"Harbour\"\r\n$ThemeAuthor,\"A. Painter\"\r\n$ClrDesktop,\"9\"\r\n"
     "$ClrDesktopText,\"14\"\r\n$ClrWindow,\"10\"\r\n$ClrButton,\"12\"\r\n$ClrTextbox,\"11\"\r\n"
     "$ClrTextboxText,\"4\"\r\n$ClrWindowText,\"5\"\r\n$ClrTitlebar,\"6\"\r\n"
     "$ClrTitlebarText,\"13\"\r\n$Clr3DLight,\"2\"\r\n$Clr3DShadow,\"1\"\r\n$ClrSelect,\"3\"\r\n"
     "$ClrSelectText,\"0\"\r\n",
     {9, 14, 10, 12, 11, 4, 5, 6, 13, 2, 1, 3, 0},
     "Harbour",
     "A. Painter"},
    {"Empty", "", kDefaults, "Untitled theme", "Unknown author"},
    {"JunkAndMissingKeys",
     "$ThemeName,\"Odd\"\r\n$ClrDesktop,\"abc\"\r\n$ClrWindow,\"12.5\"\r\n$ClrButton,\"13.5\"\r\n"
     "$Clr3DShadow,\" 2 apples\"\r\n$clrtitlebar,\"\"\r\n",
     {0, 0, 12, 14, 15, 0, 0, 0, 15, 7, 2, 1, 15},
     "Odd",
     "Unknown author"},
};

class LoadThemeFileCase : public Config, public testing::WithParamInterface<ThemeFileCase> {};

TEST_P(LoadThemeFileCase, ReadsNameAuthorAndColours) {
    const ThemeFileCase& c = GetParam();
    WriteTheme("SAMPLE.THM", c.content);
    Start("");
    LoadThemeFile(config_, "Sample");
    EXPECT_EQ(CurrentRoles(), c.roles);
    EXPECT_EQ(config_.LoadedThemeName, c.themeName);
    EXPECT_EQ(config_.LoadedThemeAuthor, c.author);
}

INSTANTIATE_TEST_SUITE_P(Config, LoadThemeFileCase, testing::ValuesIn(kThemeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Config, LoadThemeFileTakesTheNameWithOrWithoutExtension) {
    Start("");
    const FixtureTheme& lagoon = Fixture("LAGOON");
    for (const char* name : {"lagoon", "LAGOON", "Lagoon.thm", "LAGOON.THM", "lagoon.Thm"}) {
        SCOPED_TRACE(name);
        LoadThemeFile(config_, "Nowhere");
        ASSERT_EQ(CurrentRoles(), kDefaults);
        LoadThemeFile(config_, name);
        EXPECT_EQ(CurrentRoles(), lagoon.roles);
        EXPECT_EQ(config_.LoadedThemeName, lagoon.name);
        EXPECT_EQ(config_.LoadedThemeAuthor, lagoon.author);
    }
    // A missing file gives every default.
    LoadThemeFile(config_, "Nowhere.thm");
    EXPECT_EQ(CurrentRoles(), kDefaults);
    EXPECT_EQ(config_.LoadedThemeName, "Untitled theme");
    EXPECT_EQ(config_.LoadedThemeAuthor, "Unknown author");
}

// ---------------------------------------------------------------------------
// The theme selector: opening, stepping and selecting

struct SelectCase {
    const char* name;
    const char* settings;  // NELVO.CFG before, or nullptr for none
    std::string steps;
    std::vector<std::string> shown;  // the theme names previewed, in order
    const char* after;               // NELVO.CFG after
    bool activeMissing = false;      // the setting names no theme file
};
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.name;
}

const SelectCase kSelectCases[] = {
    {"KeysWrapAtBothEnds",
     "$ThemeFile,\"amber\"\r\n$Animations,\"1\"\r\n",
     "key Left\nkey Right\nkey Right\nkey Enter",
     {"Amber", "Zinc", "Amber", "Chalk on Slate"},
     "$ThemeFile,\"CHALK\"\r\n$Animations,\"1\"\r\n"},
    {"ButtonsWrapAtBothEnds",
     "$ThemeFile,\"ZINC\"\r\n",
     std::string(kNext) + "\n" + kPrevious + "\n" + kPrevious + "\n" + kSelect,
     {"Zinc", "Amber", "Zinc", "Lagoon Blue"},
     "$ThemeFile,\"LAGOON\"\r\n"},
    {"NoMatchShowsTheFirst",
     "$ThemeFile,\"Nowhere\"\r\n",
     "key Right\nkey s",
     {"Amber", "Chalk on Slate"},
     "$ThemeFile,\"CHALK\"\r\n",
     true},
    // Without the setting the theme called DEFAULT opens; choosing the theme
    // in force still writes it, in the case the directory gives.
    {"NoSettingShowsDefault", nullptr, "key Enter", {"Test Default"}, "$ThemeFile,\"DEFAULT\"\r\n"},
    {"MatchIgnoresCase",
     "$ThemeFile,\"lAgOoN\"\r\n",
     "key S",
     {"Lagoon Blue"},
     "$ThemeFile,\"LAGOON\"\r\n"},
};

class SelectorSelects : public Config, public testing::WithParamInterface<SelectCase> {};

TEST_P(SelectorSelects, PreviewsStepsAndWritesTheChoice) {
    const SelectCase& c = GetParam();
    if (c.settings) WriteSettings(c.settings);
    Start(c.steps);
    ThemeSelector(config_);
    EXPECT_EQ(NamesShown(), c.shown);
    EXPECT_EQ(test::ReadFile(SettingsFile()), c.after);
    EXPECT_TRUE(config_.DesktopChanged);
    const std::string written = ReadSetting("DATA\\CONFIG\\NELVO.CFG", "ThemeFile", "");
    EXPECT_EQ(Theme.ActiveTheme, written);
    EXPECT_EQ(config_.ThemeList, kThemeList);
    EXPECT_EQ(config_.ThemeList[static_cast<size_t>(config_.ThemeIndex)], written);
    // The colours in force stay those of the old theme until the
    // configuration window closes. A theme in force without a file comes
    // back from every preview as the theme file reader's defaults, with
    // their blue title bar.
    EXPECT_EQ(CurrentRoles(), c.activeMissing ? kDefaults : startRoles_);
}

INSTANTIATE_TEST_SUITE_P(Config, SelectorSelects, testing::ValuesIn(kSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
    const char* name;
    const char* settings;
    std::string steps;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

const CancelCase kCancelCases[] = {
    {"Escape", "$ThemeFile,\"Lagoon\"\r\n$ConfirmExit,\"0\"\r\n", "key Right\nkey Esc"},
    {"LetterC", "$ThemeFile,\"Lagoon\"\r\n", "key Left\nkey c"},
    {"CapitalC", nullptr, "key Right\nkey C"},
    {"CancelButton", "$ThemeFile,\"Lagoon\"\r\n", std::string("key Right\n") + kCancel},
};

class SelectorCancels : public Config, public testing::WithParamInterface<CancelCase> {};

TEST_P(SelectorCancels, WritesNothingAndKeepsTheTheme) {
    const CancelCase& c = GetParam();
    if (c.settings) WriteSettings(c.settings);
    Start(c.steps);
    const std::string before = Theme.ActiveTheme;
    ThemeSelector(config_);
    EXPECT_EQ(NamesShown().size(), 2u);
    if (c.settings) {
        EXPECT_EQ(test::ReadFile(SettingsFile()), c.settings);
    } else {
        EXPECT_FALSE(test::Exists(SettingsFile()));
    }
    EXPECT_FALSE(config_.DesktopChanged);
    EXPECT_EQ(Theme.ActiveTheme, before);
    EXPECT_EQ(CurrentRoles(), startRoles_);
}

INSTANTIATE_TEST_SUITE_P(Config, SelectorCancels, testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Config, SelectorWithOneThemeShowsItAgainBothWays) {
    RemoveThemes();
    WriteTheme("LONELY.THM", "$ThemeName,\"Lonely\"\r\n$ClrDesktop,\"5\"\r\n");
    Start(std::string("move 630 470\nshot one.png\nkey Right\nshot two.png\n") + kPrevious +
          "\nmove 630 470\nshot three.png\nkey Esc");
    ThemeSelector(config_);
    EXPECT_EQ(NamesShown(), (std::vector<std::string>{"Lonely", "Lonely", "Lonely"}));
    EXPECT_EQ(config_.ThemeList, std::vector<std::string>{"LONELY"});
    EXPECT_EQ(config_.ThemeIndex, 0);
    test::Image one, two, three;
    ASSERT_TRUE(test::ReadPng(drive_ / "one.png", one));
    ASSERT_TRUE(test::ReadPng(drive_ / "two.png", two));
    ASSERT_TRUE(test::ReadPng(drive_ / "three.png", three));
    EXPECT_EQ(one.Pixel(175, 135), test::VgaRgb(5));
    EXPECT_TRUE(one.rgb == two.rgb);
    EXPECT_TRUE(one.rgb == three.rgb);
}

TEST_F(Config, SelectorWithoutThemesSaysSoAndReturns) {
    RemoveThemes();
    WriteSettings("$ThemeFile,\"Default\"\r\n");
    Start("key Enter");
    ThemeSelector(config_);
    const std::vector<LogLine> log = Log();
    auto at = [&](const std::string& text) {
        for (const LogLine& l : log) {
            if (l.text == text) return l;
        }
        return LogLine{-1, -1, -1, -1, "(not drawn) " + text};
    };
    EXPECT_EQ(at("No theme files found.").font, 1);
    EXPECT_EQ(at("Nelvo could not find any theme files. Make sure that the").font, 2);
    EXPECT_EQ(at("themes are in DATA\\THEMES, and try again.").font, 2);
    EXPECT_TRUE(Drawn("Error"));
    EXPECT_TRUE(config_.ThemeList.empty());
    EXPECT_TRUE(NamesShown().empty());
    EXPECT_FALSE(config_.DesktopChanged);
    EXPECT_EQ(test::ReadFile(SettingsFile()), "$ThemeFile,\"Default\"\r\n");
    // The selector window stays, without a preview, until its caller puts
    // its own picture back.
    EXPECT_TRUE(AreaHolds(172, 132, 468, 368, {Theme.ClrWindow}));
    EXPECT_EQ(pc::Point(164, 150), Theme.ClrWindow);
}

// ---------------------------------------------------------------------------
// The preview

class SelectorPreviews : public Config, public testing::WithParamInterface<ThemeFileCase> {};

TEST_P(SelectorPreviews, DrawsTheThemeWithItsNameAndAuthor) {
    const ThemeFileCase& c = GetParam();
    WriteTheme("SAMPLE.THM", c.content);
    Start("key Esc");
    // Set only now, so that the theme in force stays Default.
    WriteSettings("$ThemeFile,\"Sample\"\r\n");
    ThemeSelector(config_);
    EXPECT_NE(std::find(config_.ThemeList.begin(), config_.ThemeList.end(), "SAMPLE"),
              config_.ThemeList.end());
    ExpectPreviewIn(c.roles);
    EXPECT_EQ(NamesShown(), std::vector<std::string>{c.themeName});
    EXPECT_EQ(TextsAt(273, 113), std::vector<std::string>{c.author});
    EXPECT_TRUE(Drawn("This is a preview of the theme."));
    EXPECT_TRUE(Drawn("Preview link"));
    EXPECT_TRUE(Drawn("preview.exe"));
    for (const LogLine& l : Log()) {
        if (l.text == "Preview link" || l.text == "preview.exe") {
            EXPECT_EQ(l.colour, c.roles[kDesktopTextRole]);
        }
    }
    // The theme in force is back in the roles after the preview.
    EXPECT_EQ(CurrentRoles(), startRoles_);
}

INSTANTIATE_TEST_SUITE_P(Config, SelectorPreviews, testing::ValuesIn(kThemeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

struct StripCase {
    const char* name;
    const char* active;  // the theme in force, whose colours the selector has
    const char* step;
    const char* shown;  // the second theme
};
void PrintTo(const StripCase& c, std::ostream* os) {
    *os << c.name;
}

// The strip goes from a longer name to a shorter one, so that what the
// first left behind would show.
const StripCase kStripCases[] = {
    {"DefaultShowingDune", "DEFAULT", "key Right", "DUNE"},
    {"ChalkShowingAmber", "CHALK", "key Left", "AMBER"},
    {"LagoonShowingFern", "LAGOON", "key Left", "FERN"},
};

class SelectorValueStrip : public Config, public testing::WithParamInterface<StripCase> {};

TEST_P(SelectorValueStrip, IsClearedInTheSelectorsOwnColours) {
    const StripCase& c = GetParam();
    const FixtureTheme& active = Fixture(c.active);
    const FixtureTheme& shown = Fixture(c.shown);
    const int window = active.roles[kWindowRole], text = active.roles[kWindowTextRole];
    WriteSettings(std::string("$ThemeFile,\"") + c.active + "\"\r\n");
    Start(std::string(c.step) + "\nmove 630 470\nshot strip.png\nkey Esc");
    ThemeSelector(config_);
    ASSERT_EQ(NamesShown().size(), 2u);
    EXPECT_EQ(NamesShown()[0], active.name);
    EXPECT_EQ(NamesShown()[1], shown.name);
    for (const LogLine& l : Log()) {
        if (l.x == 273) {
            EXPECT_EQ(l.colour, text) << l.text;
        }
    }
    EXPECT_TRUE(AreaHolds(268, 95, 470, 125, {window, text}));
    // Right of the two values nothing but the background, where the first
    // theme's longer name was.
    const int right = 273 + std::max(TextWidth(shown.name, 2), TextWidth(shown.author, 2));
    ASSERT_GT(273 + TextWidth(active.name, 2), right + 2) << "the first name is the longer";
    EXPECT_TRUE(AreaHolds(right + 2, 95, 470, 125, {window}));
    EXPECT_TRUE(AreaHolds(268, 95, 272, 125, {window}));
}

INSTANTIATE_TEST_SUITE_P(Config, SelectorValueStrip, testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Config, SelectorKeepsEverythingWhenTheSettingCannotBeWritten) {
    const std::string settings = "$ThemeFile,\"Default\"\r\n$Animations,\"1\"\r\n";
    WriteSettings(settings);
    fs::create_directories(Data("CONFIG/NELVO.TMP"));  // where the new file would go
    Start("key Right\nkey Enter\nwait 1\nkey Enter\nkey Right\nkey Esc");
    ThemeSelector(config_);
    EXPECT_TRUE(Drawn("Could not save the theme"));
    EXPECT_TRUE(Drawn("Error"));
    // Still open after the message: the next theme was shown.
    EXPECT_EQ(NamesShown(), (std::vector<std::string>{"Test Default", "Dune", "Fern"}));
    EXPECT_EQ(test::ReadFile(SettingsFile()), settings);
    EXPECT_FALSE(config_.DesktopChanged);
    EXPECT_EQ(Theme.ActiveTheme, "Default");
    EXPECT_EQ(CurrentRoles(), Fixture("DEFAULT").roles);
}

// ---------------------------------------------------------------------------
// The configuration window

TEST_F(Config, WindowShowsTheThreeChoices) {
    Start("key Esc");
    EXPECT_EQ(ConfigProgram(config_), kFalse);
    struct Text {
        int x, y, font;
        const char* text;
    };
    const Text texts[] = {
        {189, 154, 1, "Theme selector"},
        {189, 169, 2, "Change the colors of the user interface. Nelvo comes"},
        {189, 183, 2, "with a collection of themes for you to choose from."},
        {189, 214, 1, "File associations"},
        {189, 229, 2, "Enable or disable file associations, and define which"},
        {189, 243, 2, "programs should open different file types."},
        {189, 274, 1, "Other settings"},
        {189, 289, 2, "Tweak various aspects of Nelvo, like how the desktop"},
        {189, 303, 2, "acts and if certain things require confirmation."},
    };
    const std::vector<LogLine> log = Log();
    for (const Text& t : texts) {
        bool found = false;
        for (const LogLine& l : log) {
            found = found || (l.x == t.x && l.y == t.y && l.font == t.font &&
                              l.colour == Theme.ClrWindowText && l.text == t.text);
        }
        EXPECT_TRUE(found) << t.text;
    }
    EXPECT_TRUE(Drawn("Configuration"));
    EXPECT_TRUE(Drawn("Close"));
}

TEST_F(Config, WindowDrawsHotKeyLinesAndTransparentChoices) {
    // Button faces unlike the window's, so that a painted face would show.
    WriteTheme("MIXED.THM", "$ClrButton,\"12\"\r\n$ClrWindowText,\"1\"\r\n");
    WriteSettings("$ThemeFile,\"Mixed\"\r\n");
    Start("move 630 470\nshot window.png\nkey Esc");
    ASSERT_EQ(Theme.ClrButton, 12);
    EXPECT_EQ(ConfigProgram(config_), kFalse);
    test::Image shot;
    ASSERT_TRUE(test::ReadPng(drive_ / "window.png", shot));
    const unsigned text = test::VgaRgb(1);
    for (int x = 188; x <= 195; ++x) {
        EXPECT_EQ(shot.Pixel(x, 165), text) << x;
        EXPECT_EQ(shot.Pixel(x, 285), text) << x;
    }
    for (int x = 188; x <= 193; ++x) EXPECT_EQ(shot.Pixel(x, 225), text) << x;
    EXPECT_EQ(shot.Pixel(194, 225), test::VgaRgb(7));
    EXPECT_EQ(shot.Pixel(424, 332), test::VgaRgb(12));  // Close has a face
    for (int y : {154, 214, 274}) {
        // A raised border round an unpainted face.
        EXPECT_EQ(shot.Pixel(129, y + 20), test::VgaRgb(15)) << y;
        EXPECT_EQ(shot.Pixel(175, y + 20), test::VgaRgb(0)) << y;
        EXPECT_EQ(shot.Pixel(133, y + 4), test::VgaRgb(7)) << y;
        // An icon, not the red placeholder of a missing image.
        int red = 0, window = 0;
        for (int dy = 0; dy < 32; ++dy) {
            for (int dx = 0; dx < 32; ++dx) {
                const unsigned p = shot.Pixel(136 + dx, y + 7 + dy);
                red += p == test::VgaRgb(4);
                window += p == test::VgaRgb(7);
            }
        }
        EXPECT_LT(red, 500) << y;
        EXPECT_LT(window, 1000) << y;
    }
}

struct CloseCase {
    const char* name;
    std::string steps;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

const CloseCase kCloseCases[] = {
    {"Escape", "key Esc"},
    {"LetterC", "key c"},
    {"CapitalC", "key C"},
    {"CloseButton", kClose},
    // A press on a choice released outside it opens nothing.
    {"PressReleasedOutside", "move 152 177\npress\nmove 300 420\nrelease\nkey c"},
    {"ThemeSelectorCancelled", "key T\nwait 1\nkey Esc\nkey c"},
    {"ThemeChoiceCancelled", std::string(kThemeChoice) + "\nwait 1\n" + kCancel + "\n" + kClose},
};

class WindowCloses : public Config, public testing::WithParamInterface<CloseCase> {};

TEST_P(WindowCloses, RestoresTheDesktopPicture) {
    const CloseCase& c = GetParam();
    Start(c.steps);
    EXPECT_EQ(ConfigProgram(config_), kFalse);
    EXPECT_TRUE(ScreenIsDesktop());
    EXPECT_EQ(config_.ThemeList, std::vector<std::string>{""});
    EXPECT_FALSE(config_.DesktopChanged);
    EXPECT_EQ(CurrentRoles(), startRoles_);
    const bool opened = std::string(c.name).find("Cancelled") != std::string::npos;
    EXPECT_EQ(Drawn("Theme name:"), opened);
    EXPECT_EQ(NamesShown().size(), opened ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Config, WindowCloses, testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Config, WindowAfterASelectionClearsTheScreenInTheNewTheme) {
    // The window looks the same before and after the selection; the new
    // theme shows only once it closes.
    Start(
        "move 630 470\nshot before.png\nkey t\nwait 1\nkey Right\nkey s\n"
        "wait 1\nshot after.png\nkey c");
    const FixtureTheme& dune = Fixture("DUNE");
    ASSERT_NE(startRoles_[kDesktopRole], dune.roles[kDesktopRole]);
    EXPECT_EQ(ConfigProgram(config_), kTrue);
    EXPECT_TRUE(config_.DesktopChanged);
    EXPECT_EQ(Theme.ActiveTheme, "DUNE");
    EXPECT_EQ(ReadSetting("DATA\\CONFIG\\NELVO.CFG", "ThemeFile", ""), "DUNE");
    EXPECT_EQ(CurrentRoles(), dune.roles);
    EXPECT_EQ(config_.LoadedThemeName, dune.name);
    EXPECT_EQ(config_.ThemeList, std::vector<std::string>{""});
    EXPECT_TRUE(AreaHolds(0, 0, 639, 479, {dune.roles[kDesktopRole]}));

    test::Image before, after;
    ASSERT_TRUE(test::ReadPng(drive_ / "before.png", before));
    ASSERT_TRUE(test::ReadPng(drive_ / "after.png", after));
    EXPECT_TRUE(before.rgb == after.rgb);
}

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
