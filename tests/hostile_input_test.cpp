// What a hostile or unlucky install does to the real shell: links out of the
// drive, files that are there but cannot be read, saves that fail, what an
// interrupted save left behind. Nothing runs, escapes or is lost that the
// user did not ask for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEditAndClear = "key n\nkey Backspace\nkey Backspace\nkey Backspace\n";

LinkType NotesLink(const std::string& icon = "DOCUMENT") {
    LinkType link;
    link.Caption.Store("Notes");
    link.Command.Store("NOTES.TXT");
    link.IconName.Store(icon);
    link.X = 300;
    link.Y = 300;
    return link;
}

std::string LinkFileOf(const std::vector<LinkType>& links) {
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(links.size());
    for (const LinkType& link : links) {
        bytes.append(reinterpret_cast<const char*>(&link), sizeof link);
    }
    return bytes;
}

// An install at the desktop with one link and no tip of the day.
struct Desktop {
    test::Install install;

    explicit Desktop(const LinkType& link = NotesLink()) {
        install.CopyData();
        install.StartCycle();
        Put("DATA/CONFIG/DESKLINK.DAT", LinkFileOf({link}));
        Put("DATA/CONFIG/NELVO.CFG", "$TipOfTheDay,\"0\"\r\n");
    }
    std::string Path(const std::string& relative) const { return install.Dir() + "/" + relative; }
    void Put(const std::string& relative, const std::string& bytes) const {
        test::WriteFile(Path(relative), bytes);
    }
    std::string Get(const std::string& relative) const { return test::ReadFile(Path(relative)); }

    // Runs the shell; as an ordinary user when asked and when we are root,
    // for whom no permission stands in the way.
    test::RunResult Run(const std::string& script, bool unprivileged = false) const {
        std::string log = install.drive / "text.log";
        fs::remove(log);
        if (!unprivileged || geteuid() != 0) {
            return install.Shell({}, script, {{"NELVO_TEXTLOG", log}});
        }
        // Everything the shell needs open to everybody, but what the test
        // made unreadable.
        for (const auto& entry : fs::recursive_directory_iterator(install.drive.path())) {
            if (entry.is_directory()) {
                fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
            } else if ((fs::status(entry.path()).permissions() & fs::perms::owner_read) !=
                       fs::perms::none) {
                fs::permissions(entry.path(),
                                fs::perms::others_read | fs::perms::others_write |
                                    fs::perms::group_read | fs::perms::group_write,
                                fs::perm_options::add);
            }
        }
        fs::permissions(install.drive.path(), fs::perms::all, fs::perm_options::add);
        return install.Shell({"--reuid=65534", "--regid=65534", "--clear-groups", NELVO_SHELL_EXE},
                             script, {{"NELVO_TEXTLOG", log}}, "/usr/bin/setpriv");
    }
    std::vector<std::string> Drawn() const {
        std::vector<std::string> texts;
        for (const test::LoggedText& t : test::ReadTextLog(install.drive / "text.log")) {
            texts.push_back(t.text);
        }
        return texts;
    }
    bool Drew(const std::string& text) const {
        std::vector<std::string> texts = Drawn();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Whether text was drawn after the first drawing of after.
    bool DrewAfter(const std::string& text, const std::string& after) const {
        std::vector<std::string> texts = Drawn();
        auto first = std::find(texts.begin(), texts.end(), after);
        return first != texts.end() && std::find(first, texts.end(), text) != texts.end();
    }
};

bool CanDropPrivileges() {
    return geteuid() != 0 || test::Exists("/usr/bin/setpriv");
}

// ---------------------------------------------------------------------------
// Confinement

TEST(HostileInput, LinksOutOfTheDriveAreNotFollowed) {
    Desktop desktop(NotesLink("DANGLE"));
    test::TempDir outside;
    test::WriteFile(outside / "SECRET.TXT", "the secret\r\n");
    fs::create_directory_symlink(outside.path(), desktop.install.drive / "OUT");
    // An icon that leads nowhere, outside: drawing it looks, and must not
    // make the file it leads to, nor take the link away.
    fs::create_symlink(outside / "MISSING.BIF", desktop.Path("DATA/IMAGES/DANGLE.BIF"));

    test::RunResult r = desktop.Run("wait 2\nkey x\nwait 1\n" + std::string(kEditAndClear) +
                                    "type C:\\OUT\\SECRET.TXT\nkey Enter\nwait 1\nkey Enter\n"
                                    "wait 1\nkey Enter\nwait 1\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_TRUE(desktop.Drew("File not found"));
    EXPECT_FALSE(desktop.Drew("the secret"));
    EXPECT_FALSE(test::Exists(outside / "MISSING.BIF")) << "nothing made outside";
    EXPECT_TRUE(fs::is_symlink(desktop.Path("DATA/IMAGES/DANGLE.BIF")));
}

// ---------------------------------------------------------------------------
// Files that are there but cannot be read

TEST(HostileInput, UnreadableFilesAreNeitherReplacedNorTakenForMissing) {
    ASSERT_TRUE(CanDropPrivileges())
        << "/usr/bin/setpriv (util-linux) is missing: as root the test needs it to run the shell "
           "as an ordinary user";
    struct Case {
        const char* file;
        const char* heading;  // what the shell says
    };
    const Case cases[] = {
        {"DATA/CONFIG/DESKLINK.DAT", "Desktop links could not be read"},
        {"DATA/CONFIG/NELVO.CFG", "Settings could not be read"},
        {"DATA/CONFIG/DESKTOP.CFG", "Settings could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Desktop desktop;
        desktop.Put("DATA/CONFIG/DESKTOP.CFG", "$ShowLinkDescriptions,\"1\"\r\n");
        const std::string before = desktop.Get(c.file);
        fs::permissions(desktop.Path(c.file), fs::perms::none);
        // The message, then a new link saved (Add link): every save there is.
        test::RunResult r = desktop.Run(
            "wait 2\nkey Enter\nwait 1\nkey Enter\nwait 1\nkey l\nwait 1\nkey a\nwait 1\n"
            "key Enter\nwait 1\n",
            true);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_TRUE(desktop.Drew(c.heading));
        EXPECT_FALSE(desktop.Drew("Desktop links reset to default"));
        fs::permissions(desktop.Path(c.file), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(desktop.Get(c.file), before) << "the file is as it was";
    }
}

// ---------------------------------------------------------------------------
// Saves

TEST(HostileInput, AFailedSaveOfANewLinkKeepsItAsTheMessageSays) {
    Desktop desktop;
    const std::string before = desktop.Get("DATA/CONFIG/DESKLINK.DAT");
    // A folder in the way of the temporary file makes every save fail.
    test::MakeDirs(desktop.Path("DATA/CONFIG/DESKLINK.TMP"));
    test::RunResult r =
        desktop.Run("wait 2\nkey l\nwait 1\nkey a\nwait 1\nkey Enter\nwait 1\nshot after.png\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_TRUE(desktop.Drew("Could not save desktop links"));
    EXPECT_TRUE(desktop.DrewAfter("Unnamed link", "Could not save desktop links"))
        << "the new link is on the desktop";
    EXPECT_EQ(desktop.Get("DATA/CONFIG/DESKLINK.DAT"), before);
}

TEST(HostileInput, TheBootRemovesWhatInterruptedSavesLeft) {
    Desktop desktop;
    for (const char* name :
         {"NELVO.TMP", "DESKTOP.TMP", "FILETYPE.TMP", "DESKLINK.TMP", "MINE.TMP", "NELVO.BAK"}) {
        desktop.Put(std::string("DATA/CONFIG/") + name, "half a save");
    }
    test::RunResult r = desktop.install.Shell({"/BOOT"}, "wait 3\nkey e\nwait 1\nkey y\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (const char* name : {"NELVO.TMP", "DESKTOP.TMP", "FILETYPE.TMP", "DESKLINK.TMP"}) {
        EXPECT_FALSE(test::Exists(desktop.Path(std::string("DATA/CONFIG/") + name))) << name;
    }
    EXPECT_EQ(desktop.Get("DATA/CONFIG/MINE.TMP"), "half a save") << "the user's own stay";
    EXPECT_EQ(desktop.Get("DATA/CONFIG/NELVO.BAK"), "half a save");
}

}  // namespace
