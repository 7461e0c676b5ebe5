// Looks one key up in a settings file. The file is read as a stream of items:
// an item that begins with $ is a key and the item after it is its value;
// every other item is a note and is passed over on its own.
#include "nelvolib.h"
#include "platform.h"

// item equals wanted (already in small letters) once item's capitals are
// turned into small letters. Only the ASCII letters change case.
static bool SameKey(const std::string& item, const std::string& wanted) {
    if (item.size() != wanted.size()) return false;
    for (size_t i = 0; i < item.size(); ++i) {
        char c = item[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i]) return false;
    }
    return true;
}

static std::string SmallLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string ReadSetting(std::string file, std::string key, std::string defaultValue) {
    // A name that already holds the install directory loses it.
    std::string base = BasePath();
    if (file.size() > base.size() && file.compare(0, base.size(), base) == 0) {
        file.erase(0, base.size());
    }
    std::string path = base + file;
    if (!FileExists(path)) return defaultValue;
    int handle = pc::FileOpen(path, pc::FileMode::Input);
    if (!handle) return defaultValue;

    std::string wanted = "$" + SmallLetters(key);
    std::string item;
    std::string value;
    while (!pc::FileEof(handle)) {
        pc::FileInputItem(handle, item);
        if (item.empty() || item[0] != '$') continue;
        // A key at the very end of the file reads an empty value.
        pc::FileInputItem(handle, value);
        if (SameKey(item, wanted)) {
            pc::FileClose(handle);
            return value;
        }
    }
    pc::FileClose(handle);
    return defaultValue;
}
