// Any bytes as a settings file, C:\NELVO\FUZZ.CFG: reading keys, rewriting
// one and reading again. The first byte picks the key that is written, its
// value, a second key to look up, and whether the file is rewritten at all.
//
// Checked: every look-up gives what a plain reading of the file gives (the
// items one after the other through the platform's item reader; a key is
// an item that begins with $, the item after it its value, its first line
// wins), for a few fixed keys and for the first keys the file holds; the
// rewrite succeeds (the install is always writable); and afterwards the key
// reads as the value it was given, or as missing when it was removed (see
// below for the files this is not checked on yet).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_install.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr const char* kFile = "FUZZ.CFG";
constexpr const char* kDefault = "(default)";

std::string SmallLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whether an item cannot be written back so that it reads as itself: it
// holds a double quote, which no quoted item can carry.
bool QuotedOnly(const std::string& item) {
    return item.find('"') != std::string::npos;
}

// The value of each key (given as its key item, "$" and the key) as a plain
// reading finds it, or kDefault; also the first few keys of the file with
// their values.
struct Plain {
    std::vector<std::string> values;
    std::vector<std::pair<std::string, std::string>> own;  // key item, value
    bool quotedOnly = false;                               // an item the rewrite cannot keep
};

Plain ReadPlainly(const std::vector<std::string>& wanted) {
    Plain plain;
    plain.values.assign(wanted.size(), kDefault);
    // A missing file and an empty one both give the defaults.
    const int handle = pc::FileOpen(BasePath() + kFile, pc::FileMode::Input);
    if (!handle) return plain;
    std::vector<bool> found(wanted.size());
    std::vector<std::string> seen;
    std::string item, value;
    while (!pc::FileEof(handle)) {
        pc::FileInputItem(handle, item);
        plain.quotedOnly = plain.quotedOnly || QuotedOnly(item);
        if (item.empty() || item[0] != '$') continue;
        value.clear();
        pc::FileInputItem(handle, value);
        const std::string key = SmallLetters(item);
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (!found[i] && SmallLetters(wanted[i]) == key) {
                found[i] = true;
                plain.values[i] = value;
            }
        }
        if (plain.own.size() < 4 && std::find(seen.begin(), seen.end(), key) == seen.end()) {
            seen.push_back(key);
            plain.own.emplace_back(item, value);
        }
    }
    pc::FileClose(handle);
    return plain;
}

// Every look-up against the plain reading; whether an item of the file is
// one the rewrite cannot keep.
bool CheckLookUps(const std::vector<std::string>& keys) {
    std::vector<std::string> items;
    for (const std::string& key : keys) items.push_back("$" + key);
    const Plain plain = ReadPlainly(items);
    for (size_t i = 0; i < keys.size(); ++i) {
        Check(ReadSetting(kFile, keys[i], kDefault) == plain.values[i]);
    }
    // The file's own keys, as written and in capitals.
    for (const auto& [item, value] : plain.own) {
        const std::string key = item.substr(1);
        std::string upper = key;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        Check(ReadSetting(kFile, key, kDefault) == value);
        Check(ReadSetting(kFile, upper, kDefault) == value);
    }
    return plain.quotedOnly;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzz::InstallRoot(), true);
    (void)ready;
    static const char* const kKeys[] = {"ThemeFile", "themefile", "A", "", "$", "Key,Comma"};
    static const char* const kValues[] = {"", "1", "Ocean", "a,b", "  padded  "};
    const uint8_t pick = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    const std::string key = kKeys[pick % 6];
    const std::string value = kValues[(pick / 6) % 5];
    fuzz::Put(kFile, data, size);
    const bool quotedOnly = CheckLookUps({key, kKeys[(pick / 30) % 6]});

    // Bit 7 of the pick: reading only. A rewrite costs several times what the
    // reading does (two files, a rename), and reading is where most of the
    // file's bytes are looked at.
    if (pick & 0x80) return 0;
    const Flag written = WriteSetting(kFile, key, value);
    Check(written == kTrue);
    CheckLookUps({key});

    // The key reads as it was set: removed by an empty value, except that a
    // new file holds the one line even then (a key with a comma in it never
    // reads: items end at commas).
    //
    // Left out: files with an item that holds a double quote (see
    // QuotedOnly), which the rewrite cannot write back as it was.
    if (key.find(',') == std::string::npos && !quotedOnly) {
        const bool fresh = size == 0;  // an empty file counts as missing
        const std::string expected = !value.empty() ? value : fresh ? "" : kDefault;
        Check(ReadSetting(kFile, key, kDefault) == expected);
    }
    SettingNumber(ReadSetting(kFile, key, kDefault));
    return 0;
}
