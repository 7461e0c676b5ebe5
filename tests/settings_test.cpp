// Settings files ($Key,"value" lines read as a stream of items), the numeric
// reading of settings, the theme loading and the themes that ship with the
// shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kCfg = "DATA\\CONFIG\\TEST.CFG";

// A fresh install at C:\NELVO with its DATA folders, for every test.
class SettingsTest : public ::testing::Test {
   protected:
    // Runs before each test on a new fixture object, so every test starts in its own temporary
    // directory. The folders are made and both variables set before StartPlatform, so that
    // whatever it takes from the environment belongs to this test.
    void SetUp() override {
        for (const char* sub : {"CONFIG", "THEMES", "TEMP"})
            test::MakeDirs(nelvo_ + "/DATA/" + sub);
        setenv("NELVO_DRIVE_C", dir_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        test::StartPlatform();
    }
    // Clears both variables so that a later test in the same process does not inherit the path of
    // a directory that belonged to this one.
    void TearDown() override {
        unsetenv("NELVO_DRIVE_C");
        unsetenv("NELVO110");
    }

    // Host paths of files under C:\NELVO, named with backslashes.
    std::string Host(std::string relative) const {
        // The argument is taken by value because it is changed in place: DATA\CONFIG\TEST.CFG
        // becomes DATA/CONFIG/TEST.CFG, and nelvo_ goes in front.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return nelvo_ + "/" + relative;
    }
    void Put(const std::string& relative, const std::string& bytes) const {
        test::WriteFile(Host(relative), bytes);
    }
    std::string Get(const std::string& relative) const { return test::ReadFile(Host(relative)); }
    bool Exists(const std::string& relative) const { return test::Exists(Host(relative)); }

    // Must stay declared before nelvo_, whose initialiser calls dir_.path(); members are
    // initialised in the order of declaration.
    test::TempDir dir_;
    std::string nelvo_ = dir_.path() + "/NELVO";
};

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file at all
    std::string key;
    std::string expected;  // the default is always "dflt"
};
// Cases show by name in test listings.
[[maybe_unused]] void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases treat a file as items parted by commas and line ends, where an item starting with $ is
// a key and the next item its value, even on the next line. In $A,"v"junk,$B,"w" the text after
// the closing quote is dropped up to the comma, so $B is still a key. Texts holding a NUL need the
// s suffix, as a plain literal would end at the NUL. The bytes C4 and E4 differ by 0x20 just as
// ASCII capitals and small letters do, so folding case by that bit alone would wrongly match them.
const ReadCase kReadCases[] = {
    {"KeyIgnoresCase", "$themefile,\"Blue\"\r\n", "ThemeFile", "Blue"},
    {"FirstOfTwoLinesWins", "$A,\"1\"\r\n$a,\"2\"\r\n", "A", "1"},
    {"MissingKey", "$A,\"1\"\r\n", "B", "dflt"},
    {"MissingFile", std::nullopt, "A", "dflt"},
    {"EmptyFile", "", "A", "dflt"},
    {"ValueWithComma", "$Path,\"C:\\DOS,C:\\BIN\"\r\n", "Path", "C:\\DOS,C:\\BIN"},
    {"EmptyValue", "$A,\"\"\r\n", "A", ""},
    {"TwoWordNoteSkipped", "Hello,World\r\n$Hello,\"v\"\r\n", "Hello", "v"},
    {"NoteIsNoKey", "Hello,World\r\n", "Hello", "dflt"},
    {"KeyWithoutDollarIsNoKey", "A,\"1\"\r\n", "A", "dflt"},
    {"BlanksAroundItems", "  $A  ,  \"v w\"  \r\n", "A", "v w"},
    {"UnquotedValueLosesTrailingBlanks", "$A, plain value  \r\n", "A", "plain value"},
    {"QuotedKeyItem", "\"$A\",\"v\"\r\n", "A", "v"},
    {"ValueOnTheNextLine", "$A\r\n\"v\"\r\n", "A", "v"},
    {"StrayQuoteRunsToLineEnd", "$A,\"open\r\n$B,\"2\"\r\n", "A", "open"},
    {"LineAfterStrayQuote", "$A,\"open\r\n$B,\"2\"\r\n", "B", "2"},
    {"QuoteInsideUnquotedItem", "$A,ab\"cd\"\r\n", "A", "ab\"cd\""},
    {"JunkAfterClosingQuote", "$A,\"v\"junk,$B,\"w\"\r\n", "B", "w"},
    {"KeyAtEndWithoutValue", "$B,\"1\"\r\n$A", "A", ""},
    {"KeyAtEndWithComma", "$B,\"1\"\r\n$A,", "A", ""},
    {"DollarAlone", "$\r\n", "A", "dflt"},
    {"CrOnly", "$A,\"1\"\r$B,\"2\"\r", "B", "2"},
    {"LfOnly", "$A,\"1\"\n$B,\"2\"\n", "B", "2"},
    {"NoFinalLineEnd", "$A,\"1\"", "A", "1"},
    {"BlankLinesBetween", "\r\n\r\n$A,\"1\"\r\n\r\n", "A", "1"},
    {"BinaryJunkBefore", "\x01\xff\x80\x00junk,\x7f\r\n$A,\"v\"\r\n"s, "A", "v"},
    {"NulInValue", "$A,\"a\0z\"\r\n"s, "A", "a\0z"s},
    {"OnlyAsciiChangesCase", "$\xc4K,\"1\"\r\n", "\xe4k", "dflt"},
};

// Joins the fixture to the case table, so each row runs as a test of its own with a fresh
// directory.
class ReadSettingCase : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSettingCase, Reads) {
    const ReadCase& c = GetParam();
    // A case with nullopt leaves the file absent, while an empty string creates a file of no
    // bytes. In that second case the first read below deletes the file, so the second read meets a
    // missing one and must still give the default.
    if (c.file) Put(kCfg, *c.file);
    EXPECT_EQ(ReadSetting(kCfg, c.key, "dflt"), c.expected);
    // The same through a name that holds the install directory.
    EXPECT_EQ(ReadSetting("C:\\NELVO\\"s + kCfg, c.key, "dflt"), c.expected);
}

// The lambda turns the case name into the test name, so GoogleTest requires names in the table to
// be unique and made of letters and digits, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Settings, ReadSettingCase, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading has a side effect here: a file of no bytes is removed from the disk, so afterwards it
// cannot be told from one that never existed.
TEST_F(SettingsTest, ReadingAnEmptyFileDeletesIt) {
    Put(kCfg, "");
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "d");
    EXPECT_FALSE(Exists(kCfg));
}

TEST_F(SettingsTest, OnlyAnExactInstallPrefixIsCut) {
    Put(kCfg, "$A,\"1\"\r\n");
    EXPECT_EQ(ReadSetting("c:\\nelvo\\"s + kCfg, "A", "d"), "d");  // becomes C:\NELVO\c:\nelvo\...
    EXPECT_EQ(ReadSetting("C:\\NELVO\\", "A", "d"), "d");          // not longer than the prefix
}

TEST_F(SettingsTest, LargeFileIsScannedToTheEnd) {
    std::string junk;
    // The bytes run through 0 to 250 again and again, so the junk holds NULs, quotes, commas and
    // line ends. The dollar sign is swapped for x so that nothing in the junk can start a key of
    // its own and hide the $A at the end.
    for (int i = 0; i < 200000; ++i) junk += static_cast<char>(i % 251 == '$' ? 'x' : i % 251);
    Put(kCfg, junk + "\r\n" + junk + "\r\n$A,\"found\"\r\n");
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "found");
    // The rewrite has to carry about 400,000 bytes of junk through and still leave the key where
    // the next read finds it.
    EXPECT_EQ(WriteSetting(kCfg, "A", "again"), kTrue);
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "again");
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file at all
    std::string key;
    std::string value;
    std::string after;
};
// Cases show by name in test listings.
[[maybe_unused]] void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// A write rebuilds the file from its items: a key and its value share a line with the value in
// quotes, notes get a line each, and lines end in CR LF. So Hello,World comes back as two lines. A
// matching key keeps its own spelling, and a repeated key is changed or removed on both lines. An
// empty value removes a key, and if the key is missing the file is still normalised; with no file
// to start from it writes $Key,"" instead.
const WriteCase kWriteCases[] = {
    {"ReplacedInPlaceKeepingTheKey", "$A,\"1\"\r\n$themefile,\"Blue\"\r\n$B,\"2\"\r\n", "ThemeFile",
     "Red", "$A,\"1\"\r\n$themefile,\"Red\"\r\n$B,\"2\"\r\n"},
    {"BothLinesReplaced", "$K,\"1\"\r\n$X,\"x\"\r\n$k,\"2\"\r\n", "K", "3",
     "$K,\"3\"\r\n$X,\"x\"\r\n$k,\"3\"\r\n"},
    {"BothLinesRemoved", "$K,\"1\"\r\n$X,\"x\"\r\n$k,\"2\"\r\n", "K", "", "$X,\"x\"\r\n"},
    {"AppendedWhenMissing", "$A,\"1\"\r\n", "New", "v", "$A,\"1\"\r\n$New,\"v\"\r\n"},
    {"EmptyValueForMissingKeyNormalises", "  $A , \"1\" junk\r\n$B,2", "C", "",
     "$A,\"1\"\r\n$B,\"2\"\r\n"},
    {"NewFile", std::nullopt, "Key", "v", "$Key,\"v\"\r\n"},
    {"EmptyValueToMissingFile", std::nullopt, "Key", "", "$Key,\"\"\r\n"},
    {"EmptyFileCountsAsMissing", "", "Key", "v", "$Key,\"v\"\r\n"},
    {"ValueWithComma", "$A,\"1\"\r\n", "Path", "C:\\DOS,C:\\BIN",
     "$A,\"1\"\r\n$Path,\"C:\\DOS,C:\\BIN\"\r\n"},
    {"TwoWordNoteBecomesTwoLines", "Hello,World\r\n$A,\"1\"\r\n", "A", "2",
     "Hello\r\nWorld\r\n$A,\"2\"\r\n"},
    {"NoteLosesItsQuotes", "\"one, two\"\r\n", "A", "1", "one, two\r\n$A,\"1\"\r\n"},
    {"CrOnly", "$A,\"1\"\r$B,\"2\"\r", "B", "3", "$A,\"1\"\r\n$B,\"3\"\r\n"},
    {"LfOnly", "$A,\"1\"\n$B,\"2\"\n", "B", "3", "$A,\"1\"\r\n$B,\"3\"\r\n"},
    {"KeyAtEndGetsAnEmptyValue", "$A,\"1\"\r\n$Z", "A", "2", "$A,\"2\"\r\n$Z,\"\"\r\n"},
    {"StrayQuoteIsClosed", "$A,\"open\r\n$B,\"2\"\r\n", "B", "3", "$A,\"open\"\r\n$B,\"3\"\r\n"},
    {"TrailingBlankLinesGo", "$A,\"1\"\r\n\r\n\r\n", "A", "1", "$A,\"1\"\r\n"},
    {"ValueOnTheNextLineJoinsItsKey", "$A\r\n\"v\"\r\n", "B", "2", "$A,\"v\"\r\n$B,\"2\"\r\n"},
    {"BinaryJunkKept", "\x01\xff,\x80\r\n$A,\"1\"\r\n"s, "A", "2",
     "\x01\xff\r\n\x80\r\n$A,\"2\"\r\n"s},
    // Quotes that keep what the file says stay.
    {"KeyWithACommaKeepsItsQuotes", "\"$A,B\",\"1\"\r\n", "C", "2",
     "\"$A,B\",\"1\"\r\n$C,\"2\"\r\n"},
    {"KeyEndingInABlankStaysAnotherKey", "\"$ThemeFile \",\"x\"\r\n", "ThemeFile", "Ocean",
     "\"$ThemeFile \",\"x\"\r\n$ThemeFile,\"Ocean\"\r\n"},
    {"NoteThatWouldMakeAKeyKeepsItsQuotes", "\"one, $A\",\"x\"\r\n\" $B\"\r\n", "C", "2",
     "\"one, $A\"\r\nx\r\n\" $B\"\r\n$C,\"2\"\r\n"},
};

class WriteSettingCase : public SettingsTest, public ::testing::WithParamInterface<WriteCase> {};

// Compares whole files byte for byte, so quotes matter too. An item keeps its quotes when it would
// read differently without them: "$A,B" would split into the key $A with the value B, and
// "$ThemeFile " would lose its blank and turn into the key ThemeFile.
TEST_P(WriteSettingCase, Rewrites) {
    const WriteCase& c = GetParam();
    // The starting state is put back on each pass, because the first pass has already rewritten
    // the file.
    for (const std::string& name : {std::string(kCfg), "C:\\NELVO\\"s + kCfg}) {
        SCOPED_TRACE(name);
        if (c.before) {
            Put(kCfg, *c.before);
        } else {
            // On the second pass this removes the file that the first pass created. On the first
            // pass there is nothing to remove, which std::filesystem::remove reports by returning
            // false and not by an exception.
            fs::remove(Host(kCfg));
        }
        EXPECT_EQ(WriteSetting(name, c.key, c.value), kTrue);
        EXPECT_EQ(Get(kCfg), c.after);
        // The temporary file has the name of the settings file with the extension TMP, and must be
        // gone once the write has succeeded.
        EXPECT_FALSE(Exists("DATA\\CONFIG\\TEST.TMP"));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, WriteSettingCase, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, WrittenValuesReadBack) {
    for (const std::string value : {"1", "C:\\DOS,C:\\BIN", "  padded  ", "a,b,,c", "x\x01y"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(WriteSetting(kCfg, "Key", value), kTrue);
        // Writing a second key sends the first value through the reader and the writer once more,
        // so the value has to survive a rewrite and not just the first write. The blanks of "
        // padded  " last because values are written in quotes.
        ASSERT_EQ(WriteSetting(kCfg, "Other", "o"), kTrue);
        EXPECT_EQ(ReadSetting(kCfg, "KEY", "d"), value);
        EXPECT_EQ(ReadSetting(kCfg, "Other", "d"), "o");
    }
    // An empty value removes the line, so the next read gives the default and not an empty string.
    EXPECT_EQ(WriteSetting(kCfg, "key", ""), kTrue);
    EXPECT_EQ(ReadSetting(kCfg, "Key", "d"), "d");
    EXPECT_EQ(Get(kCfg), "$Other,\"o\"\r\n");
}

// ---------------------------------------------------------------------------
// Failed writes leave the old file as it was and no temporary file

const std::string kOld = "$A,\"1\"\r\nnote\r\n$B,\"2\"\r\n";

TEST_F(SettingsTest, TemporaryNameTakenByAFolder) {
    Put(kCfg, kOld);
    // With a folder under the temporary name the temporary file cannot be created, so the write
    // has to give up before it touches the settings file. Cleaning up must not remove the folder
    // either, as it was there before.
    test::MakeDirs(Host("DATA\\CONFIG\\TEST.TMP"));
    EXPECT_EQ(WriteSetting(kCfg, "A", "9"), kFalse);
    EXPECT_EQ(Get(kCfg), kOld);
    EXPECT_TRUE(fs::is_directory(Host("DATA\\CONFIG\\TEST.TMP")));
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "1");
}

TEST_F(SettingsTest, FolderThatIsAFile) {
    Put(kCfg, kOld);
    // The path goes on below TEST.CFG, which is a regular file, so nothing can be created there.
    EXPECT_EQ(WriteSetting(kCfg + "\\INNER.CFG"s, "A", "9"), kFalse);
    EXPECT_EQ(Get(kCfg), kOld);
}

TEST_F(SettingsTest, SettingsNameTakenByAFolder) {
    // Here the name of the settings file itself is a folder, so there is nothing a finished file
    // could replace. The write must fail, keep the folder and leave no TEST.TMP behind.
    test::MakeDirs(Host(kCfg));
    EXPECT_EQ(WriteSetting(kCfg, "A", "9"), kFalse);
    EXPECT_TRUE(fs::is_directory(Host(kCfg)));
    EXPECT_FALSE(Exists("DATA\\CONFIG\\TEST.TMP"));
}

TEST_F(SettingsTest, MissingFolder) {
    EXPECT_EQ(WriteSetting("DATA\\NOWHERE\\TEST.CFG", "A", "9"), kFalse);
    // A write creates a missing file but not a missing folder.
    EXPECT_FALSE(Exists("DATA\\NOWHERE"));
}

TEST_F(SettingsTest, FileNamedTmpIsNotItsOwnTemporary) {
    Put("DATA\\CONFIG\\TEST.TMP", kOld);
    // The temporary name made from TEST.TMP is TEST.TMP again. Opening it for writing would
    // destroy the text still to be read, so the write is refused and the file stays whole.
    EXPECT_EQ(WriteSetting("DATA\\CONFIG\\TEST.TMP", "A", "9"), kFalse);
    EXPECT_EQ(Get("DATA\\CONFIG\\TEST.TMP"), kOld);
}

TEST_F(SettingsTest, WriteThatFailsHalfway) {
    // A file size limit makes the writes to the temporary file fail past
    // its first bytes.
    std::string old = kOld;
    // Each line is at least 20 bytes long, so the file grows past 2,000 bytes, far above the limit
    // of 64 set below. It has to be put on disk before the limit applies.
    for (int i = 0; i < 100; ++i) old += "$Key" + std::to_string(i) + ",\"some value\"\r\n";
    Put(kCfg, old);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowering the soft limit alone lets the process raise it again afterwards without special
    // rights.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. While it is ignored, a write past the limit returns an
    // error, which WriteSetting can then report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Flag result = WriteSetting(kCfg, "A", "9");
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own. The result is kept in a variable for that reason.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, kFalse);
    EXPECT_EQ(Get(kCfg), old);
    EXPECT_FALSE(Exists("DATA\\CONFIG\\TEST.TMP"));
}

// What is kept of a file is true only while it is the same file: a change
// shows at the next read, however small.
TEST_F(SettingsTest, AChangeShowsAtTheNextRead) {
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "d");
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "d");  // still missing
    Put(kCfg, "$A,\"1\"\r\n");
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "1");
    // Since the length does not change, comparing sizes alone would go on giving the old value.
    Put(kCfg, "$A,\"2\"\r\n");  // the same length
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "2");
    ASSERT_EQ(WriteSetting(kCfg, "A", "3"), kTrue);
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "3");
    fs::remove(Host(kCfg));
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "d");
    Put(kCfg, "$a,\"4\"\r\n");
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "4");
}

// What a file holds is kept while it is the same file, so each way of
// changing it must show: rewritten in place to the same length within the
// same second, and replaced by another file under the same name with the
// very same length and modification time.
TEST_F(SettingsTest, AKeptFileIsReadAnewWhenItChangesInAnyWay) {
    // Both stamps lie in the same second and differ by 100 nanoseconds, so a comparison of whole
    // seconds cannot tell them apart.
    const timespec same[2] = {{1000000000, 100}, {1000000000, 100}};
    const timespec later[2] = {{1000000000, 200}, {1000000000, 200}};
    Put(kCfg, "$A,\"1\"\r\n");
    ASSERT_EQ(utimensat(AT_FDCWD, Host(kCfg).c_str(), same, 0), 0);
    // This read matters for more than its result: it lets the contents be kept, so that the steps
    // below can show when they are out of date.
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "1");

    Put(kCfg, "$A,\"2\"\r\n");
    ASSERT_EQ(utimensat(AT_FDCWD, Host(kCfg).c_str(), later, 0), 0);
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "2") << "rewritten within the same second";

    const std::string other = Host("DATA\\CONFIG\\OTHER.CFG");
    test::WriteFile(other, "$A,\"3\"\r\n");
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), later, 0), 0);
    // The new file has the same length and modification time as the old one, so those two cannot
    // reveal the swap. It is a different file on disk, though, with its own inode.
    fs::rename(other, Host(kCfg));
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "3") << "replaced by rename, same length and time";

    // Rewritten in place with its length and times put back, as cp -p,
    // tar and rsync -t leave a file: only its change time tells.
    test::WriteFile(Host(kCfg), "$A,\"4\"\r\n");
    // utimensat can set the access and modification times but not the change time, which the
    // system moves on by itself.
    ASSERT_EQ(utimensat(AT_FDCWD, Host(kCfg).c_str(), later, 0), 0);
    EXPECT_EQ(ReadSetting(kCfg, "A", "d"), "4") << "rewritten in place, same length and time";
}

// A big file loses nothing when a key is written: every line comes back, and
// an item too long to take whole is never cut; the file stays as it was.
TEST_F(SettingsTest, WritingABigFileLosesNothing) {
    std::string big;
    // The lines are already in the form a write gives, so the result can be compared with the
    // input plus one line at the end.
    for (int i = 0; i < 200000; ++i)
        big += "$Key" + std::to_string(i) + ",\"value " + std::to_string(i) + "\"\r\n";
    Put(kCfg, big);
    ASSERT_EQ(WriteSetting(kCfg, "New", "1"), kTrue);
    EXPECT_EQ(Get(kCfg), big + "$New,\"1\"\r\n");
    EXPECT_EQ(ReadSetting(kCfg, "Key199999", "d"), "value 199999");

    std::string huge = "$A,\"1\"\r\n" + std::string(pc::kTextLimit + 10, 'x') + "\r\n";
    Put(kCfg, huge);
    // The key to change is short and easy to find, yet the write as a whole must fail, because the
    // long note after it could not be copied in full.
    EXPECT_EQ(WriteSetting(kCfg, "A", "2"), kFalse);
    EXPECT_EQ(Get(kCfg), huge);
    EXPECT_FALSE(Exists("DATA\\CONFIG\\TEST.TMP"));
}

// ---------------------------------------------------------------------------
// Numbers in settings

TEST(SettingNumberTest, LeadingNumber) {
    // Leading blanks and tabs are skipped, then comes the longest part that forms a number. An
    // exponent starts with E or D and counts only if digits follow, so 1e+ is 1. Text without a
    // number gives 0, and 0x10 stops at the x. Exponents too big for an integer must still end at
    // infinity or 0. The finite results are exact in binary, so plain equality is enough.
    const std::pair<const char*, double> cases[] = {
        {"7", 7},
        {"7.5", 7.5},
        {"  -12.25xyz", -12.25},
        {"+3", 3},
        {"\t9", 9},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1e2", 100},
        {"1E+2", 100},
        {"2.5e-1", 0.25},
        {"1D3", 1000},
        {"1e", 1},
        {"1e+", 1},
        {"12,5", 12},
        {"0x10", 0},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"--1", 0},
        {"+.e1", 0},
        {"1e-999", 0},
        {"000", 0},
        {"0.000", 0},
        {"1e99999999999999999999", HUGE_VAL},
        {"-1e999", -HUGE_VAL},
        {"0.0000000001e-400", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SettingNumber(text), expected) << '"' << text << '"';
    }
    std::string many(400, '9');
    // 400 nines are close to 1e400, beyond the largest double of about 1.8e308. The next line
    // scales the same digits to about 1e-400, below the smallest double, and expects 0.
    EXPECT_EQ(SettingNumber(many), HUGE_VAL);
    EXPECT_EQ(SettingNumber("0." + many + "e-400"), 0.0);
    // A NUL ends the number as a letter would, so the 5 after it does not count.
    EXPECT_EQ(SettingNumber("1\0z5"s), 1);
}

TEST(SettingNumberTest, RoundHalfEven) {
    // Ties go to the even neighbour: 6.5 gives 6, 7.5 gives 8 and -2.5 gives -2. Other values go
    // to the nearest whole number, those beyond int stop at its limits, and NaN gives 0.
    const std::pair<double, int> cases[] = {
        {7.5, 8},
        {6.5, 6},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {-0.4, 0},
        {-0.6, -1},
        {15, 15},
        {117.5, 118},
        {66.5, 66},
        {1e300, INT_MAX},
        {-HUGE_VAL, INT_MIN},
        {HUGE_VAL, INT_MAX},
        {std::nan(""), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
}

// ---------------------------------------------------------------------------
// Loading the theme

// The roles in the order the theme file is read.
std::array<int, 13> Roles() {
    // Returns a copy of the current colours, so it has to be called after LoadTheme. The positions
    // must match kRoleKeys, kBuiltIn and the rows of kThemeCases; index 2, for example, is
    // ClrWindow in all of them.
    return {Theme.ClrDesktop,      Theme.ClrDesktopText, Theme.ClrWindow,     Theme.ClrButton,
            Theme.ClrTextbox,      Theme.ClrTextboxText, Theme.ClrWindowText, Theme.ClrTitlebar,
            Theme.ClrTitlebarText, Theme.Clr3DLight,     Theme.Clr3DShadow,   Theme.ClrSelect,
            Theme.ClrSelectText};
}
constexpr std::array<const char*, 13> kRoleKeys = {
    "ClrDesktop",     "ClrDesktopText", "ClrWindow",    "ClrButton",       "ClrTextbox",
    "ClrTextboxText", "ClrWindowText",  "ClrTitlebar",  "ClrTitlebarText", "Clr3DLight",
    "Clr3DShadow",    "ClrSelect",      "ClrSelectText"};
// The colours that hold wherever no theme file supplies a key. A theme that sets just ClrWindow to
// 9 gives this list with the third number changed.
constexpr std::array<int, 13> kBuiltIn = {3, 0, 7, 7, 15, 0, 0, 0, 15, 7, 8, 1, 15};

struct ThemeCase {
    const char* name;
    std::optional<std::string> config;  // NELVO.CFG
    // Written in capitals although the setting may not be: the value Mix has to find MIX.THM.
    std::string themeFile;              // under DATA\THEMES
    std::optional<std::string> theme;
    // Follows the ThemeFile setting even if no such file exists, as the case Gone shows; without
    // the setting it is Default.
    std::string active;
    std::array<int, 13> roles;
};
// Cases show by name in test listings.
[[maybe_unused]] void PrintTo(const ThemeCase& c, std::ostream* os) {
    *os << c.name;
}

// In the Odd case 7.5 becomes 8 and 6.5 becomes 6 by rounding to even, " 12abc" gives 12, and junk
// gives 0. A key that is present with an empty value also gives 0 and not the built-in colour, as
// Clr3DShadow shows. Colours are not held to 0 to 15, so 300 and -2 pass through, but 1e9 stops at
// 32767.
const ThemeCase kThemeCases[] = {
    {"NothingAtAll", std::nullopt, "DEFAULT.THM", std::nullopt, "Default", kBuiltIn},
    {"NoThemeFileKey",
     "$Other,\"1\"\r\n",
     "DEFAULT.THM",
     "$ClrDesktop,\"5\"\r\n",
     "Default",
     {5, 0, 7, 7, 15, 0, 0, 0, 15, 7, 8, 1, 15}},
    {"ThemeFileMissing", "$ThemeFile,\"Gone\"\r\n", "OTHER.THM", "$ClrDesktop,\"5\"\r\n", "Gone",
     kBuiltIn},
    {"OnlyClrWindow",
     "$themefile,\"Mix\"\r\n",
     "MIX.THM",
     "$ClrWindow,\"9\"\r\n",
     "Mix",
     {3, 0, 9, 7, 15, 0, 0, 0, 15, 7, 8, 1, 15}},
    {"NumbersRoundedJunkZero",
     "$ThemeFile,\"Odd\"\r\n",
     "ODD.THM",
     "$ClrDesktop,\"7.5\"\r\n$ClrWindow,\"6.5\"\r\n$ClrButton,\"junk\"\r\n"
     "$ClrTextbox,\" 12abc\"\r\n$ClrSelect,\"-2.5\"\r\n$ClrTitlebar,\"300\"\r\n"
     "$ClrSelectText,\"1e9\"\r\n$Clr3DShadow,\"\"\r\n",
     "Odd",
     {8, 0, 6, 0, 12, 0, 0, 300, 15, 7, 0, -2, 32767}},
    {"EmptyThemeFile", "$ThemeFile,\"Empty\"\r\n", "EMPTY.THM", "", "Empty", kBuiltIn},
};

class LoadThemeCase : public SettingsTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(LoadThemeCase, Loads) {
    const ThemeCase& c = GetParam();
    if (c.config) Put("DATA\\CONFIG\\NELVO.CFG", *c.config);
    if (c.theme) Put("DATA\\THEMES\\" + c.themeFile, *c.theme);
    // Theme is shared by all tests in the process, so the cases that expect built-in colours also
    // show that loading resets whatever an earlier theme left behind.
    LoadTheme();
    EXPECT_EQ(Theme.ActiveTheme, c.active);
    EXPECT_EQ(Roles(), c.roles);
}

INSTANTIATE_TEST_SUITE_P(Settings, LoadThemeCase, ::testing::ValuesIn(kThemeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The themes that ship with the shell

double Luminance(int colour) {
    // The colour is packed as red, green and blue from the high byte down, which is why the loop
    // shifts by 16, 8 and 0.
    unsigned rgb = test::VgaRgb(colour);
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
        // Undoes the sRGB curve, since the channels can be added up only as linear light. Very
        // dark values lie on the straight part of the curve.
        c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        // The weights add up to 1, so white gives 1 and black gives 0.
        sum += weights[i] * c;
    }
    return sum;
}

// 1 for one colour on itself, 21 for black on white.
double Contrast(int a, int b) {
    double la = Luminance(a), lb = Luminance(b);
    // Taking the larger value on top makes the order of the arguments irrelevant. The 0.05 keeps
    // black from dividing by zero and sets the top of the range: 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SettingsTest, ShippedThemes) {
    fs::path source = fs::path(NELVO_SOURCE_DIR) / "data" / "DATA" / "THEMES";
    std::vector<fs::path> themes;
    for (const auto& entry : fs::directory_iterator(source)) themes.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the output the same from run to run.
    std::sort(themes.begin(), themes.end());
    EXPECT_GE(themes.size(), 8u);
    // Without this file the comparison with kBuiltIn further down would silently be skipped.
    ASSERT_TRUE(std::count(themes.begin(), themes.end(), source / "DEFAULT.THM"));

    for (const fs::path& path : themes) {
        std::string file = path.filename().string();
        SCOPED_TRACE(file);
        std::string stem = path.stem().string();
        ASSERT_EQ(path.extension().string(), ".THM");
        // Eight characters is the DOS limit for a name before its extension.
        EXPECT_LE(stem.size(), 8u);
        EXPECT_TRUE(std::none_of(stem.begin(), stem.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        })) << "file names are in capitals";
        std::string bytes = test::ReadFile(path.string());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Together with the test for CR below, this lets line ends through only as CR LF
            // pairs.
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR";
            }
            if (bytes[i] == '\r') {
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF";
            }
        }
        // The theme is copied into the temporary install, so the rewrite at the end of the loop
        // works on the copy and not on the source tree.
        Put("DATA\\THEMES\\" + file, bytes);
        std::string theme = "DATA\\THEMES\\" + file;

        EXPECT_NE(ReadSetting(theme, "ThemeName", ""), "");
        EXPECT_NE(ReadSetting(theme, "ThemeAuthor", ""), "");
        for (const char* key : kRoleKeys) {
            std::string text = ReadSetting(theme, key, "missing");
            // The text must equal its own number written out again, which rules out forms such as
            // 07, 7.0 or a trailing blank. A key that is absent fails as well, because "missing"
            // reads as 0.
            EXPECT_EQ(text, std::to_string(RoundHalfEven(SettingNumber(text)))) << key;
        }

        Put("DATA\\CONFIG\\NELVO.CFG", "$ThemeFile,\"" + stem + "\"\r\n");
        LoadTheme();
        EXPECT_EQ(Theme.ActiveTheme, stem);
        for (int role : Roles()) {
            // Themes have to stay within the 16 VGA colours, a range LoadTheme itself does not
            // enforce.
            EXPECT_GE(role, 0);
            EXPECT_LE(role, 15);
        }
        if (stem == "DEFAULT") {
            // Keeps the shipped default and the built-in colours equal, so the shell looks the
            // same with or without DEFAULT.THM.
            EXPECT_EQ(Roles(), kBuiltIn);
        }

        // Every text against what it is drawn on.
        const struct {
            // The pairs are filled from Theme after this theme was loaded. Button captions have no
            // colour role of their own and are checked with the window text colour.
            const char* what;
            int text, ground;
        } pairs[] = {
            {"desktop text", Theme.ClrDesktopText, Theme.ClrDesktop},
            {"window text", Theme.ClrWindowText, Theme.ClrWindow},
            {"button caption", Theme.ClrWindowText, Theme.ClrButton},
            {"text box text", Theme.ClrTextboxText, Theme.ClrTextbox},
            {"caption", Theme.ClrTitlebarText, Theme.ClrTitlebar},
            {"selected text", Theme.ClrSelectText, Theme.ClrSelect},
        };
        // 4.5 is the least contrast that WCAG level AA asks for in text of normal size.
        for (const auto& pair : pairs)
            EXPECT_GE(Contrast(pair.text, pair.ground), 4.5) << pair.what;
        // The 3-D edges show.
        EXPECT_NE(Theme.Clr3DShadow, Theme.ClrWindow);
        EXPECT_NE(Theme.Clr3DShadow, Theme.ClrButton);
        EXPECT_NE(Theme.Clr3DLight, Theme.Clr3DShadow);

        // The file is in the form a rewrite gives.
        EXPECT_EQ(WriteSetting(theme, "ClrDesktop", std::to_string(Theme.ClrDesktop)), kTrue);
        // Writing back the value the file already holds must not change a byte, so a user's first
        // change to a shipped theme alters nothing but the line concerned.
        EXPECT_EQ(Get(theme), bytes);
    }
}

}  // namespace
