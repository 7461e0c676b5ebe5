// The desktop links and their file, DATA\CONFIG\DESKLINK.DAT: a 16-bit count
// and that many 189-byte records, nothing else. Loading replaces the list in
// memory; saving puts the list in position order first and writes the file
// anew through a temporary file, so a failed save never leaves half a file.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform.h"

// The records are read and written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "link records are little-endian");

bool IsBuiltIn(const LinkType& link) {
    return link.Path.bytes[0] == 13;
}

bool IsEmptySlot(const LinkType& link) {
    return link.Caption.Read().empty();
}

namespace {

constexpr long kRecordBytes = sizeof(LinkType);
constexpr long kMostRecords = 32767;  // what the 16-bit count can say

std::string LinkFile() {
    return BasePath() + kLinksFile;
}
std::string TempFile() {
    return BasePath() + "DATA\\CONFIG\\DESKLINK.TMP";
}
std::string BackupFile() {
    return BasePath() + "DATA\\CONFIG\\DESKLINK.BAK";
}

const char kLineBreak = 13;

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += kLineBreak;
        text += lines[i];
    }
    return text;
}

// One default link; Parameters is never stored into, and neither is Path
// where path is null.
LinkType DefaultLink(const char* caption, const char* command, const char* path,
                     const char* iconName, int16_t pauseAfter, int16_t x, int16_t y) {
    LinkType link;
    link.Caption.Store(caption);
    link.Command.Store(command);
    if (path) link.Path.Store(path);
    link.IconName.Store(iconName);
    link.PauseAfter = pauseAfter;
    link.X = x;
    link.Y = y;
    return link;
}

// The eight links of a fresh install, already in position order.
std::vector<LinkType> DefaultLinks() {
    const std::string cr(1, kLineBreak);
    return {
        DefaultLink("Tic Tac Toe", "(accessory)", (cr + "TICTAC").c_str(), "TICTAC", 0, 15, 298),
        DefaultLink("Text Viewer", "(accessory)", (cr + "TEXTVIEW").c_str(), "DOCUMENT", 0, 15,
                    343),
        DefaultLink("Calculator", "(accessory)", (cr + "CALC").c_str(), "CALC", 0, 15, 388),
        DefaultLink("Icon Editor", "ICONEDIT.EXE", "%NELVO110%\\", "PAINT", 0, 15, 433),
        DefaultLink("DOS-prompt", "COMMAND.COM", nullptr, "DOSPROG", -1, 480, 45),
        DefaultLink("What's new?", "DOCS\\CHANGES.TXT", "%NELVO110%\\", "NEWSPAPE", 0, 480, 342),
        DefaultLink("User's guide", "DOCS\\HELP.TXT", "%NELVO110%\\", "HELP", 0, 480, 388),
        DefaultLink("Configuration", "(accessory)", (cr + "CONFIG").c_str(), "CONFIG", 0, 480, 433),
    };
}

const char* const kFirstLine =
    "The file in which Nelvo stores the configuration for desktop links, DESKLINK.DAT,";

// Builds, saves and announces the default set; the second line of the
// message says why the old list was given up.
void ResetWithReason(const std::string& reason) {
    Desktop().Links = DefaultLinks();
    SaveLinks();
    MsgBox("Desktop links reset to default",
           JoinLines({kFirstLine, reason, "",
                      "A new file has been automatically created, but any custom links will need "
                      "to be",
                      "created again manually."}),
           4);
}

// What the link file holds, as far as loading is concerned.
enum class Content { Links, Nothing, Damaged, Unreadable };

// Reads the file's records into the desktop's links; tells an empty list from a damaged
// file, and both from one that is there but cannot be read.
Content ReadLinkFile() {
    const int handle = pc::FileOpen(LinkFile(), pc::FileMode::Input);
    if (!handle) {
        return pc::StampOf(LinkFile()).size >= 0 ? Content::Unreadable : Content::Nothing;
    }
    const long length = pc::FileLength(handle);
    if (length <= 0) {
        pc::FileClose(handle);
        return Content::Nothing;
    }
    uint8_t head[2] = {};
    long count = -1;
    const long got = pc::FileRead(handle, head, 2);
    if (got < 0) {
        pc::FileClose(handle);
        return Content::Unreadable;
    }
    if (got == 2) count = static_cast<int16_t>(head[0] | head[1] << 8);
    if (count == 0) {
        pc::FileClose(handle);
        return Content::Nothing;
    }
    if (count < 0 || length < 2 + kRecordBytes * count) {
        pc::FileClose(handle);
        return Content::Damaged;
    }
    std::vector<LinkType> links(static_cast<size_t>(count));
    const long wanted = kRecordBytes * count;
    const long read = pc::FileRead(handle, links.data(), wanted);
    pc::FileClose(handle);
    if (read < 0) return Content::Unreadable;  // an I/O error is no damage of the file
    if (read != wanted) return Content::Damaged;
    Desktop().Links = std::move(links);
    return Content::Links;
}

void TellUnreadable() {
    MsgBox("Desktop links could not be read",
           JoinLines({kFirstLine, "exists, but it could not be read.", "",
                      "The default links are shown for now. The file is left as it is, and "
                      "Nelvo will not",
                      "save over it until it can be read. Please check the disk."}),
           4);
}

void TellSaveFailed() {
    MsgBox("Could not save desktop links",
           JoinLines({"Your changes to the desktop links could not be written to the disk.",
                      "They are kept until Nelvo ends. Please check the disk and try again."}),
           4);
}

}  // namespace

void LoadLinks() {
    switch (ReadLinkFile()) {
        case Content::Links:
            return;
        case Content::Nothing:
            ResetLinks();
            return;
        case Content::Unreadable:
            Desktop().Links = DefaultLinks();
            TellUnreadable();
            return;
        case Content::Damaged:
            break;
    }
    // The damaged file is kept beside the new one, so nothing the user had
    // is lost. Where it cannot be kept, it stays in place untouched and the
    // defaults live in memory only, until Nelvo ends or a change saves them.
    if (pc::ReplaceFile(LinkFile(), BackupFile())) {
        ResetWithReason("was damaged. It has been kept as DESKLINK.BAK.");
        return;
    }
    Desktop().Links = DefaultLinks();
    MsgBox("Desktop links reset to default",
           JoinLines({kFirstLine, "was damaged, and it could not be kept as DESKLINK.BAK.", "",
                      "The default links are shown for now; the damaged file has been left as "
                      "it was.",
                      "Please check the disk."}),
           4);
}

Flag SaveLinks() {
    // What cannot be read is never written over: the user's links may be in it.
    if (SettingsFileUnreadable(LinkFile())) {
        Desktop().LastSaveFailed = true;
        MsgBox("Could not save desktop links",
               JoinLines({"DESKLINK.DAT exists, but it could not be read, so Nelvo does not write "
                          "over it.",
                          "Your changes are kept until Nelvo ends. Please check the disk."}),
               4);
        return kFalse;
    }
    if (Desktop().Links.size() > 1) {
        std::stable_sort(Desktop().Links.begin(), Desktop().Links.end(),
                         [](const LinkType& a, const LinkType& b) {
                             const int16_t ax = a.X, bx = b.X;
                             if (ax != bx) return ax < bx;
                             const int16_t ay = a.Y, by = b.Y;
                             return ay < by;
                         });
    }

    std::vector<uint8_t> bytes(2);
    long count = 0;
    for (const LinkType& link : Desktop().Links) {
        if (IsEmptySlot(link)) continue;
        const auto* record = reinterpret_cast<const uint8_t*>(&link);
        bytes.insert(bytes.end(), record, record + kRecordBytes);
        ++count;
    }
    bool written = count <= kMostRecords;
    bytes[0] = static_cast<uint8_t>(count & 0xFF);
    bytes[1] = static_cast<uint8_t>(count >> 8 & 0xFF);

    const std::string temp = TempFile();
    if (written) {
        const int handle = pc::FileOpen(temp, pc::FileMode::Output);
        written = handle != 0;
        if (written) {
            written = pc::FileWrite(handle, bytes.data(), static_cast<long>(bytes.size()));
            written = pc::FileWritten(handle) && written;
            pc::FileClose(handle);
        }
        written = written && pc::ReplaceFile(temp, LinkFile());
    }
    Desktop().LastSaveFailed = !written;
    if (written) return kTrue;
    pc::DeleteFile(temp);
    TellSaveFailed();
    return kFalse;
}

void ReloadLinks() {
    if (!Desktop().LastSaveFailed) {
        LoadLinks();
        return;
    }
    // The file holds the old list: the one in memory, which the message
    // promised to keep, goes on without its empty slots.
    Desktop().Links.erase(
        std::remove_if(Desktop().Links.begin(), Desktop().Links.end(), IsEmptySlot),
        Desktop().Links.end());
    if (Desktop().Links.empty()) Desktop().Links.resize(1);
}

void ResetLinks() {
    ResetWithReason("was not found.");
}
