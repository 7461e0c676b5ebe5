// Sets, replaces or removes one key of a settings file. The new contents go
// to a temporary file beside it (the name with TMP for its last three
// characters), reach the disk, and then take the settings file's place in
// one rename: whatever fails on the way, the old file stays as it was.
#include "nelvolib.h"
#include "platform.h"

// The line a setting is stored as: $Key,"value".
static std::string SettingLine(const std::string& keyItem, const std::string& value) {
    return keyItem + ",\"" + value + "\"";
}

// An item as it is written back. Items go out without their quotes, but
// where that would change what the file says the quotes stay: a key that
// holds a comma or ends with a blank would read as another key, and a note
// with a part (between commas, blanks before it aside) that begins with a $
// would read as a key.
static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

static std::string ItemText(const std::string& item) {
    bool changes = false;
    if (!item.empty() && item[0] == '$') {
        changes = item.find(',') != std::string::npos || IsBlank(item.back());
    } else {
        for (size_t part = 0; part <= item.size() && !changes;) {
            size_t at = part;
            while (at < item.size() && IsBlank(item[at])) ++at;
            changes = at < item.size() && item[at] == '$';
            const size_t comma = item.find(',', part);
            part = comma == std::string::npos ? item.size() + 1 : comma + 1;
        }
    }
    return changes ? "\"" + item + "\"" : item;
}

// Copies the settings of input to output with key set to value (removed
// when value is empty); every other item of input gets a line of its own.
// False when something could not be copied whole: an item as long as the
// reader takes may have been cut off, and nothing of the file may be lost.
static bool CopySettings(int input, int output, const std::string& key, const std::string& value) {
    std::string wanted = "$" + pc::LowerAscii(key);
    bool found = false;
    std::string item;
    std::string itemValue;
    while (!pc::FileEof(input)) {
        if (!pc::FileInputItem(input, item)) break;  // only blank lines were left
        if (item.size() >= pc::kTextLimit) return false;
        if (item.empty() || item[0] != '$') {
            if (!pc::FilePrintLine(output, ItemText(item))) return false;
            continue;
        }
        pc::FileInputItem(input, itemValue);
        if (itemValue.size() >= pc::kTextLimit) return false;
        if (pc::LowerAscii(item) != wanted) {
            if (!pc::FilePrintLine(output, SettingLine(ItemText(item), itemValue))) return false;
        } else {
            // Every line of the key is replaced where it stands, keeping the
            // key as the file spells it.
            found = true;
            if (!value.empty() && !pc::FilePrintLine(output, SettingLine(ItemText(item), value))) {
                return false;
            }
        }
    }
    if (!found && !value.empty()) return pc::FilePrintLine(output, SettingLine("$" + key, value));
    return true;
}

Flag WriteSetting(std::string file, std::string key, std::string value) {
    // A name that already holds the install directory loses it.
    std::string base = BasePath();
    if (file.size() > base.size() && file.compare(0, base.size(), base) == 0) {
        file.erase(0, base.size());
    }
    std::string path = base + file;
    std::string temp = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "TMP";

    // A file that exists but cannot be read is never written over: what it
    // holds would be lost.
    int input = 0;
    if (FileExists(path)) {
        // A settings file named *.TMP would be its own temporary file.
        if (pc::HostPath(temp) == pc::HostPath(path)) return kFalse;
        input = pc::FileOpen(path, pc::FileMode::Input);
        if (!input) return kFalse;
    } else if (pc::FileExistsOnDisk(path)) {
        // Something that is no readable file (a directory, say) is never
        // replaced by a new settings file.
        return kFalse;
    }

    int output = pc::FileOpen(temp, pc::FileMode::Output);
    if (!output) {
        if (input) pc::FileClose(input);
        return kFalse;
    }
    bool written;
    if (input) {
        written = CopySettings(input, output, key, value);
        pc::FileClose(input);
    } else {
        // A new file holds the one line, even for an empty value.
        written = pc::FilePrintLine(output, SettingLine("$" + key, value));
    }
    written = pc::FileWritten(output) && written;
    pc::FileClose(output);
    if (written && pc::ReplaceFile(temp, path)) return kTrue;
    pc::DeleteFile(temp);
    return kFalse;
}
