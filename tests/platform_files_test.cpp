// The DOS file namespace of the platform: drives, paths, open files, the
// text reader, directory operations and block images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Fixture that gives each test its own temporary tree with two folders, mapped as drives C: and D:
// through environment variables. The environment and the working directory belong to the whole
// process, so TearDown has to undo both, and two of these tests cannot share a process at the same
// moment. Tests compare the namespace's answers with what Put, Get and Names see directly on the
// host.
class DosFilesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string;
        // afterwards it holds the name of the new directory.
        std::string pattern = (fs::temp_directory_path() / "nelvo_files_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Expected host paths are compared as strings, so the root is taken with its symbolic
        // links resolved, in case the temporary directory is itself reached through one.
        top_ = fs::canonical(pattern);
        c_ = top_ / "c";
        d_ = top_ / "d";
        fs::create_directories(c_);
        fs::create_directories(d_);
        // Taken before the working directory changes, since TearDown has to return there.
        oldCwd_ = fs::current_path();
        fs::current_path(top_);  // outside every drive
        Map({{'C', c_}, {'D', d_}});
    }

    void TearDown() override {
        // Leave the tree before removing it, so that the process is not left in a deleted
        // directory.
        fs::current_path(oldCwd_);
        // Clears all 26 letters, because tests also map others than C and D, such as E and F, and
        // the variables would outlast the test.
        for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv(Variable(letter).c_str());
        std::error_code ignored;
        // The overload with an error code does not throw, so a leftover directory does not fail a
        // test.
        fs::remove_all(top_, ignored);
    }

    // The s suffix makes the literal a std::string, so the plus appends the letter; with a plain
    // literal it would move a pointer instead.
    static std::string Variable(char letter) { return "NELVO_DRIVE_"s + letter; }

    // Maps exactly these drives and starts the namespace afresh.
    static void Map(const std::vector<std::pair<char, fs::path>>& drives) {
        // Without this, drives of an earlier call would remain mapped beside the new ones.
        for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv(Variable(letter).c_str());
        for (const auto& [letter, dir] : drives) setenv(Variable(letter).c_str(), dir.c_str(), 1);
        // Comes after the variables are set. The working directory must be in place by now too,
        // since it decides the starting drive and its current directory.
        test::StartPlatform();
    }

    // Creates missing parent folders and writes the bytes unchanged. The stream closes on return,
    // so the contents are on disk before the namespace opens the file.
    static void Put(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Reads through stream buffer iterators, which keep blanks, line ends and NULs. A file that
    // cannot be opened gives an empty string, so existence needs a check of its own.
    static std::string Get(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Gives the names as the host spells them, folders and links included. The set removes any
    // dependence on the order in which the host lists them.
    static std::set<std::string> Names(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Every line of a file, read through the namespace.
    static std::vector<std::string> Lines(const std::string& dosPath) {
        std::vector<std::string> lines;
        int handle = pc::FileOpen(dosPath, pc::FileMode::Input);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one.
        // After a failed open the first read fails and the result is empty.
        EXPECT_GT(handle, 0);
        std::string line;
        while (pc::FileLineInput(handle, line)) lines.push_back(line);
        // The read that fails at the end must also clear its output, so that the previous line
        // cannot be taken for a new one.
        EXPECT_EQ(line, "");
        EXPECT_TRUE(pc::FileEof(handle));
        pc::FileClose(handle);
        return lines;
    }

    // The counterpart of Lines for comma separated items: it reads until FileInputItem fails and
    // expects the output string to be cleared by that last call.
    static std::vector<std::string> Items(const std::string& dosPath) {
        std::vector<std::string> items;
        int handle = pc::FileOpen(dosPath, pc::FileMode::Input);
        EXPECT_GT(handle, 0);
        std::string item;
        while (pc::FileInputItem(handle, item)) items.push_back(item);
        EXPECT_EQ(item, "");
        pc::FileClose(handle);
        return items;
    }

    // Selects VGA planes. For each pair of ports the index port must be written first, as it picks
    // the register that the data port then sets: 4 of the graphics controller is the plane for
    // reads (0 to 3), 2 of the sequencer is the mask for writes, where bit n enables plane n. A
    // mask of 0xF writes all four at once.
    static void SelectPlanes(int readPlane, int writeMask) {
        pc::OutPort(0x3CE, 4);
        pc::OutPort(0x3CF, static_cast<uint8_t>(readPlane));
        pc::OutPort(0x3C4, 2);
        pc::OutPort(0x3C5, static_cast<uint8_t>(writeMask));
    }

    fs::path top_, c_, d_, oldCwd_;
};

TEST_F(DosFilesTest, HostPathMatchesNamesWithoutRegardToCase) {
    Put(c_ / "Data" / "Config" / "nelvo.cfg", "x");
    // Names that differ only in case are separate files here, so this test needs a host file
    // system that tells case apart.
    for (const char* name : {"ABC", "Abc", "abc"}) Put(c_ / "dup" / name, name);
    // Created out of byte order, so the choice cannot come from creation order. Capitals sort
    // before small letters, which puts XYz first, and both XYZ and xYZ, having no exact match,
    // must find it.
    for (const char* name : {"xYz", "xyz", "XyZ", "xyZ", "XYz"}) Put(c_ / "dup2" / name, name);

    struct Row {
        std::string dos;
        fs::path host;  // empty: no host file at all
    };
    // Each part of a path is looked up by itself, and a part that is missing keeps the spelling it
    // was asked with. The rows without a drive letter count on C: being current at its root, which
    // holds because the test runs from outside both drives.
    const Row rows[] = {
        {"C:\\DATA\\CONFIG\\NELVO.CFG", c_ / "Data/Config/nelvo.cfg"},
        {"c:/data/config/Nelvo.Cfg", c_ / "Data/Config/nelvo.cfg"},
        {"C:\\.\\DATA\\.\\\\CONFIG\\NELVO.CFG", c_ / "Data/Config/nelvo.cfg"},
        {"C:\\DATA\\CONFIG\\NELVO.TMP", c_ / "Data/Config/NELVO.TMP"},  // missing: as written
        {"C:\\New\\Sub\\File.Txt", c_ / "New/Sub/File.Txt"},
        {"C:\\DUP\\Abc", c_ / "dup/Abc"},  // an exact match wins
        {"C:\\DUP\\abc", c_ / "dup/abc"},
        {"C:\\DUP\\aBC", c_ / "dup/ABC"},  // else the first in byte order
        {"C:\\DUP2\\XYZ", c_ / "dup2/XYz"},
        {"C:\\DUP2\\xYZ", c_ / "dup2/XYz"},
        {"C:\\..\\..\\DATA", c_ / "Data"},  // ".." stops at the root
        {"C:\\DATA\\..\\..\\..\\x", c_ / "x"},
        {"C:..", c_},
        {"\\DATA", c_ / "Data"},               // the current drive
        {"data\\config", c_ / "Data/Config"},  // from its current directory
        {"D:", d_},
        {"D:\\", d_},
        {"d:FILE", d_ / "FILE"},
        {"E:\\DATA", {}},  // not mapped
        {"Z:", {}},
        {"C:\\DATA\0X"s, {}},  // no host name holds a NUL
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dos);
        // An empty host path turns into an empty string, which is also what HostPath gives when
        // there is no host name.
        EXPECT_EQ(pc::HostPath(row.dos), row.host.string());
    }
}

TEST_F(DosFilesTest, DosPathNamesHostFilesOnTheirDrive) {
    Put(c_ / "Data" / "nelvo.cfg", "x");
    struct Row {
        std::string host;
        std::string dos;
    };
    // Host names keep their case on the way back. Dots are resolved before the drive is chosen:
    // c/Data/../../d/x climbs out of c and ends in d, so it is D:\x. A host path under no mapped
    // folder gives an empty string.
    const Row rows[] = {
        {c_.string(), "C:\\"},
        {c_.string() + "/", "C:\\"},
        {(c_ / "Data/nelvo.cfg").string(), "C:\\Data\\nelvo.cfg"},
        {(c_ / "Data/NEW.TXT").string(), "C:\\Data\\NEW.TXT"},
        {(c_ / "Data/../../d/x").string(), "D:\\x"},
        {"c/Data", "C:\\Data"},  // relative to the host's working directory
        {top_.string(), ""},
        {"/", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(pc::DosPath(row.host), row.dos);
    }
    // Going to a DOS path and back must give the same host path.
    EXPECT_EQ(pc::HostPath(pc::DosPath((c_ / "Data/nelvo.cfg").string())),
              (c_ / "Data/nelvo.cfg").string());

    // A drive mapped inside another takes what lies in it.
    Map({{'C', c_}, {'E', c_ / "Data"}});
    // Both C: and E: contain this file; the deeper root wins, while the folder above it still
    // belongs to C:.
    EXPECT_EQ(pc::DosPath((c_ / "Data/nelvo.cfg").string()), "E:\\nelvo.cfg");
    EXPECT_EQ(pc::DosPath(c_.string()), "C:\\");

    // A drive mapped through a symbolic link keeps the link in its host paths
    // and knows the host paths behind it.
    fs::create_directory_symlink(c_, top_ / "link");
    // Enters the folder by its real path while the drive is mapped through the link, so the
    // starting directory is found only if the root is compared with its links resolved.
    fs::current_path(c_ / "Data");
    Map({{'C', top_ / "link"}});
    EXPECT_EQ(pc::CurDir(), "C:\\DATA");
    EXPECT_EQ(pc::HostPath("nelvo.cfg"), (top_ / "link/Data/nelvo.cfg").string());
    // Both spellings of a host path, behind the link and through it, must lead to the same drive.
    EXPECT_EQ(pc::DosPath((c_ / "Data/nelvo.cfg").string()), "C:\\Data\\nelvo.cfg");
    EXPECT_EQ(pc::DosPath((top_ / "link/Data").string()), "C:\\Data");
}

TEST_F(DosFilesTest, InitFilesStartsOnTheDriveOfTheWorkingDirectory) {
    fs::create_directories(d_ / "Sub" / "deep");
    fs::create_directories(c_ / "Data");
    struct Row {
        fs::path cwd;
        std::vector<std::pair<char, fs::path>> drives;
        char drive;
        std::string curDir;
    };
    // The starting drive is the one whose root lies deepest around the working directory. If no
    // root contains it, C: is taken when mapped, else the first mapped letter: with F and D given
    // in that order the answer is D. With no drives at all the namespace still reports C:\.
    const Row rows[] = {
        {top_, {{'C', c_}, {'D', d_}}, 'C', "C:\\"},
        {d_ / "Sub" / "deep", {{'C', c_}, {'D', d_}}, 'D', "D:\\SUB\\DEEP"},
        {d_, {{'C', c_}, {'D', d_}}, 'D', "D:\\"},
        {top_, {{'F', c_}, {'D', d_}}, 'D', "D:\\"},  // no C: the first mapped drive
        {c_ / "Data", {{'C', c_}, {'E', c_ / "Data"}}, 'E', "E:\\"},  // the deepest root
        {top_, {}, 'C', "C:\\"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.curDir + " from " + row.cwd.string());
        // Must come before Map, because the working directory is read when the namespace starts.
        fs::current_path(row.cwd);
        Map(row.drives);
        EXPECT_EQ(pc::CurrentDrive(), row.drive);
        EXPECT_EQ(pc::CurDir(), row.curDir);
    }
    // The other drives start at their roots.
    fs::current_path(d_ / "Sub");
    // Only the drive that holds the working directory starts below its root, so D: starts in Sub
    // and C: at its root.
    Map({{'C', c_}, {'D', d_}});
    EXPECT_EQ(pc::CurDir(), "D:\\SUB");
    ASSERT_TRUE(pc::ChDrive('C'));
    EXPECT_EQ(pc::CurDir(), "C:\\");
    // A letter without a backslash means that drive's own current directory, even while C: is the
    // current drive.
    EXPECT_EQ(pc::HostPath("D:x"), (d_ / "Sub/x").string());
}

TEST_F(DosFilesTest, EachDriveKeepsItsOwnCurrentDirectory) {
    Put(c_ / "Data" / "nelvo.cfg", "x");
    fs::create_directories(d_ / "Sub");

    EXPECT_TRUE(pc::ChDir("D:\\SUB"));
    EXPECT_EQ(pc::CurrentDrive(), 'C');  // CD on another drive does not switch drives
    EXPECT_EQ(pc::CurDir(), "C:\\");
    // With no backslash after the colon the name is relative to Sub, the directory just set on D:,
    // although C: is current.
    int handle = pc::FileOpen("D:FILE.TXT", pc::FileMode::Output);
    ASSERT_GT(handle, 0);
    pc::FileClose(handle);
    EXPECT_TRUE(fs::is_regular_file(d_ / "Sub" / "FILE.TXT"));

    EXPECT_TRUE(pc::ChDrive('d'));
    EXPECT_EQ(pc::CurrentDrive(), 'D');
    EXPECT_EQ(pc::CurDir(), "D:\\SUB");
    EXPECT_TRUE(pc::FileExistsOnDisk("file.txt"));
    EXPECT_TRUE(pc::ChDir(".."));
    EXPECT_EQ(pc::CurDir(), "D:\\");
    EXPECT_TRUE(pc::ChDir(".."));  // stays at the root
    EXPECT_EQ(pc::CurDir(), "D:\\");
    // Climbs out of Sub and back in, so that the bare backslash on the next line has a directory
    // to leave.
    EXPECT_TRUE(pc::ChDir("sub\\..\\SUB"));
    EXPECT_TRUE(pc::ChDir("\\"));
    EXPECT_EQ(pc::CurDir(), "D:\\");

    // Changes C: while D: is current; the effect shows only after the switch back to C:.
    EXPECT_TRUE(pc::ChDir("C:\\data"));
    EXPECT_EQ(pc::CurrentDrive(), 'D');
    ASSERT_TRUE(pc::ChDrive('C'));
    EXPECT_EQ(pc::CurDir(), "C:\\DATA");
    EXPECT_EQ(pc::HostPath("NELVO.CFG"), (c_ / "Data/nelvo.cfg").string());

    // Failures leave everything as it was.
    for (const char* bad : {"MISSING", "NELVO.CFG", "", "*", "E:\\", "C:\\DA?A"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pc::ChDir(bad));
        EXPECT_EQ(pc::CurDir(), "C:\\DATA");
    }
    // Letters with no mapped drive are refused in either case, and so are a digit and a NUL.
    for (char letter : {'E', '1', '\0', 'z'}) EXPECT_FALSE(pc::ChDrive(letter));
    EXPECT_EQ(pc::CurrentDrive(), 'C');
}

TEST_F(DosFilesTest, UnmappedDrivesAndWildcardsActAsMissingFiles) {
    Put(c_ / "A1.TXT", "x");
    fs::create_directories(c_ / "Data");
    // Unmapped drives, wildcards, folders with and without a trailing backslash, and a missing
    // parent folder: none of them can be opened as a file.
    const std::string paths[] = {"E:\\X.TXT", "q:X",      "C:\\*.TXT",  "C:\\A?.TXT",
                                 "C:\\",      "C:\\DATA", "C:\\DATA\\", "C:\\NO\\SUCH\\DIR.TXT"};
    for (const std::string& path : paths) {
        // Output, Append and Binary create missing files, so they are the modes that could leave
        // something behind; the listing below shows that they did not.
        for (pc::FileMode mode : {pc::FileMode::Input, pc::FileMode::Output, pc::FileMode::Append,
                                  pc::FileMode::Binary}) {
            SCOPED_TRACE(path + " mode " + std::to_string(static_cast<int>(mode)));
            // 0 is the answer for a failed open; handles of open files are greater than 0.
            EXPECT_EQ(pc::FileOpen(path, mode), 0);
        }
    }
    EXPECT_EQ(pc::FileOpen("C:\\MISSING.TXT", pc::FileMode::Input), 0);
    EXPECT_EQ(Names(c_), (std::set<std::string>{"A1.TXT", "Data"}));  // nothing was created

    EXPECT_EQ(pc::HostPath("E:\\X"), "");
    EXPECT_FALSE(pc::FileExistsOnDisk("E:\\X"));
    EXPECT_FALSE(pc::FileExistsOnDisk("C:\\A?.TXT"));
    EXPECT_EQ(pc::Kill("E:\\*.*"), 0);
    EXPECT_EQ(pc::Kill("C:\\*\\*.TXT"), 0);  // wildcards count in the last part only
    EXPECT_EQ(pc::Dir("E:\\*.*"), "");
    EXPECT_FALSE(pc::MkDir("E:\\X"));
    EXPECT_FALSE(pc::DeleteFile("E:\\X"));
    EXPECT_FALSE(pc::DeleteFile("C:\\A?.TXT"));
    // The source exists but the target's drive does not, and the source must survive, as the last
    // check of this test shows.
    EXPECT_FALSE(pc::ReplaceFile("C:\\A1.TXT", "E:\\A1.TXT"));
    EXPECT_FALSE(pc::BLoad("E:\\SCREEN.BLU"));
    EXPECT_FALSE(pc::BSave("E:\\SCREEN.BLU", 0xA000, 0, 16));
    EXPECT_TRUE(fs::exists(c_ / "A1.TXT"));
}

TEST_F(DosFilesTest, KillDeletesTheFilesAPatternMatches) {
    const std::vector<std::string> files = {"A.TXT",  "b.txt", "AB.TXT",
                                            "Readme", "C.DAT", "archive.tar.gz"};
    struct Row {
        std::string pattern;
        std::set<std::string> deleted;
    };
    // Patterns ignore case. A question mark stands for exactly one character, so ?.TXT takes A.TXT
    // and b.txt but not AB.TXT. With a dot in the pattern, the extension is what follows the last
    // dot of the name, which lets *.GZ match archive.tar.gz; without one, as in A*, the extension
    // does not matter.
    const Row rows[] = {
        {"C:\\K\\*.TXT", {"A.TXT", "b.txt", "AB.TXT"}},
        {"c:/k/*.txt", {"A.TXT", "b.txt", "AB.TXT"}},
        {"C:\\K\\*.*", {"A.TXT", "b.txt", "AB.TXT", "Readme", "C.DAT", "archive.tar.gz"}},
        {"C:\\K\\*", {"A.TXT", "b.txt", "AB.TXT", "Readme", "C.DAT", "archive.tar.gz"}},
        {"C:\\K\\?.TXT", {"A.TXT", "b.txt"}},
        {"C:\\K\\??.T?T", {"AB.TXT"}},
        {"C:\\K\\README.*", {"Readme"}},  // no extension is an empty one
        {"C:\\K\\*.", {"Readme"}},
        {"C:\\K\\A*", {"A.TXT", "AB.TXT", "archive.tar.gz"}},
        {"C:\\K\\*.GZ", {"archive.tar.gz"}},
        {"C:\\K\\c.dat", {"C.DAT"}},
        {"C:\\K\\NONE.*", {}},
        {"C:\\K\\", {}},
        {"K\\*.DAT", {"C.DAT"}},  // from the current directory
        {"C:K\\B.*", {"b.txt"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        // Each row deletes files, so the folder is built again from nothing for the next one.
        fs::remove_all(c_ / "k");
        for (const std::string& file : files) Put(c_ / "k" / file, "data");
        // The folder's name fits several of the patterns, so it would show up both in the count
        // and in the listing if folders were taken.
        fs::create_directories(c_ / "k" / "DIR.TXT");  // directories are never deleted

        EXPECT_EQ(pc::Kill(row.pattern), static_cast<int>(row.deleted.size()));
        std::set<std::string> left = Names(c_ / "k");
        for (const std::string& file : files) {
            // Checks both directions: a file is gone exactly when the row lists it, so a file
            // deleted by mistake fails as well as one left over.
            EXPECT_EQ(left.count(file) == 0, row.deleted.count(file) == 1) << file;
        }
        EXPECT_TRUE(left.count("DIR.TXT"));
    }
}

TEST_F(DosFilesTest, DirListsMatchingFilesSortedInCapitals) {
    for (const char* name :
         {"zeta.txt", "Alpha.TXT", "beta.txt", "_x.txt", "10.txt", "a.txt", "A.TXT", "other.dat"}) {
        Put(c_ / "List" / name, "x");
    }
    fs::create_directories(c_ / "List" / "sub.txt");
    // Names are put in capitals and then sorted by byte: digits, letters, then the underscore,
    // which lies after Z but would come before small letters. a.txt and A.TXT are two host files
    // and appear twice under one name. The folder sub.txt is left out.
    const std::vector<std::string> expected = {"10.TXT",   "A.TXT",    "A.TXT", "ALPHA.TXT",
                                               "BETA.TXT", "ZETA.TXT", "_X.TXT"};
    for (const char* pattern : {"C:\\LIST\\*.TXT", "c:/list/*.txt"}) {
        SCOPED_TRACE(pattern);
        std::vector<std::string> found;
        // An empty name marks the end of the search, as no file has one.
        for (std::string name = pc::Dir(pattern); !name.empty(); name = pc::DirNext()) {
            found.push_back(name);
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(pc::DirNext(), "");
        EXPECT_EQ(pc::Dir(""), "");
    }

    // An empty pattern goes on with the search; a new pattern starts afresh.
    ASSERT_TRUE(pc::ChDir("C:\\LIST"));
    EXPECT_EQ(pc::Dir("*.TXT"), "10.TXT");
    EXPECT_EQ(pc::Dir(""), "A.TXT");
    EXPECT_EQ(pc::DirNext(), "A.TXT");
    // Names of the *.TXT search are still waiting here, ALPHA.TXT next. The new pattern drops
    // them, so the following DirNext finds nothing.
    EXPECT_EQ(pc::Dir("*.DAT"), "OTHER.DAT");
    EXPECT_EQ(pc::DirNext(), "");
    EXPECT_EQ(pc::Dir("Z*.*"), "ZETA.TXT");
    EXPECT_EQ(pc::Dir("NONE.*"), "");
    EXPECT_EQ(pc::DirNext(), "");
}

TEST_F(DosFilesTest, LinesEndAtCrLfCrOrLf) {
    struct Row {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A CR and LF count as one end only in that order: \r\r\n is a lone CR and then a pair, two
    // lines, and \n\r is two ends as well. An end of line closes a line and does not open another,
    // so one\r\n is a single line, while an empty file has none. The byte 0x1A is plain data and
    // does not end the file.
    const Row rows[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"one\r\n", {"one"}},
        {"x\r", {"x"}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"", {}},
        {"  keep blanks  \r\n", {"  keep blanks  "}},
        {"a\0b\r\nc"s, {"a\0b"s, "c"}},
        {"\xff\xfe\x01\x1a\n", {"\xff\xfe\x01\x1a"}},
        {"$Key,\"value\"\r\n", {"$Key,\"value\""}},
    };
    for (const Row& row : rows) {
        // Prints the bytes in escaped form, so control characters stay readable in a failure
        // message.
        SCOPED_TRACE(::testing::PrintToString(row.bytes));
        Put(c_ / "LINES.TXT", row.bytes);
        EXPECT_EQ(Lines("C:\\LINES.TXT"), row.lines);
    }

    // Line ends that straddle any read-ahead boundary, and very long lines.
    for (size_t length : {4095u, 4096u, 65535u, 65536u, 65537u, 3000000u}) {
        SCOPED_TRACE(length);
        Put(c_ / "LONG.TXT", std::string(length, 'x') + "\r\nend");
        std::vector<std::string> lines = Lines("C:\\LONG.TXT");
        // ASSERT, because the lines below index into the vector.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].size(), length);
        EXPECT_EQ(lines[1], "end");
    }

    std::string big;
    // Makes a file of more than a megabyte, so the line ends fall at many different places in
    // whatever the reader buffers.
    for (int i = 0; i < 100000; ++i) big += "line " + std::to_string(i) + "\r\n";
    Put(c_ / "BIG.TXT", big);
    std::vector<std::string> lines = Lines("C:\\BIG.TXT");
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines[99999], "line 99999");
}

TEST_F(DosFilesTest, ItemsAreCommaSeparatedAndQuotesGroup) {
    struct Row {
        std::string bytes;
        std::vector<std::string> items;
    };
    // Blanks around an unquoted item are dropped and those inside quotes kept. After a closing
    // quote the rest up to the comma or line end is skipped, and a quote left open ends with its
    // line. A comma promises another item: a, gives a and an empty item even at the end of the
    // file, while lines without a comma or text give none.
    const Row rows[] = {
        {"$ThemeFile,\"Default\"\r\n$Animations,\"1\"\r\n",
         {"$ThemeFile", "Default", "$Animations", "1"}},
        {"  a  ,  b c  ,d\r\n", {"a", "b c", "d"}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"\"  padded  \"", {"  padded  "}},
        {"\"q\" junk, next", {"q", "next"}},
        {"\"q\"junk\r\nnext", {"q", "next"}},
        {"\"unterminated, still\r\nnext", {"unterminated, still", "next"}},
        {"\"\",\"\"", {"", ""}},
        {"a,\r\nb", {"a", "", "b"}},  // a line end right after a comma: an empty item
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {" , ", {"", ""}},
        {"\r\n\r\n  \r\nlast", {"last"}},  // blank lines are passed over
        {"one\rtwo\nthree\r\n", {"one", "two", "three"}},
        {"", {}},
        {"   \r\n", {}},
        {"a\0b,\x01\xff"s, {"a\0b"s, "\x01\xff"}},
        {"\"open", {"open"}},
        {"tab\t,\tx", {"tab", "x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.bytes));
        Put(c_ / "ITEMS.CFG", row.bytes);
        EXPECT_EQ(Items("C:\\ITEMS.CFG"), row.items);
    }

    // Lines and items mix: a line read after an item takes the rest of its line.
    Put(c_ / "MIX.TXT", "a,b\r\nwhole, line\r\nc");
    int handle = pc::FileOpen("C:\\MIX.TXT", pc::FileMode::Input);
    std::string text;
    ASSERT_TRUE(pc::FileInputItem(handle, text));
    EXPECT_EQ(text, "a");
    ASSERT_TRUE(pc::FileLineInput(handle, text));
    EXPECT_EQ(text, "b");
    ASSERT_TRUE(pc::FileLineInput(handle, text));
    EXPECT_EQ(text, "whole, line");
    ASSERT_TRUE(pc::FileInputItem(handle, text));
    EXPECT_EQ(text, "c");
    EXPECT_FALSE(pc::FileInputItem(handle, text));
    EXPECT_TRUE(pc::FileEof(handle));
    pc::FileClose(handle);
}

TEST_F(DosFilesTest, OutputAndAppendWriteLinesWithCrLf) {
    int handle = pc::FileOpen("C:\\OUT.TXT", pc::FileMode::Output);
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(pc::FilePrintLine(handle, "$Key,\"value\""));
    EXPECT_TRUE(pc::FilePrintLine(handle, ""));
    // -1 sets a refused read apart from the 0 of a read at the end of the file.
    EXPECT_EQ(pc::FileRead(handle, &handle, 1), -1);  // not open for reading
    pc::FileClose(handle);
    EXPECT_EQ(Get(c_ / "OUT.TXT"), "$Key,\"value\"\r\n\r\n");

    // The small letters must find the OUT.TXT written above; a second file under the new spelling
    // would leave the contents checked below unchanged.
    handle = pc::FileOpen("c:\\out.txt", pc::FileMode::Append);
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(pc::FilePrintLine(handle, "more"));
    pc::FileClose(handle);
    EXPECT_EQ(Get(c_ / "OUT.TXT"), "$Key,\"value\"\r\n\r\nmore\r\n");

    handle = pc::FileOpen("C:\\OUT.TXT", pc::FileMode::Input);
    ASSERT_GT(handle, 0);
    EXPECT_FALSE(pc::FilePrintLine(handle, "no"));
    EXPECT_FALSE(pc::FileWrite(handle, "no", 2));
    pc::FileClose(handle);

    handle = pc::FileOpen("C:\\OUT.TXT", pc::FileMode::Output);  // starts the file afresh
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(pc::FilePrintLine(handle, "new"));
    // Get opens the file through a stream of its own, so it sees only what has left the handle's
    // buffer.
    EXPECT_TRUE(pc::FileFlush(handle));
    EXPECT_EQ(Get(c_ / "OUT.TXT"), "new\r\n");  // on disk before the close
    pc::FileClose(handle);

    handle = pc::FileOpen("C:\\NEW.TXT", pc::FileMode::Append);  // creates a missing file
    ASSERT_GT(handle, 0);
    pc::FileClose(handle);
    EXPECT_TRUE(fs::is_regular_file(c_ / "NEW.TXT"));
}

TEST_F(DosFilesTest, BinaryFilesReadAndWriteAtPositions) {
    // Binary mode creates a missing file and allows both reads and writes on one handle.
    int handle = pc::FileOpen("C:\\DATA.BIN", pc::FileMode::Binary);
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(fs::is_regular_file(c_ / "DATA.BIN"));  // created
    EXPECT_EQ(pc::FileLength(handle), 0);
    EXPECT_TRUE(pc::FileEof(handle));
    EXPECT_TRUE(pc::FileWrite(handle, "HELLO", 5));
    EXPECT_EQ(pc::FileLength(handle), 5);
    // Reads and writes share one position. Writing AX at 1 turns HELLO into HAXLO and leaves the
    // position at 3, so the read that follows gets LO, 2 of the 16 bytes asked for.
    ASSERT_TRUE(pc::FileSeek(handle, 1));
    EXPECT_TRUE(pc::FileWrite(handle, "AX", 2));
    char buffer[16] = {};
    EXPECT_EQ(pc::FileRead(handle, buffer, 16), 2);  // goes on after the write
    EXPECT_EQ(std::string(buffer, 2), "LO");
    EXPECT_EQ(pc::FileRead(handle, buffer, 16), 0);
    EXPECT_TRUE(pc::FileEof(handle));
    ASSERT_TRUE(pc::FileSeek(handle, 0));
    EXPECT_FALSE(pc::FileEof(handle));
    EXPECT_EQ(pc::FileRead(handle, buffer, 16), 5);
    EXPECT_EQ(std::string(buffer, 5), "HAXLO");
    ASSERT_TRUE(pc::FileSeek(handle, 0));  // a write over bytes already read ahead
    EXPECT_TRUE(pc::FileWrite(handle, "J", 1));
    ASSERT_TRUE(pc::FileSeek(handle, 0));
    EXPECT_EQ(pc::FileRead(handle, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "JAXLO");

    ASSERT_TRUE(pc::FileSeek(handle, 10));  // past the end: the gap reads as zeros
    // One byte at position 10 makes the length 11; positions 5 to 9 were not written and are
    // filled with zeros.
    EXPECT_TRUE(pc::FileWrite(handle, "Z", 1));
    EXPECT_EQ(pc::FileLength(handle), 11);
    EXPECT_FALSE(pc::FileSeek(handle, -1));
    // Writing no bytes succeeds, while a null pointer with a length and a negative read length are
    // both refused.
    EXPECT_TRUE(pc::FileWrite(handle, "", 0));
    EXPECT_FALSE(pc::FileWrite(handle, nullptr, 1));
    EXPECT_EQ(pc::FileRead(handle, buffer, -1), -1);
    EXPECT_TRUE(pc::FileFlush(handle));
    EXPECT_EQ(Get(c_ / "DATA.BIN"), "JAXLO\0\0\0\0\0Z"s);

    // A block far larger than any buffer, written and read back in pieces.
    std::string block(300000, '\0');
    // i * 7 alone repeats every 256 bytes, so a piece displaced by a whole number of such blocks
    // would look right; adding i / 251 breaks the repetition.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 251);
    // Starting at 3 keeps JAX in front of the block, so the length becomes 300003 and the rest of
    // the old contents is overwritten.
    ASSERT_TRUE(pc::FileSeek(handle, 3));
    EXPECT_TRUE(pc::FileWrite(handle, block.data(), 1000));
    EXPECT_TRUE(pc::FileWrite(handle, block.data() + 1000, static_cast<long>(block.size()) - 1000));
    EXPECT_EQ(pc::FileLength(handle), 300003);
    std::string back(block.size(), '\0');
    ASSERT_TRUE(pc::FileSeek(handle, 3));
    EXPECT_EQ(pc::FileRead(handle, back.data(), 77), 77);
    // Asks for more than is left: 77 of the 300000 bytes are already read, so 299923 come back,
    // and a short count is no error.
    EXPECT_EQ(pc::FileRead(handle, back.data() + 77, 400000), 300000 - 77);
    EXPECT_EQ(back, block);
    pc::FileClose(handle);
    EXPECT_EQ(Get(c_ / "DATA.BIN"), "JAX"s + block);

    // Existing contents stay when a file is opened for binary access.
    handle = pc::FileOpen("c:\\data.bin", pc::FileMode::Binary);
    EXPECT_EQ(pc::FileLength(handle), 300003);
    pc::FileClose(handle);

    // Closed and unknown handles are refused quietly.
    for (int bad : {handle, 0, -1, 12345}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pc::FileLength(bad), -1);
        EXPECT_EQ(pc::FileRead(bad, buffer, 1), -1);
        EXPECT_FALSE(pc::FileWrite(bad, "x", 1));
        EXPECT_FALSE(pc::FileSeek(bad, 0));
        EXPECT_FALSE(pc::FileFlush(bad));
        EXPECT_TRUE(pc::FileEof(bad));
        EXPECT_FALSE(pc::FilePrintLine(bad, "x"));
        // Filled beforehand to show that a refused read clears the output string and does not just
        // leave it alone.
        std::string text = "old";
        EXPECT_FALSE(pc::FileLineInput(bad, text));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(pc::FileInputItem(bad, text));
        pc::FileClose(bad);
    }
}

TEST_F(DosFilesTest, ReplaceFilePutsTheSourceInPlaceOfTheTarget) {
    Put(c_ / "Cfg" / "nelvo.cfg", "old");
    Put(c_ / "Cfg" / "NELVO.TMP", "new");
    EXPECT_TRUE(pc::ReplaceFile("C:\\CFG\\NELVO.TMP", "C:\\CFG\\NELVO.CFG"));
    // The source's name is gone and the target keeps the spelling it had on the host, although
    // both were given in capitals.
    EXPECT_EQ(Names(c_ / "Cfg"), std::set<std::string>{"nelvo.cfg"});
    EXPECT_EQ(Get(c_ / "Cfg" / "nelvo.cfg"), "new");

    // Bytes still in an open file's buffer go along.
    int handle = pc::FileOpen("C:\\CFG\\NELVO.TMP", pc::FileMode::Output);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(pc::FilePrintLine(handle, "newer"));
    // The handle is still open for output and has not been flushed, so the replacement itself must
    // see to it that the printed line reaches the file.
    EXPECT_TRUE(pc::ReplaceFile("C:\\CFG\\NELVO.TMP", "C:\\CFG\\NELVO.CFG"));
    EXPECT_EQ(Get(c_ / "Cfg" / "nelvo.cfg"), "newer\r\n");
    pc::FileClose(handle);

    // On failure both stay as they were.
    Put(c_ / "Cfg" / "NELVO.TMP", "next");
    // In turn: a missing source, a missing target folder, a folder as target, a wildcard, a folder
    // as source and an empty name. The loop checks both files after each, so a target removed
    // before the failure would be noticed.
    const std::pair<std::string, std::string> failing[] = {
        {"C:\\CFG\\MISSING.TMP", "C:\\CFG\\NELVO.CFG"},
        {"C:\\CFG\\NELVO.TMP", "C:\\NODIR\\NELVO.CFG"},
        {"C:\\CFG\\NELVO.TMP", "C:\\CFG"},
        {"C:\\CFG\\*.TMP", "C:\\CFG\\NELVO.CFG"},
        {"C:\\CFG", "C:\\OTHER"},
        {"", "C:\\CFG\\NELVO.CFG"},
    };
    for (const auto& [source, target] : failing) {
        SCOPED_TRACE(source + " -> " + target);
        EXPECT_FALSE(pc::ReplaceFile(source, target));
        EXPECT_EQ(Get(c_ / "Cfg" / "nelvo.cfg"), "newer\r\n");
        EXPECT_EQ(Get(c_ / "Cfg" / "NELVO.TMP"), "next");
    }

    // Across drives that share a file system it works too.
    EXPECT_TRUE(pc::ReplaceFile("C:\\CFG\\NELVO.TMP", "D:\\MOVED.CFG"));
    EXPECT_EQ(Get(d_ / "MOVED.CFG"), "next");
}

TEST_F(DosFilesTest, MkDirDeleteFileAndExistence) {
    EXPECT_TRUE(pc::MkDir("C:\\New"));
    EXPECT_FALSE(pc::MkDir("c:\\NEW"));  // exists already
    EXPECT_TRUE(pc::MkDir("c:\\new\\Sub"));
    EXPECT_TRUE(fs::is_directory(c_ / "New" / "Sub"));
    EXPECT_FALSE(pc::MkDir("C:\\NONE\\SUB"));
    EXPECT_FALSE(pc::MkDir("C:\\N*"));
    EXPECT_FALSE(pc::MkDir(""));

    // The folder is found whatever its case, while the new file takes its name exactly as written.
    int handle = pc::FileOpen("c:\\new\\NELVO.TMP", pc::FileMode::Output);
    ASSERT_GT(handle, 0);
    pc::FileClose(handle);
    EXPECT_EQ(Names(c_ / "New"), (std::set<std::string>{"NELVO.TMP", "Sub"}));

    struct Row {
        std::string path;
        bool exists;
    };
    // Folders count as existing, including a drive's root. A trailing backslash asks for a folder,
    // so the same file is found without it and not with it. Wildcards are not expanded, even where
    // a file would match.
    const Row rows[] = {
        {"C:\\NEW\\nelvo.tmp", true},
        {"C:\\NEW", true},
        {"C:\\NEW\\", true},
        {"C:\\NEW\\SUB\\..", true},
        {"C:\\", true},
        {"C:\\NEW\\NELVO.TMP\\", false},
        {"C:\\NEW\\MISSING", false},
        {"C:\\NEW\\NELVO.*", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(pc::FileExistsOnDisk(row.path), row.exists);
    }

    EXPECT_FALSE(pc::DeleteFile("C:\\NEW\\SUB"));  // not a file
    EXPECT_TRUE(pc::DeleteFile("C:\\NEW\\NELVO.TMP"));
    // A second delete finds nothing and reports failure, so the result tells whether a file was
    // removed.
    EXPECT_FALSE(pc::DeleteFile("C:\\NEW\\NELVO.TMP"));
    EXPECT_FALSE(pc::FileExistsOnDisk("C:\\NEW\\NELVO.TMP"));
    EXPECT_TRUE(fs::is_directory(c_ / "New" / "Sub"));
}

TEST_F(DosFilesTest, BlockImagesHoldDisplayMemory) {
    // Each plane gets its own pattern.
    for (int plane = 0; plane < 4; ++plane) {
        // The mask enables one plane at a time, because with several enabled each write would land
        // in all of them.
        SelectPlanes(0, 1 << plane);
        for (int i = 0; i < pc::kPlaneBytes; ++i) {
            // The factor and the offset both depend on the plane; plane 2 gets i * 5 + 2, the
            // formula the checks below use to recognize it.
            pc::PokeVideo(static_cast<uint16_t>(i), static_cast<uint8_t>(i * (plane + 3) + plane));
        }
    }
    // BSave reads through the plane selected for reading, so this choice decides that plane 2 goes
    // into the file; the write mask plays no part in it.
    SelectPlanes(2, 0xF);
    ASSERT_TRUE(pc::BSave("C:\\SCREEN.RED", 0xA000, 0, pc::kPlaneBytes));
    std::string file = Get(c_ / "SCREEN.RED");
    ASSERT_EQ(file.size(), 7u + pc::kPlaneBytes);
    // The header is a mark byte and three 16 bit numbers, low byte first: segment 0xA000, offset 0
    // and length 0x9600, which is 38400 bytes.
    EXPECT_EQ(file.substr(0, 7), "\xFD\x00\xA0\x00\x00\x00\x96"s);
    // Skips the 7 header bytes; byte 1000 of plane 2 is 5002, which leaves 138 in 8 bits.
    EXPECT_EQ(static_cast<uint8_t>(file[7 + 1000]), static_cast<uint8_t>(1000 * 5 + 2));

    // Loading writes the planes the map mask enables, and those only.
    SelectPlanes(0, 0xF);
    // With all planes enabled one pass clears the four of them, so whatever is found later came
    // from the load.
    for (int i = 0; i < pc::kPlaneBytes; ++i) pc::PokeVideo(static_cast<uint16_t>(i), 0);
    // Mask 2 enables plane 1 alone. The file holds plane 2's pattern, so finding it in plane 1
    // shows that the mask decides where the image goes, not the plane it was saved from.
    SelectPlanes(0, 1 << 1);
    ASSERT_TRUE(pc::BLoad("c:\\screen.red"));
    for (int plane = 0; plane < 4; ++plane) {
        SelectPlanes(plane, 0xF);
        int wrong = 0;
        for (int i = 0; i < pc::kPlaneBytes; ++i) {
            uint8_t want = plane == 1 ? static_cast<uint8_t>(i * 5 + 2) : 0;
            // Differences are counted and reported once per plane, as a check on every byte could
            // print thousands of failures.
            wrong += pc::PeekVideo(static_cast<uint16_t>(i)) != want;
        }
        EXPECT_EQ(wrong, 0) << "plane " << plane;
    }
}

TEST_F(DosFilesTest, BlockImageHeadersAreChecked) {
    EXPECT_FALSE(pc::BSave("C:\\TEXT.BIN", 0xB800, 0, 16));  // only display memory is modelled
    // The segment must be refused before the file is created, or an empty one would remain.
    EXPECT_FALSE(fs::exists(c_ / "TEXT.BIN"));
    EXPECT_FALSE(pc::BSave("C:\\*.BIN", 0xA000, 0, 16));

    struct Row {
        std::string bytes;
        // 0 takes the segment from the file's header; another value replaces it. The header for
        // 0xB800 is refused by itself but loads with 0xA000 given here, and the reverse fails.
        uint16_t segment;
        bool loaded;
        std::vector<uint8_t> memory;  // offsets 98..104 afterwards
    };
    const std::vector<uint8_t> untouched(7, 0xEE);
    // Offset 0x64 is 100, so A, B and C land at 100 to 102, the third to fifth values of memory.
    // Bytes beyond the stated length are ignored; when the file is too short the load fails, but
    // the bytes it had stay in memory. The data is a literal of its own, since letters A to F
    // right after \x00 would be read as part of the escape.
    const Row rows[] = {
        {"\xFD\x00\xA0\x64\x00\x03\x00"s
         "ABC",
         0,
         true,
         {0xEE, 0xEE, 'A', 'B', 'C', 0xEE, 0xEE}},
        {"\xFD\x00\xA0\x64\x00\x03\x00"s
         "ABCDEF",
         0,
         true,
         {0xEE, 0xEE, 'A', 'B', 'C', 0xEE, 0xEE}},
        {"\xFD\x00\xA0\x63\x00\x05\x00"s
         "AB",
         0,
         false,
         {0xEE, 'A', 'B', 0xEE, 0xEE, 0xEE, 0xEE}},
        {"\xFD\x00\xB8\x64\x00\x03\x00"s
         "ABC",
         0, false, untouched},
        {"\xFD\x00\xB8\x64\x00\x03\x00"s
         "ABC",
         0xA000,
         true,
         {0xEE, 0xEE, 'A', 'B', 'C', 0xEE, 0xEE}},
        {"\xFD\x00\xA0\x64\x00\x03\x00"s
         "ABC",
         0xB800, false, untouched},
        {"\xFC\x00\xA0\x64\x00\x03\x00"s
         "ABC",
         0, false, untouched},
        {"\xFD\x00\xA0\x64\x00"s, 0, false, untouched},
        {"", 0, false, untouched},
        {"\xFD\x00\xA0\x64\x00\x00\x00"s, 0, true, untouched},
    };
    // Writes go to all planes and reads come from plane 0, so the loop can fill, load and look
    // without switching.
    SelectPlanes(0, 0xF);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.bytes));
        // Refills a range wider than the seven bytes looked at, so nothing of the previous row
        // remains.
        for (int i = 90; i < 110; ++i) pc::PokeVideo(static_cast<uint16_t>(i), 0xEE);
        Put(c_ / "BLOCK.BIN", row.bytes);
        EXPECT_EQ(pc::BLoad("C:\\BLOCK.BIN", row.segment), row.loaded);
        std::vector<uint8_t> memory;
        for (int i = 98; i < 105; ++i) memory.push_back(pc::PeekVideo(static_cast<uint16_t>(i)));
        EXPECT_EQ(memory, row.memory);
    }
    EXPECT_FALSE(pc::BLoad("C:\\MISSING.BIN"));
}

TEST_F(DosFilesTest, OddNamesNeverCrash) {
    Put(c_ / "keep.txt", "x");
    const std::string odd[] = {"",
                               ":",
                               "C:",
                               "\\\\\\",
                               "..",
                               "C:..\\..\\..",
                               "C:\\" + std::string(5000, 'A'),
                               "C:\\" + std::string(300, 'x') + "\\y",
                               "\0\0"s,
                               "C:\\a\0b"s,
                               "\xff\xfe:\\\x01",
                               "C:\\" + std::string(2000, '.') + "\\" + std::string(3, '.'),
                               "/",
                               "?:",
                               "C:\\keep.txt\\x"};
    for (const std::string& path : odd) {
        SCOPED_TRACE(::testing::PrintToString(path));
        int handle = pc::FileOpen(path, pc::FileMode::Input);
        // An odd name may still open something; a handle that is not 0 must then be closed.
        if (handle) pc::FileClose(handle);
        // The results of these calls are not looked at, since some of the names are valid; it is
        // enough that each call returns.
        pc::HostPath(path);
        pc::DosPath(path);
        pc::Dir(path);
        pc::FileExistsOnDisk(path);
        pc::BLoad(path);
        pc::ChDir(path);
        // Some of the names may change the current directory, so this goes back to the root; the
        // next name then starts from the same place and the last check can expect C:\.
        pc::ChDir("C:\\");
        EXPECT_EQ(pc::Kill(path), 0);
        EXPECT_FALSE(pc::DeleteFile(path));
        // The target exists, so a source wrongly accepted would destroy it; its contents are
        // compared after the loop.
        EXPECT_FALSE(pc::ReplaceFile(path, "C:\\keep.txt"));
    }
    EXPECT_EQ(Get(c_ / "keep.txt"), "x");
    EXPECT_EQ(pc::CurDir(), "C:\\");
}

// Symbolic links: one that leads out of the drive is not there for anything;
// one that stays inside works as the place it leads to.
TEST_F(DosFilesTest, LinksOutOfTheDriveAreNotThere) {
    // Lies beside c and d, inside the temporary tree but under no mapped drive.
    const fs::path outside = top_ / "outside";
    Put(outside / "SECRET.TXT", "secret\r\n");
    fs::create_directory_symlink(outside, c_ / "OUT");               // a folder outside
    fs::create_symlink(outside / "SECRET.TXT", c_ / "LINK.TXT");     // a file outside
    // A relative link is resolved from the folder that holds it, here c, so one step up already
    // leaves the drive.
    fs::create_symlink("../outside/SECRET.TXT", c_ / "REL.TXT");     // relative, outside
    fs::create_symlink(outside / "MISSING.BIF", c_ / "DANGLE.BIF");  // leads nowhere
    Put(c_ / "DIR" / "KEEP.TXT", "keep\r\n");
    fs::create_symlink(outside / "SECRET.TXT", c_ / "DIR" / "OUTLINK.TXT");  // in a listing

    for (const char* path :
         {"C:\\OUT\\SECRET.TXT", "C:\\out\\secret.txt", "C:\\LINK.TXT", "C:\\REL.TXT",
          "C:\\DIR\\OUTLINK.TXT", "C:\\OUT\\..\\OUT\\SECRET.TXT"}) {
        SCOPED_TRACE(path);
        // Covers reading as well as the modes that create or empty a file, because an open for
        // output alone would wipe the file outside.
        for (pc::FileMode mode : {pc::FileMode::Input, pc::FileMode::Binary, pc::FileMode::Append,
                                  pc::FileMode::Output}) {
            EXPECT_EQ(pc::FileOpen(path, mode), 0);
        }
        EXPECT_FALSE(pc::FileExistsOnDisk(path));
        EXPECT_EQ(pc::HostPath(path), "");
        EXPECT_FALSE(pc::DeleteFile(path));
        EXPECT_EQ(pc::Kill(path), 0);
    }
    EXPECT_EQ(pc::Dir("C:\\OUT\\*.*"), "");
    EXPECT_FALSE(pc::MkDir("C:\\OUT\\NEW"));
    EXPECT_FALSE(pc::ChDir("C:\\OUT"));
    // The name is new, so there is no file to examine; the refusal has to come from the folder,
    // which is a link leading outside.
    EXPECT_EQ(pc::FileOpen("C:\\OUT\\NEW.TXT", pc::FileMode::Output), 0);
    EXPECT_FALSE(pc::ReplaceFile("C:\\DIR\\KEEP.TXT", "C:\\OUT\\SECRET.TXT"));
    // A dangling link is neither followed nor removed.
    EXPECT_EQ(pc::FileOpen("C:\\DANGLE.BIF", pc::FileMode::Binary), 0);
    EXPECT_FALSE(pc::DeleteFile("C:\\DANGLE.BIF"));
    // Listings leave out what leads outside, and deletes never reach it.
    EXPECT_EQ(pc::Dir("C:\\DIR\\*.*"), "KEEP.TXT");
    EXPECT_EQ(pc::DirNext(), "");
    // Only KEEP.TXT counts. The link beside it matches the pattern too but is neither counted nor
    // removed.
    EXPECT_EQ(pc::Kill("C:\\DIR\\*.*"), 1);

    EXPECT_EQ(Names(outside), (std::set<std::string>{"SECRET.TXT"})) << "nothing made outside";
    EXPECT_EQ(Get(outside / "SECRET.TXT"), "secret\r\n");
    // is_symlink looks at the link itself; exists would follow it and answer false for one that
    // leads nowhere.
    EXPECT_TRUE(fs::is_symlink(c_ / "DANGLE.BIF"));
    EXPECT_TRUE(fs::is_symlink(c_ / "DIR" / "OUTLINK.TXT"));
}

TEST_F(DosFilesTest, LinksThatStayInsideWork) {
    Put(c_ / "REAL" / "FILE.TXT", "one\r\n");
    fs::create_directory_symlink("REAL", c_ / "REL");       // relative
    fs::create_directory_symlink(c_ / "REAL", c_ / "ABS");  // absolute, to the same place
    fs::create_symlink(c_ / "REAL" / "FILE.TXT", c_ / "FILE.LNK");
    // D: is mapped too, but the path is given on C:, and only C:'s own root counts as inside.
    fs::create_directory_symlink(d_, c_ / "OTHER");  // into another drive: outside C:
    for (const char* dir : {"C:\\REL", "C:\\ABS"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(Lines(std::string(dir) + "\\FILE.TXT"), std::vector<std::string>{"one"});
        EXPECT_EQ(pc::Dir(std::string(dir) + "\\*.TXT"), "FILE.TXT");
        EXPECT_TRUE(pc::ChDir(dir));
    }
    EXPECT_EQ(Lines("C:\\FILE.LNK"), std::vector<std::string>{"one"});
    // Creates a file through the linked folder; it must appear in REAL, the place the link leads
    // to.
    int out = pc::FileOpen("C:\\ABS\\NEW.TXT", pc::FileMode::Output);
    ASSERT_GT(out, 0);
    EXPECT_TRUE(pc::FilePrintLine(out, "two"));
    pc::FileClose(out);
    EXPECT_EQ(Get(c_ / "REAL" / "NEW.TXT"), "two\r\n");
    // The folder behind the link exists and could be written to, so the refusal is due only to its
    // lying outside C:.
    EXPECT_EQ(pc::FileOpen("C:\\OTHER\\X.TXT", pc::FileMode::Output), 0);
}

}  // namespace
