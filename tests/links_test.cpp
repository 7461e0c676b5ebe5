// The desktop links: DESKLINK.DAT as loaded, saved, reset and kept when
// damaged; the links drawn with their texts and the selection frame; and a
// link moved with the keys and the mouse. Everything runs in the test's own
// process on a fresh install; message boxes are answered with Enter keys
// put in the keyboard buffer beforehand, and a move is driven by a script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// SetUp fills the screen with this colour, so a pixel that no longer has it was touched by the
// code under test. The pixel checks further down take it as the sign of untouched screen.
constexpr int kBackground = 9;

// ---------------------------------------------------------------------------
// The default set, written out here byte by byte from its table

constexpr size_t kRecord = 189;

// One default link as text and numbers. A path that begins with a carriage return marks a built-in
// accessory, and a pause of -1 becomes the word FF FF in the record. No row has parameters, so
// DefaultRecord leaves that field as zero bytes.
struct DefaultRow {
    const char* caption;
    const char* command;
    const char* path;  // nullptr: never stored into
    const char* icon;
    int pause, x, y;
};

// The rows stand in ascending x and then y, the order SaveLinks sorts into. Tests may therefore
// compare link i with row i even after a save; a new row must keep to this order.
const DefaultRow kDefaults[] = {
    {"Tic Tac Toe", "(accessory)", "\rTICTAC", "TICTAC", 0, 15, 298},
    {"Text Viewer", "(accessory)", "\rTEXTVIEW", "DOCUMENT", 0, 15, 343},
    {"Calculator", "(accessory)", "\rCALC", "CALC", 0, 15, 388},
    {"Icon Editor", "ICONEDIT.EXE", "%NELVO110%\\", "PAINT", 0, 15, 433},
    {"DOS-prompt", "COMMAND.COM", nullptr, "DOSPROG", -1, 480, 45},
    {"What's new?", "DOCS\\CHANGES.TXT", "%NELVO110%\\", "NEWSPAPE", 0, 480, 342},
    {"User's guide", "DOCS\\HELP.TXT", "%NELVO110%\\", "HELP", 0, 480, 388},
    {"Configuration", "(accessory)", "\rCONFIG", "CONFIG", 0, 480, 433},
};

// Fills the whole field: a short text is padded with blanks and a long one is cut at the field
// size. "CALC" in the 8-byte icon field becomes CALC and four blanks.
void PutText(std::string& record, size_t offset, size_t size, const std::string& text) {
    for (size_t i = 0; i < size; ++i) record[offset + i] = i < text.size() ? text[i] : ' ';
}

// Low byte first, in two's complement: 480 is hex 01E0 and is stored as E0 01, while -1 is stored
// as FF FF.
void PutWord(std::string& record, size_t offset, int value) {
    record[offset] = static_cast<char>(value & 0xFF);
    record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A record as the file holds it; a null text leaves its field zero bytes.
std::string Record(const char* caption, const char* command, const char* path,
                   const char* parameters, const char* icon, int pause, int x, int y) {
    // Starting from zero bytes makes a null text differ from an empty one: null leaves zeros, ""
    // gives blanks. The raw comparisons see that difference. The fields take 25 + 50 + 50 + 50 + 8
    // = 183 bytes, and three words bring the record to 189.
    std::string r(kRecord, '\0');
    if (caption) PutText(r, 0, 25, caption);
    if (command) PutText(r, 25, 50, command);
    if (path) PutText(r, 75, 50, path);
    if (parameters) PutText(r, 125, 50, parameters);
    if (icon) PutText(r, 175, 8, icon);
    PutWord(r, 183, pause);
    PutWord(r, 185, x);
    PutWord(r, 187, y);
    return r;
}

std::string DefaultRecord(const DefaultRow& row) {
    return Record(row.caption, row.command, row.path, nullptr, row.icon, row.pause, row.x, row.y);
}

// The two-byte number of records at the head of the file. Negative values are allowed, as the
// tests of damaged files need them.
std::string Count(int n) {
    std::string c(2, '\0');
    PutWord(c, 0, n);
    return c;
}

std::string DefaultFile() {
    std::string file = Count(8);
    for (const DefaultRow& row : kDefaults) file += DefaultRecord(row);
    return file;
}

// The bytes are copied straight over the struct, so the field offsets in Record must match the
// memory layout of LinkType, and the string must hold at least 189 bytes.
LinkType FromBytes(const std::string& record) {
    LinkType link;
    std::memcpy(&link, record.data(), kRecord);
    return link;
}

// Comparing raw bytes is stricter than comparing what Read gives, since it also tells blank
// padding from zero bytes.
std::string Bytes(const LinkType& link) {
    return std::string(reinterpret_cast<const char*>(&link), kRecord);
}

std::string Bytes(const std::vector<LinkType>& links) {
    std::string all;
    for (const LinkType& link : links) all += Bytes(link);
    return all;
}

// An empty caption becomes 25 blanks here, not zero bytes. Drawing treats the two differently, so
// a test that needs zero bytes sets them itself afterwards.
LinkType MakeLink(const std::string& caption, int x, int y, const char* icon = "PROGRAM") {
    return FromBytes(Record(caption.c_str(), "EDIT.COM", "C:\\", nullptr, icon, 0, x, y));
}

std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const LinkType& link : Desktop().Links) captions.push_back(link.Caption.Read());
    return captions;
}

// ---------------------------------------------------------------------------
// The text log: one file a process, emptied by every test

struct Drawn {
    // One line of the text log: the place, the colour and the font as numbers, then the text up to
    // the end of the line.
    int x, y, colour, font;
    std::string text;
    bool operator==(const Drawn&) const = default;
};

// Lets GoogleTest print the entries of a failed comparison in readable form. The quotes make
// leading and trailing blanks visible.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.x << " " << d.y << " " << d.colour << " " << d.font << " '" << d.text << "'";
}

// The variable is set on the first call, which SetUp makes before it starts the platform. dir must
// be declared before path: the lambda uses it, and statics are set up in order and destroyed in
// reverse.
const std::string& TextLogFile() {
    static test::TempDir dir;
    static const std::string path = [] {
        std::string p = dir / "text.log";
        setenv("NELVO_TEXTLOG", p.c_str(), 1);
        return p;
    }();
    return path;
}

void ClearTextLog() {
    // The unnamed stream opens and closes within this statement, which leaves an empty file under
    // the same name.
    std::ofstream(TextLogFile(), std::ios::trunc);
}

std::vector<Drawn> TextLog() {
    std::vector<Drawn> drawn;
    std::ifstream in(TextLogFile());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Drawn d{};
        words >> d.x >> d.y >> d.colour >> d.font;
        std::getline(words, d.text);
        // Reading the font number stops before the blank that separates it from the text, so
        // getline returns that blank too. Only one is removed: a line ending in "1  ab", with two
        // blanks, gives the text " ab" and keeps its own leading blank.
        if (!d.text.empty() && d.text[0] == ' ') d.text.erase(0, 1);
        drawn.push_back(d);
    }
    return drawn;
}

// ---------------------------------------------------------------------------
// Message boxes

struct Message {
    std::string title;  // the window's caption: the kind of message
    std::string heading;
    std::vector<std::string> lines;  // empty lines included
};

// The message boxes in the text log: the heading in font 1 and the body
// lines in font 2 below it, 15 pixels apart, both in the window's text colour.
std::vector<Message> Messages() {
    std::vector<Message> messages;
    int headingY = 0;
    std::string title;
    for (const Drawn& d : TextLog()) {
        // The caption is logged before the heading of its box, so the last text seen in the title
        // bar colour belongs to the next heading.
        if (d.font == 1 && d.colour == Theme.ClrTitlebarText) title = d.text;
        if (d.colour != Theme.ClrWindowText) continue;
        // The button label is also in font 1 and in the window's text colour. Without this
        // exception each "OK" would count as a further message.
        if (d.font == 1 && d.text != "OK") {
            messages.push_back({title, d.text, {}});
            headingY = d.y;
        } else if (d.font == 2 && !messages.empty()) {
            const size_t line = static_cast<size_t>((d.y - headingY - 2) / 15);
            std::vector<std::string>& lines = messages.back().lines;
            // Blank body lines leave no entry in the log and show only as a gap in y. Growing the
            // list to the current line fills such a gap with empty strings, which is what the ""
            // in ResetMessage is compared with.
            if (lines.size() < line) lines.resize(line);
            lines[line - 1] = d.text;
        }
    }
    return messages;
}

// Empties the keyboard buffer and tells how many keys were in it, so Answering can work out how
// many a routine used.
int DrainKeys() {
    int keys = 0;
    while (!pc::Inkey().empty()) ++keys;
    return keys;
}

// Runs a routine with Enter keys waiting to answer its message boxes; the
// boxes it showed come back. Each box takes one key, so a box too many
// cannot hang the test: it shows as an extra message.
std::vector<Message> Answering(const std::function<void()>& routine, int keys = 3) {
    // Keys left over from earlier would answer boxes and upset the count, and old log entries
    // would show up as messages. Both must go before the new keys are put in.
    DrainKeys();
    ClearTextLog();
    for (int i = 0; i < keys; ++i) pc::StuffKey("\r");
    routine();
    // The keys taken are those put in less those still waiting: with 3 put in and 2 left, one box
    // was answered. The drain also leaves the buffer empty for the next step of the test.
    const int taken = keys - DrainKeys();
    std::vector<Message> shown = Messages();
    EXPECT_EQ(taken, static_cast<int>(shown.size())) << "every box takes one Enter";
    return shown;
}

const char* const kLine1 =
    "The file in which Nelvo stores the configuration for desktop links, DESKLINK.DAT,";
const char* const kLine4 =
    "A new file has been automatically created, but any custom links will need to be";
const char* const kLine5 = "created again manually.";

// The body is the same for each cause of a reset except for its second line, which names the
// cause. The third line is blank.
Message ResetMessage(const std::string& second) {
    return {"Error", "Desktop links reset to default", {kLine1, second, "", kLine4, kLine5}};
}

void ExpectMessages(const std::vector<Message>& got, const std::vector<Message>& want) {
    // A failed ASSERT leaves only this helper, not the calling test. It is needed here because the
    // loop indexes both lists by the size of the first.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].heading, want[i].heading);
        EXPECT_EQ(got[i].lines, want[i].lines);
    }
}

// ---------------------------------------------------------------------------
// The install

class LinkTest : public testing::Test {
   protected:
    void SetUp() override {
        // This comes before StartPlatform, so that the log variable is in the environment when the
        // platform starts. The same holds for the three variables set below.
        TextLogFile();
        // drive_ is a member of the fixture, and GoogleTest builds a new fixture for each test, so
        // links and settings written by one test are not seen by the next.
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        setenv("NELVO_DRIVE_C", drive_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("NELVO_VIDEO", "headless", 1);
        test::StartPlatform();
        // The text widths that the expected positions are worked out from need the fonts. A fatal
        // failure in SetUp makes GoogleTest skip the test body.
        ASSERT_EQ(LoadFonts(), kTrue);
        test::DistinctRoles();
        pc::GraphicsMode();
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrainKeys();
        ClearTextLog();
        Desktop().Links = std::vector<LinkType>(1);  // as at program entry
    }

    std::string Config(const std::string& name) const {
        return drive_ / ("NELVO/DATA/CONFIG/" + name);
    }
    std::string LinkFile() const { return Config("DESKLINK.DAT"); }
    std::string Backup() const { return Config("DESKLINK.BAK"); }

    test::TempDir drive_;
};

// ---------------------------------------------------------------------------
// LoadLinks, ResetLinks

TEST_F(LinkTest, DefaultFileIs1514BytesOfTheDefaultTable) {
    const std::string want = DefaultFile();
    ASSERT_EQ(want.size(), 1514u);
    // The install has no link file yet, so the first load has to create it and say so.
    // ResetMessage supplies the whole expected box.
    ExpectMessages(Answering(LoadLinks), {ResetMessage("was not found.")});
    EXPECT_EQ(test::ReadFile(LinkFile()), want);
    // Puts the count in front of the list in memory and compares the result with the file image,
    // so memory and file are shown to hold the same bytes.
    EXPECT_EQ(Count(static_cast<int>(Desktop().Links.size())) + Bytes(Desktop().Links), want);
    // No file was there to keep, so no backup may appear. The temporary file of the save must be
    // gone as well.
    EXPECT_FALSE(test::Exists(Backup()));
    EXPECT_FALSE(test::Exists(Config("DESKLINK.TMP")));

    // Loaded again, the file is kept as it is, without a message.
    ExpectMessages(Answering(LoadLinks), {});
    EXPECT_EQ(test::ReadFile(LinkFile()), want);
    EXPECT_EQ(Count(static_cast<int>(Desktop().Links.size())) + Bytes(Desktop().Links), want);
}

TEST_F(LinkTest, FileWithoutLinksGivesTheDefaultsWithTheNotFoundMessage) {
    struct Case {
        const char* name;
        bool exists;
        std::string content;
    };
    // A count of 0 means no links whatever follows it, so even a file with a full record behind
    // the count is treated like a missing one. It is not damaged and leaves no backup.
    const Case cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"count 0", true, Count(0)},
        {"count 0 and more bytes", true, Count(0) + DefaultRecord(kDefaults[0])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error for fs::remove, so this also works in the
        // first round. It clears the file the previous case left.
        fs::remove(LinkFile());
        if (c.exists) test::WriteFile(LinkFile(), c.content);
        ExpectMessages(Answering(LoadLinks), {ResetMessage("was not found.")});
        EXPECT_EQ(test::ReadFile(LinkFile()), DefaultFile());
        EXPECT_EQ(Desktop().Links.size(), 8u);
        EXPECT_FALSE(test::Exists(Backup()));
    }
}

TEST_F(LinkTest, DefaultLinksReadAsTheirTable) {
    Answering(ResetLinks);
    ASSERT_EQ(Desktop().Links.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const LinkType& link = Desktop().Links[i];
        const DefaultRow& row = kDefaults[i];
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(link.Caption.Read(), row.caption);
        EXPECT_EQ(link.Command.Read(), row.command);
        EXPECT_EQ(link.Path.Read(), row.path ? row.path : "");
        EXPECT_EQ(link.Parameters.Read(), "");
        // Only a path that starts with a carriage return makes a link built-in. The null test
        // comes first, since the DOS prompt's row has no path to look into.
        EXPECT_EQ(IsBuiltIn(link), row.path && row.path[0] == '\r');
        EXPECT_FALSE(IsEmptySlot(link));
    }
    // The DOS prompt starts COMMAND.COM without a directory change, with a pause.
    const LinkType& dos = Desktop().Links[4];
    // Read gives "" for zero bytes, so the check above cannot show how the field is stored. Raw
    // shows that it was left as 50 zero bytes and not filled with blanks.
    EXPECT_EQ(dos.Path.Raw(), std::string(50, '\0'));
    // The word sits at the odd offset 183 of the record. Copying it first gives the macro, which
    // takes its arguments by reference, an ordinary aligned variable.
    const int16_t pause = dos.PauseAfter;
    EXPECT_EQ(pause, -1);
}

TEST_F(LinkTest, EmptySlotAndBuiltInTellByCaptionAndPath) {
    struct Case {
        std::string caption, path;
        bool empty, builtIn;
    };
    // A caption of nothing but blanks or zero bytes makes an empty slot, while one visible
    // character, even in the last of the 25 places, does not. The carriage return counts only as
    // the first byte of the path: " \rCALC" is not built-in. The two tests are independent, and
    // the second case meets both.
    const Case cases[] = {
        {"A", "C:\\", false, false},
        {std::string(25, ' '), "\rCALC", true, true},
        {std::string(25, '\0'), "", true, false},
        {"  x", " \rCALC", false, false},
        {std::string(24, ' ') + "z", std::string(1, '\r'), false, true},
    };
    for (const Case& c : cases) {
        LinkType link;
        // Only the given bytes are overwritten, and the rest keep what a new LinkType holds. So
        // "A" is not padded with blanks, unlike a caption made by Record.
        std::memcpy(link.Caption.bytes, c.caption.data(), std::min<size_t>(c.caption.size(), 25));
        std::memcpy(link.Path.bytes, c.path.data(), c.path.size());
        EXPECT_EQ(IsEmptySlot(link), c.empty) << c.caption;
        EXPECT_EQ(IsBuiltIn(link), c.builtIn) << c.path;
    }
}

TEST_F(LinkTest, CountOfThreeInALongerFileGivesThreeLinksInFileOrder) {
    // Out of position order on purpose: loading keeps the file's order.
    std::string records;
    for (int i = 0; i < 5; ++i) {
        const std::string caption = "Link " + std::to_string(i);
        // x falls from 300 in steps of 50, so sorting by position while loading would turn the
        // links round and fail the comparison.
        records += Record(caption.c_str(), "A.EXE", nullptr, "-x", "PROGRAM", 0, 300 - 50 * i, 60);
    }
    // The count governs, not the length: 3 of the 5 records are read, and neither the other two
    // nor the trailing text makes the file damaged. The file must also stay as it was, so loading
    // alone does not write.
    const std::string file = Count(3) + records + "and some trailing bytes";
    test::WriteFile(LinkFile(), file);
    ExpectMessages(Answering(LoadLinks), {});
    ASSERT_EQ(Desktop().Links.size(), 3u);
    EXPECT_EQ(Bytes(Desktop().Links), records.substr(0, 3 * kRecord));
    EXPECT_EQ(test::ReadFile(LinkFile()), file);
}

TEST_F(LinkTest, DamagedFileIsKeptAsBackupAndTheDefaultsTakeItsPlace) {
    const std::string one = DefaultRecord(kDefaults[3]);
    struct Case {
        const char* name;
        std::string content;
        bool olderBackup;
    };
    // Each content breaks a different demand of the format. One record needs 2 + 189 = 191 bytes,
    // and the truncated file has 102. A single byte is too short even for the count. The junk
    // starts with "th", bytes 74 68 in hex, which reads as a count of 26740, far more than the
    // file can hold.
    const Case cases[] = {
        {"negative count", Count(-1) + one, false},
        {"count -32768", Count(-32768) + one + one, true},
        {"shorter than its count", Count(3) + one + one, false},
        {"truncated in a record", Count(1) + one.substr(0, 100), true},
        {"one byte", "\x01", false},
        {"junk", "this is not a file of desktop links\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The backup of the previous case would otherwise still be there. Some cases then put an
        // older one in its place, to show that the new backup replaces it.
        fs::remove(Backup());
        if (c.olderBackup) test::WriteFile(Backup(), "an older backup");
        test::WriteFile(LinkFile(), c.content);
        ExpectMessages(Answering(LoadLinks),
                       {ResetMessage("was damaged. It has been kept as DESKLINK.BAK.")});
        // The backup must hold the damaged bytes exactly, because the defaults have taken over the
        // link file and this is the only copy left.
        EXPECT_EQ(test::ReadFile(Backup()), c.content);
        EXPECT_EQ(test::ReadFile(LinkFile()), DefaultFile());
        EXPECT_EQ(Count(static_cast<int>(Desktop().Links.size())) + Bytes(Desktop().Links),
                  DefaultFile());
    }
}

TEST_F(LinkTest, DamagedFileThatCannotBeKeptIsLeftAlone) {
    const std::string damaged = Count(5) + "short";
    test::WriteFile(LinkFile(), damaged);
    fs::create_directories(Backup());  // no file can take this name
    const std::vector<Message> shown = Answering(LoadLinks);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Desktop links reset to default");
    // With no backup possible, writing the defaults would destroy the only copy of the user's
    // links. So the file stays as it is and only the list in memory is reset.
    EXPECT_EQ(test::ReadFile(LinkFile()), damaged);
    // Bytes gives the records without a count, so the two count bytes are taken off the expected
    // file.
    EXPECT_EQ(Bytes(Desktop().Links), DefaultFile().substr(2));
}

// ---------------------------------------------------------------------------
// SaveLinks

TEST_F(LinkTest, SaveSortsByXThenYAndKeepsTheOrderOfEqualPlaces) {
    struct Place {
        const char* caption;
        int x, y;
    };
    struct Case {
        std::vector<Place> links;
        std::vector<std::string> want;
    };
    // In the fourth case q and t share x 20 and keep their order. At x 100 the smaller y puts s
    // first, and then p and r follow in list order. The fifth case has negative places: -5 comes
    // before 0, so the words must be compared as signed numbers.
    const Case cases[] = {
        {{{"low", 15, 400}, {"high", 15, 100}}, {"high", "low"}},
        {{{"b", 480, 45}, {"a", 15, 433}}, {"a", "b"}},
        {{{"first", 40, 40}, {"second", 40, 40}, {"third", 40, 40}}, {"first", "second", "third"}},
        {{{"p", 100, 50}, {"q", 20, 50}, {"r", 100, 50}, {"s", 100, 10}, {"t", 20, 50}},
         {"q", "t", "s", "p", "r"}},
        {{{"right", 0, 0}, {"left", -5, 300}, {"mid", 0, -1}}, {"left", "mid", "right"}},
        {{{"only", 7, 7}}, {"only"}},
    };
    for (const Case& c : cases) {
        Desktop().Links.clear();
        for (const Place& p : c.links) Desktop().Links.push_back(MakeLink(p.caption, p.x, p.y));
        // The expected records are collected before the save, since SaveLinks reorders the list
        // itself. They are looked up by caption, so captions must be unique within a case.
        std::vector<LinkType> sorted;
        for (const std::string& caption : c.want) {
            for (const LinkType& link : Desktop().Links) {
                if (link.Caption.Read() == caption) sorted.push_back(link);
            }
        }
        EXPECT_EQ(Answering(SaveLinks).size(), 0u);
        EXPECT_EQ(Captions(), c.want);
        EXPECT_EQ(test::ReadFile(LinkFile()),
                  Count(static_cast<int>(sorted.size())) + Bytes(sorted));
    }
}

TEST_F(LinkTest, SaveKeepsTheOrderOfEqualPlacesInALongList) {
    // Long enough that a sort which is not stable would show it.
    Desktop().Links.clear();
    std::vector<std::string> want[3];
    for (int i = 0; i < 60; ++i) {
        // Since 7 leaves 1 when divided by 3, the columns run 0, 1, 2, 0 and so on, with 20 links
        // in each. Equal places thus lie apart in the list, and each want list records the order
        // in which its column was filled.
        const int column = (i * 7) % 3;
        const std::string caption = "Link " + std::to_string(i);
        Desktop().Links.push_back(MakeLink(caption, 100 * column, 200));
        want[column].push_back(caption);
    }
    EXPECT_EQ(Answering(SaveLinks).size(), 0u);
    std::vector<std::string> order = want[0];
    order.insert(order.end(), want[1].begin(), want[1].end());
    order.insert(order.end(), want[2].begin(), want[2].end());
    EXPECT_EQ(Captions(), order);
}

TEST_F(LinkTest, BlankedCaptionLeavesTheFileAndThenTheList) {
    // The last entry covers only two bytes, so it gives a caption of two blanks followed by 23
    // zero bytes. A mixture must count as blank too.
    const std::string blanks[] = {std::string(25, ' '), std::string(25, '\0'), "  "};
    for (const std::string& blank : blanks) {
        // Each round needs the full set of eight again, because the load at the end of the
        // previous one dropped the blanked link.
        Answering(ResetLinks);
        LinkType& calc = Desktop().Links[2];
        ASSERT_EQ(calc.Caption.Read(), "Calculator");
        std::memset(calc.Caption.bytes, 0, 25);
        std::memcpy(calc.Caption.bytes, blank.data(), blank.size());
        // The flag starts with the opposite of the expected result, so a routine that did not run
        // could not pass.
        Flag saved = kFalse;
        EXPECT_EQ(Answering([&] { saved = SaveLinks(); }).size(), 0u);
        EXPECT_EQ(saved, kTrue);
        EXPECT_EQ(Desktop().Links.size(), 8u) << "the empty slot stays until the next load";

        // The count has to leave out the blanked link as well as its record. With 8 in the count
        // and 7 records the file would be shorter than its count, and the next load would take it
        // for damaged.
        std::string want = Count(7);
        for (size_t i = 0; i < 8; ++i) {
            if (i != 2) want += DefaultRecord(kDefaults[i]);
        }
        EXPECT_EQ(test::ReadFile(LinkFile()), want);

        EXPECT_EQ(Answering(LoadLinks).size(), 0u);
        EXPECT_EQ(Captions(), (std::vector<std::string>{"Tic Tac Toe", "Text Viewer", "Icon Editor",
                                                        "DOS-prompt", "What's new?", "User's guide",
                                                        "Configuration"}));
    }
}

TEST_F(LinkTest, AllCaptionsBlankWritesCountZeroAndTheNextLoadResets) {
    Answering(ResetLinks);
    // Store("") blanks the captions but leaves the links in the list, so the save has eight links
    // to pass over and writes only the count.
    for (LinkType& link : Desktop().Links) link.Caption.Store("");
    EXPECT_EQ(Answering(SaveLinks).size(), 0u);
    EXPECT_EQ(test::ReadFile(LinkFile()), Count(0));
    ExpectMessages(Answering(LoadLinks), {ResetMessage("was not found.")});
    EXPECT_EQ(test::ReadFile(LinkFile()), DefaultFile());
    EXPECT_EQ(Desktop().Links.size(), 8u);
}

TEST_F(LinkTest, FailedSaveKeepsTheOldFileAndTheLinksAndSaysSo) {
    struct Case {
        const char* name;
        std::string blocked;  // a directory where the save needs a file
    };
    // The first case stops the save when it writes the temporary file, the second when the link
    // file is to be replaced.
    const Case cases[] = {
        {"temporary file is a directory", "DESKLINK.TMP"},
        {"link file is a directory", "DESKLINK.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names are cleared first, so that ResetLinks can write a proper default file. Only
        // then does the directory go in the way; in the other order the reset itself would fail.
        // remove_all is needed because the names may be directories here.
        fs::remove_all(Config("DESKLINK.TMP"));
        fs::remove_all(LinkFile());
        Answering(ResetLinks);
        fs::remove_all(Config(c.blocked));
        fs::create_directories(Config(c.blocked));
        const std::string before = test::Exists(LinkFile()) && fs::is_regular_file(LinkFile())
                                       ? test::ReadFile(LinkFile())
                                       : "";

        // At (15, 10) the new link sorts before "Tic Tac Toe" at (15, 298). Finding it at index 0
        // below shows that the list was sorted even though the save failed.
        Desktop().Links.push_back(MakeLink("New one", 15, 10));
        Flag saved = kTrue;
        const std::vector<Message> shown = Answering([&] { saved = SaveLinks(); });
        EXPECT_EQ(saved, kFalse);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].heading, "Could not save desktop links");
        EXPECT_EQ(shown[0].lines.size(), 2u);

        // The list is kept, in position order; the old file is whole.
        ASSERT_EQ(Desktop().Links.size(), 9u);
        EXPECT_EQ(Desktop().Links[0].Caption.Read(), "New one");
        if (c.blocked == "DESKLINK.TMP") {
            EXPECT_EQ(test::ReadFile(LinkFile()), before);
            EXPECT_EQ(before, DefaultFile());
        } else {
            EXPECT_TRUE(fs::is_directory(LinkFile()));
            // The temporary file must not be left behind when it could not take the place of the
            // link file.
            EXPECT_FALSE(test::Exists(Config("DESKLINK.TMP")));
        }

        // Once the way is clear, the next save writes everything.
        fs::remove_all(Config(c.blocked));
        EXPECT_EQ(Answering(SaveLinks).size(), 0u);
        EXPECT_EQ(test::ReadFile(LinkFile()), Count(9) + Bytes(Desktop().Links));
    }
}

// ---------------------------------------------------------------------------
// DrawLinks

// The nearest integer to twice / 2, a half going to the even neighbour.
int HalfOf(int twice) {
    // C++ division drops the fraction towards zero, which for a negative odd number would round
    // up. The second branch rounds down instead: -3 gives -((3 + 1) / 2) = -2.
    const int down = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
    if (twice % 2 == 0) return down;
    // An odd number lies halfway between down and down + 1, and the even one of the two is taken:
    // 201 gives 100, while 203 lies between 101 and 102 and gives 102.
    return down % 2 == 0 ? down : down + 1;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Beside puts the caption and the target to the right of the icon, Under puts the caption alone
// below it, and None leaves the icon without text.
enum class Texts { Beside, Under, None };

// The result is compared with the log entry by entry, so the order counts too: link by link, and
// for Beside the caption before the target. A built-in link shows "Built-in" in place of its
// command, and other commands appear in lower case.
std::vector<Drawn> ExpectedTexts(Texts mode) {
    std::vector<Drawn> want;
    for (const DefaultRow& row : kDefaults) {
        const bool builtIn = row.path && row.path[0] == '\r';
        if (mode == Texts::Beside) {
            want.push_back({row.x + 38, row.y + 4, Theme.ClrDesktopText, 1, row.caption});
            want.push_back({row.x + 38, row.y + 18, Theme.ClrDesktopText, 2,
                            builtIn ? "Built-in" : Lower(row.command)});
        } else if (mode == Texts::Under) {
            const int w = TextWidth(row.caption, 2);
            // The left edge is x + 16 - w / 2. It is passed as twice its value, so that the half
            // stays exact until HalfOf rounds it: x 15 and w 31 give 31, that is 15.5, which
            // becomes 16.
            want.push_back(
                {HalfOf(2 * row.x + 32 - w), row.y + 38, Theme.ClrDesktopText, 2, row.caption});
        }
    }
    return want;
}

// Every pixel that differs from the background lies in an icon square, and
// every icon square has some.
void ExpectIconsOnly() {
    std::vector<int> inked(8, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (pc::Point(x, y) == kBackground) continue;
            bool inside = false;
            for (int i = 0; i < 8; ++i) {
                const DefaultRow& r = kDefaults[i];
                if (x >= r.x && x < r.x + 32 && y >= r.y && y < r.y + 32) {
                    inside = true;
                    ++inked[i];
                }
            }
            if (!inside) {
                ADD_FAILURE() << "ink outside the icons at " << x << "," << y;
                // Stops at the first stray pixel, as a misplaced text would otherwise report a
                // failure for each of its pixels.
                return;
            }
        }
    }
    // The threshold is 50 of the square's 1024 pixels and not all of them, since an icon need not
    // cover its whole square.
    for (int i = 0; i < 8; ++i) EXPECT_GT(inked[i], 50) << kDefaults[i].caption;
}

TEST_F(LinkTest, DrawLinksPlacesTheTextsAsTheSettingsSay) {
    struct Case {
        const char* descriptions;  // nullptr: not in the file
        const char* targets;
        Texts mode;
    };
    // The results fit a value rounded to the nearest integer, halves to even, and then compared
    // with 1. So 1.4 and 0.6 count as on, while 0.5 becomes 0, and 1.5 and 2.5 both become 2 and
    // count as off. A missing setting counts as on, an empty one as off. With the descriptions
    // off, the targets do not matter.
    const Case cases[] = {
        {nullptr, nullptr, Texts::Beside},
        {"1", "1", Texts::Beside},
        {"1.4", "0.6", Texts::Beside},
        {"1", "0", Texts::Under},
        {"1", "1.5", Texts::Under},
        {"0.5", "1", Texts::None},
        {"0", "0", Texts::None},
        {"2.5", "1", Texts::None},
        {"", "1", Texts::None},
    };
    Desktop().Links.clear();
    for (const DefaultRow& row : kDefaults)
        Desktop().Links.push_back(FromBytes(DefaultRecord(row)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descriptions ? c.descriptions : "-") + " / " +
                     (c.targets ? c.targets : "-"));
        std::string settings;
        if (c.descriptions)
            settings += "$ShowLinkDescriptions,\"" + std::string(c.descriptions) + "\"\r\n";
        if (c.targets) settings += "$ShowLinkTargetFiles,\"" + std::string(c.targets) + "\"\r\n";
        // Drops the settings of the previous case. When neither value is given no file is written
        // at all, so the first case also covers a missing DESKTOP.CFG.
        fs::remove(Config("DESKTOP.CFG"));
        if (!settings.empty()) test::WriteFile(Config("DESKTOP.CFG"), settings);
        pc::FillBox(0, 0, 639, 479, kBackground);
        ClearTextLog();
        DrawLinks();
        EXPECT_EQ(TextLog(), ExpectedTexts(c.mode));
        // Only without texts must all ink lie inside the icon squares; in the other two modes the
        // texts themselves lie outside them.
        if (c.mode == Texts::None) ExpectIconsOnly();
    }
}

TEST_F(LinkTest, CaptionUnderTheIconIsCentredWithHalvesToEven) {
    // Captions of a chosen width in font 2: runs of two letters.
    auto captionOfWidth = [](int width) {
        for (char a = 'A'; a <= 'z'; ++a) {
            for (char b = 'a'; b <= 'z'; ++b) {
                for (int n = 1; n < 8; ++n) {
                    for (int m = 0; m < 8; ++m) {
                        std::string s = std::string(n, a) + std::string(m, b);
                        // The range from 'A' to 'z' also holds punctuation between the two
                        // alphabets, which isalpha leaves out. The first text of the right width
                        // is taken, and an empty string tells the caller that there is none.
                        if (std::isalpha(a) && TextWidth(s, 2) == width) return s;
                    }
                }
            }
        }
        return std::string();
    };
    struct Case {
        int width, x, left;
    };
    // 30 wide at x 100 gives 100 + 16 - 15 = 101 with nothing to round. 33 wide at x 50 gives
    // 49.5, which goes up to the even 50, while 100.5 goes down to 100.
    const Case cases[] = {
        {31, 100, 100},                // 100 + 16 - 15.5 = 100.5
        {31, 101, 102},                // 101.5
        {30, 100, 101}, {33, 50, 50},  // 49.5
        {0, 10, 26},                   // an empty caption: nothing drawn
    };
    test::WriteFile(Config("DESKTOP.CFG"),
                    "$ShowLinkDescriptions,\"1\"\r\n$ShowLinkTargetFiles,\"0\"\r\n");
    for (const Case& c : cases) {
        // The one blank stands for the empty caption: Read gives no text for it, yet the link is
        // not passed over, as it would be with zero bytes.
        const std::string caption = c.width ? captionOfWidth(c.width) : " ";
        ASSERT_FALSE(caption.empty()) << "no caption of width " << c.width;
        SCOPED_TRACE(caption);
        Desktop().Links = {MakeLink(caption, c.x, 200)};
        ClearTextLog();
        DrawLinks();
        std::vector<Drawn> want;
        if (c.width) want.push_back({c.left, 238, Theme.ClrDesktopText, 2, caption});
        EXPECT_EQ(TextLog(), want);
    }
}

TEST_F(LinkTest, NothingIsDrawnWhenTheFirstLinkHasNoIconOrNoCaption) {
    LinkType noIcon = MakeLink("Visible", 100, 100);
    std::memset(noIcon.IconName.bytes, ' ', 8);
    LinkType zeroCaption = MakeLink("", 100, 100);
    std::memset(zeroCaption.Caption.bytes, 0, 25);
    LinkType blankCaption = MakeLink("", 100, 100);  // blanks, not zero bytes: drawn
    const struct {
        LinkType first;
        bool drawn;
    } cases[] = {{LinkType{}, false}, {noIcon, false}, {zeroCaption, false}, {blankCaption, true}};
    for (const auto& c : cases) {
        Desktop().Links = {c.first, MakeLink("Second", 300, 300)};
        pc::FillBox(0, 0, 639, 479, kBackground);
        ClearTextLog();
        DrawLinks();
        EXPECT_EQ(!TextLog().empty(), c.drawn);
        // Looks for the second link's icon at two points of its square, because a single pixel of
        // an icon might happen to have the background colour.
        EXPECT_EQ(pc::Point(300, 300) != kBackground || pc::Point(310, 310) != kBackground,
                  c.drawn);
    }
    Desktop().Links.clear();
    DrawLinks();  // an empty list draws nothing either
}

TEST_F(LinkTest, ShippedDesktopShowsIconsAndTexts) {
    // The default desktop, drawn as the desktop draws it at start.
    Answering(LoadLinks);
    pc::FillBox(0, 2, 639, 479, Theme.ClrDesktop);
    ClearTextLog();
    DrawLinks();
    const std::vector<Drawn> log = TextLog();
    // Without a settings file each of the eight links has two texts, its caption and its target,
    // so link i owns entries 2 * i and 2 * i + 1.
    ASSERT_EQ(log.size(), 16u);
    // Entry 9 is the target of link 4, the DOS prompt at (480, 45): 480 + 38 = 518 and 45 + 18 =
    // 63. In the same way entry 1 belongs to the link at (15, 298).
    EXPECT_EQ(log[9], (Drawn{518, 63, Theme.ClrDesktopText, 2, "command.com"}));
    EXPECT_EQ(log[1], (Drawn{53, 316, Theme.ClrDesktopText, 2, "Built-in"}));
}

TEST(LinkShell, FirstStartWritesTheDefaultsAndShowsThemOnce) {
    // The real shell on a fresh install: the message, then the desktop.
    test::Install install;
    install.CopyData();
    install.StartCycle();
    // With the tip turned off, the one Enter in the script goes to the reset message, and no tip
    // window covers the icons in the shot.
    test::WriteFile(install.Dir() + "/DATA/CONFIG/NELVO.CFG", "$TipOfTheDay,\"0\"\r\n");
    const std::string log = install.drive / "text.log";
    const std::string shot = install.drive / "desktop.png";
    // The first wait gives the shell time to show the message, Enter answers it, and the second
    // wait lets the desktop be drawn before the shot is taken.
    const test::RunResult run = install.Shell({}, "wait 1\nkey Enter\nwait 1\nshot " + shot + "\n",
                                              {{"NELVO_TEXTLOG", log}});
    EXPECT_EQ(run.exitCode, 3) << run.err;  // the script ran out at the desktop
    EXPECT_EQ(test::ReadFile(install.Dir() + "/DATA/CONFIG/DESKLINK.DAT"), DefaultFile());

    std::vector<std::string> lines;
    std::istringstream in(test::ReadFile(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("Desktop links reset to default") !=
                                       std::string::npos;
                            }),
              1);
    // Each pattern starts with the font number and the blank before it, so it matches the end of a
    // log line and checks the font along with the text. Exactly one match shows that the desktop
    // was drawn only once.
    for (const char* text : {" 1 DOS-prompt", " 2 command.com", " 1 Configuration"}) {
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.find(text) != std::string::npos; }),
            1)
            << text;
    }

    // Every icon is on the screen: the shot differs from the desktop colour
    // inside each icon square.
    test::Image image;
    ASSERT_TRUE(test::ReadPng(shot, image));
    ASSERT_EQ(image.width, 640);
    // This point lies outside all the icon squares, which cover x 15 to 46 and 480 to 511, so it
    // serves as the sample of the desktop colour.
    const unsigned desktop = image.Pixel(300, 200);
    for (const DefaultRow& row : kDefaults) {
        int inked = 0;
        for (int y = row.y; y < row.y + 32; ++y) {
            for (int x = row.x; x < row.x + 32; ++x) inked += image.Pixel(x, y) != desktop;
        }
        EXPECT_GT(inked, 100) << row.caption;
    }
}

// ---------------------------------------------------------------------------
// The selection highlight

// The raised 38 x 38 frame round an icon at (x, y): white outer top-left,
// light inner top-left, shadow inner bottom-right, black outer bottom-right.
int FrameColour(int px, int py, int x, int y) {
    // Both corners belong to the frame: an icon at x 100 has its frame from 97 to 135. That leaves
    // three pixels of frame and face on each side of the 32-pixel icon.
    const int x1 = x - 3, y1 = y - 3, x2 = x + 35, y2 = y + 35;
    // The order of the tests settles the corners. The outer top-left line comes first, so the
    // bottom left and top right corner pixels are white. The black line comes before the light
    // one, so it runs over the ends of the inner lines.
    if (px == x1 || py == y1) return 15;
    if (px == x2 || py == y2) return 0;
    if (px == x1 + 1 || py == y1 + 1) return Theme.Clr3DLight;
    if (px == x2 - 1 || py == y2 - 1) return Theme.Clr3DShadow;
    return -1;  // the face
}

// The icon as DrawIcon puts it on a face of the given colour.
pc::Block IconOn(const char* name, int colour) {
    pc::Block saved, icon;
    // The top left corner of the screen serves as a work area and is put back at the end, so the
    // icon can be fetched while the picture to be checked is already on the screen.
    pc::GetBlock(0, 0, 31, 31, saved);
    pc::FillBox(0, 0, 31, 31, colour);
    // Only the name is set. The icon is drawn at the position a new IconType holds, and the block
    // is then read from (0, 0).
    IconType i;
    i.ImageName.Store(name);
    DrawIcon(i);
    pc::GetBlock(0, 0, 31, 31, icon);
    pc::PutBlock(0, 0, saved);
    return icon;
}

// The square round an icon at (x, y): the frame (or, without it, plain
// desktop), the icon on top, and the background around it untouched.
void ExpectAroundIcon(int x, int y, bool frame, const pc::Block& icon) {
    int wrong = 0;
    // The area reaches two pixels beyond the frame on each side, enough to notice a frame that is
    // too large or one that was not removed completely.
    for (int py = y - 5; py <= y + 37; ++py) {
        for (int px = x - 5; px <= x + 37; ++px) {
            if (pc::Point(px, py) < 0) continue;  // off the screen
            int want = kBackground;
            if (px >= x - 3 && px <= x + 35 && py >= y - 3 && py <= y + 35) {
                // Without the frame the whole square must have the desktop colour, not
                // kBackground: removing the highlight paints the area and does not bring back what
                // was there before.
                want = frame ? FrameColour(px, py, x, y) : Theme.ClrDesktop;
                if (want < 0) want = Theme.ClrButton;
            }
            if (px >= x && px < x + 32 && py >= y && py < y + 32) {
                // The pixels are stored row by row, 32 to a row, so the point 3 right and 2 down
                // is at index 2 * 32 + 3 = 67.
                want = icon.pixels[static_cast<size_t>((py - y) * 32 + (px - x))];
            }
            // wrong goes up for each bad pixel, but only the first five are reported one by one.
            // The check after the loops fails on the total.
            if (pc::Point(px, py) != want && ++wrong <= 5) {
                ADD_FAILURE() << "(" << px << "," << py << ") is " << pc::Point(px, py) << " not "
                              << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(LinkTest, HighlightIsARaisedFrameWithTheIconOnTopAndGoesAgain) {
    const struct {
        int x, y;
        const char* icon;
    } cases[] = {{100, 100, "CALC"}, {2, 40, "HELP"}, {480, 433, "CONFIG"}};
    // At x 2 the frame would begin at -1, so its left line is cut off by the screen edge. This
    // case shows that drawing and removing it both cope with that.
    for (const auto& c : cases) {
        pc::FillBox(0, 0, 639, 479, kBackground);
        Desktop().Links = {MakeLink("Other", 300, 200), MakeLink("Chosen", c.x, c.y, c.icon)};
        HighlightOn(1);
        ExpectAroundIcon(c.x, c.y, true, IconOn(c.icon, Theme.ClrButton));
        // Removing it draws again the icon the highlight drew, even when the
        // link has changed since.
        Desktop().Links[1].IconName.Store("PROGRAM");
        HighlightOff(1);
        ExpectAroundIcon(c.x, c.y, false, IconOn(c.icon, Theme.ClrDesktop));
    }
}

// ---------------------------------------------------------------------------
// MoveLink, driven by a script

class MoveTest : public LinkTest {
   protected:
    // One link "Mover" with its icon centre at (cx, cy), saved and drawn;
    // the pointer on the centre, as the link menu leaves it.
    void Prepare(int cx, int cy, const std::string& script) {
        // The icon is 32 pixels square, so its top left corner lies 16 left of and above the
        // centre.
        Desktop().Links = {MakeLink("Mover", cx - 16, cy - 16, "CALC")};
        // This save gives the file a known state, kept in saved_ for the tests where nothing may
        // change. It comes before the script is set, as Answering empties the keyboard buffer.
        ASSERT_EQ(Answering(SaveLinks).size(), 0u);
        saved_ = test::ReadFile(LinkFile());

        // The machine starts again with the script, on a fresh screen.
        const std::string file = drive_ / "move.scr";
        test::WriteFile(file, script);
        setenv("NELVO_SCRIPT", file.c_str(), 1);
        test::StartPlatform();
        pc::GraphicsMode();
        pc::FillBox(0, 29, 639, 479, Theme.ClrDesktop);
        DrawLinks();
        // Takes the icon as it really looks on the desktop, for comparison after the move.
        pc::GetBlock(cx - 16, cy - 16, cx + 15, cy + 15, icon_);
        int16_t ax = 4, bx = 0, x = static_cast<int16_t>(cx), y = static_cast<int16_t>(cy);
        // Function 4 of the mouse driver sets the pointer position. The call takes its registers
        // by reference, so they have to be variables.
        MouseCall(ax, bx, x, y);
    }
    // The variable belongs to the process and would outlive the test. The next SetUp starts the
    // platform again and would otherwise run this script.
    void TearDown() override { unsetenv("NELVO_SCRIPT"); }

    int X() const { return Desktop().Links.at(0).X; }
    int Y() const { return Desktop().Links.at(0).Y; }
    // The position DESKLINK.DAT holds for the one link.
    std::pair<int, int> Saved() const {
        const std::string file = test::ReadFile(LinkFile());
        EXPECT_EQ(file.size(), 2 + kRecord);
        // A file of any other length has already failed the check above. Leaving here keeps the
        // reads below inside the string.
        if (file.size() != 2 + kRecord) return {-1, -1};
        auto word = [&](size_t at) {
            // The bytes go through uint8_t because a negative char would set the upper bits of the
            // result. The cast to int16_t then restores the sign of the whole word.
            return static_cast<int16_t>(static_cast<uint8_t>(file[at]) |
                                        static_cast<uint8_t>(file[at + 1]) << 8);
        };
        return {word(2 + 185), word(2 + 187)};
    }

    std::string saved_;
    pc::Block icon_;
};

TEST_F(MoveTest, ArrowKeysMoveByFifteenWithinTheLimits) {
    struct Case {
        int cx, cy;
        const char* key;
        int presses;
        int pointerX, pointerY;  // where the pointer ends
    };
    // The pointer is held to x 16 to 624 and y 46 to 464, which keeps the icon on the screen and
    // below the menu bar. From 40, one Left gives 25, and the second would give 10 and stops at
    // 16. From 70, two Ups would give 40 and stop at 46. Further presses at a limit change
    // nothing.
    const Case cases[] = {
        {40, 200, "Left", 1, 25, 200},    {40, 200, "Left", 2, 16, 200},
        {40, 200, "Left", 3, 16, 200},    {600, 200, "Right", 1, 615, 200},
        {600, 200, "Right", 2, 624, 200}, {300, 70, "Up", 2, 300, 46},
        {300, 440, "Down", 1, 300, 455},  {300, 440, "Down", 3, 300, 464},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " x" + std::to_string(c.presses) + " from " +
                     std::to_string(c.cx) + "," + std::to_string(c.cy));
        std::string script;
        for (int i = 0; i < c.presses; ++i) script += std::string("key ") + c.key + "\n";
        script += "key Enter\n";
        Prepare(c.cx, c.cy, script);
        MoveLink(0);
        EXPECT_EQ(MouseX(), c.pointerX);
        EXPECT_EQ(MouseY(), c.pointerY);
        EXPECT_EQ(X(), c.pointerX - 16);
        EXPECT_EQ(Y(), c.pointerY - 16);
        EXPECT_EQ(Saved(), std::make_pair(c.pointerX - 16, c.pointerY - 16));
        // The driver's range is open again.
        int16_t ax = 4, bx = 0, x = 639, y = 479;
        MouseCall(ax, bx, x, y);
        EXPECT_EQ(MouseX(), 639);
        EXPECT_EQ(MouseY(), 479);
    }
}

TEST_F(MoveTest, PointerAtTheEdgesKeepsTheIconBelowTheMenuBar) {
    struct Case {
        int moveX, moveY;
        int x, y;
    };
    // A place is the pointer held to the limits, less 16. (639, 479) becomes (624, 464) and gives
    // (608, 448), and (320, 0) becomes (320, 46) and gives (304, 30). The last case lies exactly
    // on the upper limit.
    const Case cases[] = {
        {320, 0, 304, 30}, {639, 240, 608, 224}, {0, 479, 0, 448},
        {0, 0, 0, 30},     {639, 479, 608, 448}, {200, 46, 184, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.moveX) + "," + std::to_string(c.moveY));
        // The wait lets the move see the pointer on the icon first (a pass of the
        // move takes up to a clock tick and a frame).
        Prepare(100, 100,
                "wait 0.2\nmove " + std::to_string(c.moveX) + " " + std::to_string(c.moveY) +
                    "\nkey Enter\n");
        MoveLink(0);
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Y(), c.y);
        EXPECT_EQ(Saved(), std::make_pair(c.x, c.y));
    }
}

TEST_F(MoveTest, ClickPutsTheIconDownAndSaves) {
    // The wait gives the moving copy time to be drawn round (250, 150), so that the check at the
    // end really tests a place the copy has left.
    Prepare(100, 100, "move 250 150\nwait 0.1\nclick 300 200\n");
    MoveLink(0);
    EXPECT_EQ(X(), 284);
    EXPECT_EQ(Y(), 184);
    EXPECT_EQ(Saved(), std::make_pair(284, 184));
    // The button must be up when MoveLink returns, or the caller could take the same click as a
    // new one.
    EXPECT_EQ(MouseButtons(), 0);
    // The moving copy stands at the new place, and the icon still at the old
    // one until the caller repaints.
    pc::Block there, here;
    pc::GetBlock(284, 184, 315, 215, there);
    pc::GetBlock(84, 84, 115, 115, here);
    EXPECT_EQ(there.pixels, icon_.pixels);
    EXPECT_EQ(here.pixels, icon_.pixels);
    // Where the copy passed, the desktop is back.
    EXPECT_EQ(pc::Point(250, 150), Theme.ClrDesktop);
}

TEST_F(MoveTest, EscChangesNothing) {
    // Esc is tried before any movement, after one with the mouse and after one with the keys. In
    // each case the link and the file must be as Prepare left them.
    const char* scripts[] = {"key Esc\n", "move 400 300\nwait 0.1\nkey Esc\n",
                             "key Right\nkey Down\nkey Esc\n"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Prepare(200, 200, script);
        MoveLink(0);
        EXPECT_EQ(X(), 184);
        EXPECT_EQ(Y(), 184);
        EXPECT_EQ(test::ReadFile(LinkFile()), saved_);
    }
}

TEST_F(MoveTest, MovedLinkTakesItsPlaceInTheOrder) {
    // Two links; the first moves to the right of the second and comes second.
    Prepare(100, 100, "move 500 100\nkey Enter\n");
    // The list is replaced after Prepare, so the file still holds one link until the save at the
    // end of the move writes both.
    Desktop().Links = {MakeLink("Mover", 84, 84, "CALC"), MakeLink("Still", 300, 84)};
    MoveLink(0);
    // The save inside MoveLink sorts the list, so the moved link goes from index 0 to index 1. An
    // index taken before a move may therefore name another link afterwards.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Still", "Mover"}));
    const int x = Desktop().Links[1].X;
    EXPECT_EQ(x, 484);
}

}  // namespace
