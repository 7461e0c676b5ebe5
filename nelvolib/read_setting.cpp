// Looks one key up in a settings file. The file is read as a stream of items:
// an item that begins with $ is a key and the item after it is its value;
// every other item is a note and is passed over on its own.
//
// Every call looks at the file again, so a change made elsewhere shows at
// once; what the file holds is kept, though, while it stays the same file
// (same inode, length and modification time), so a look-up costs one stat
// and a theme of thirteen keys is read once. Files that exist but cannot be
// read give the defaults, and are told about once (TellUnreadableFiles).
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library_state.h"
#include "nelvolib.h"
#include "platform.h"
#include "settings_reader.h"

namespace {

// The first value of every key of one file, in little space and built in
// one pass: the keys (in small letters) and values side by side in one text,
// and their hashes sorted, so that even a file of millions of lines is read
// once and quickly, and a look-up is a binary search.
class SettingsIndex {
   public:
    // Room for a file of about this many bytes, so that nothing is moved as
    // it grows.
    void Reserve(int64_t fileSize) {
        if (fileSize <= 0 || fileSize > INT32_MAX) return;
        text_.reserve(static_cast<size_t>(fileSize));
        entries_.reserve(static_cast<size_t>(fileSize / 24));
        hashes_.reserve(static_cast<size_t>(fileSize / 24));
    }
    void Add(const std::string& keyItem, const std::string& value) {
        if (text_.size() + keyItem.size() + value.size() > UINT32_MAX) return;  // 4 GB of settings
        Entry e{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(keyItem.size()),
                static_cast<uint32_t>(text_.size() + keyItem.size()),
                static_cast<uint32_t>(value.size())};
        size_t at = text_.size();
        text_ += keyItem;
        for (size_t i = at; i < text_.size(); ++i) text_[i] = pc::LowerAscii(text_[i]);
        text_ += value;
        hashes_.push_back(
            {Hash(text_.data() + e.keyAt, e.keyLength), static_cast<uint32_t>(entries_.size())});
        entries_.push_back(e);
    }
    // After the last Add: the hashes in order, and among equal ones the
    // earlier line first.
    void Finish() { std::sort(hashes_.begin(), hashes_.end()); }
    // The first value of a key item ("$" and the key in small letters).
    bool Value(const std::string& keyItem, std::string& out) const {
        uint64_t hash = Hash(keyItem.data(), keyItem.size());
        auto it = std::lower_bound(hashes_.begin(), hashes_.end(),
                                   std::pair<uint64_t, uint32_t>{hash, 0});
        for (; it != hashes_.end() && it->first == hash; ++it) {
            const Entry& e = entries_[it->second];
            if (e.keyLength == keyItem.size() &&
                text_.compare(e.keyAt, e.keyLength, keyItem) == 0) {
                out.assign(text_, e.valueAt, e.valueLength);
                return true;
            }
        }
        return false;
    }

   private:
    struct Entry {
        uint32_t keyAt, keyLength, valueAt, valueLength;
    };
    static uint64_t Hash(const char* key, size_t length) {
        uint64_t h = 1469598103934665603ULL;  // FNV-1a
        for (size_t i = 0; i < length; ++i) {
            h = (h ^ static_cast<unsigned char>(key[i])) * 1099511628211ULL;
        }
        return h;
    }

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<std::pair<uint64_t, uint32_t>> hashes_;  // a key's hash, its entry
};

struct KeptFile {
    pc::FileStamp stamp;
    SettingsIndex index;
};

}  // namespace

struct SettingsCache {
    // The files read so far, a few at a time: the shell reads a handful.
    std::map<std::string, KeptFile> kept;
    // The files that exist but could not be read, and how many of them have
    // been told.
    std::vector<std::string> unreadable;
    size_t told = 0;
};

LibraryState::LibraryState() : settings(std::make_unique<SettingsCache>()) {}
LibraryState::~LibraryState() = default;

namespace {

std::map<std::string, KeptFile>& Kept() {
    return Library().settings->kept;
}

std::vector<std::string>& Unreadable() {
    return Library().settings->unreadable;
}

void NoteUnreadable(const std::string& path) {
    for (const std::string& file : Unreadable()) {
        if (file == path) return;
    }
    Unreadable().push_back(path);
}

// Reads the whole file into an index. False when it cannot be opened.
bool ReadIndex(const std::string& path, KeptFile& kept) {
    int handle = pc::FileOpen(path, pc::FileMode::Input);
    if (!handle) return false;
    kept.stamp = pc::StampOf(handle);
    kept.index = SettingsIndex();
    kept.index.Reserve(kept.stamp.size);
    std::string item;
    std::string value;
    while (!pc::FileEof(handle)) {
        pc::FileInputItem(handle, item);
        if (item.empty() || item[0] != '$') continue;
        // A key at the very end of the file reads an empty value.
        pc::FileInputItem(handle, value);
        kept.index.Add(item, value);
    }
    pc::FileClose(handle);
    kept.index.Finish();
    return true;
}

}  // namespace

// The index of a settings file as it is now, or null when the file is
// missing, empty (it is then removed) or cannot be read.
static const SettingsIndex* LookAt(std::string file) {
    // A name that already holds the install directory loses it.
    std::string base = BasePath();
    if (file.size() > base.size() && file.compare(0, base.size(), base) == 0) {
        file.erase(0, base.size());
    }
    std::string path = base + file;

    // A file looked at before is looked at again (a missing one is kept as
    // missing); one not seen yet is read at once. An empty file counts as
    // missing and is removed, as the existence test does.
    auto& kept = Kept();
    auto it = kept.find(path);
    if (it != kept.end()) {
        pc::FileStamp stamp = pc::StampOf(path);
        if (stamp == it->second.stamp) {
            return stamp.size > 0 ? &it->second.index : nullptr;
        }
        kept.erase(it);
        if (stamp.size == 0) pc::DeleteEmptyFile(path);
        if (stamp.size <= 0) return nullptr;
    }
    if (kept.size() >= 16) kept.clear();
    KeptFile fresh;
    if (!ReadIndex(path, fresh)) {
        fresh.stamp = pc::StampOf(path);
        // There, but it cannot be read: it is tried again at every read.
        if (fresh.stamp.size > 0) {
            NoteUnreadable(path);
            return nullptr;
        }
    }
    if (fresh.stamp.size == 0) {
        pc::DeleteEmptyFile(path);
        return nullptr;
    }
    it = kept.insert_or_assign(path, std::move(fresh)).first;
    return it->second.stamp.size > 0 ? &it->second.index : nullptr;
}

static std::string ValueIn(const SettingsIndex* index, const std::string& key,
                           const std::string& defaultValue) {
    std::string value;
    return index && index->Value("$" + pc::LowerAscii(key), value) ? value : defaultValue;
}

std::string ReadSetting(std::string file, std::string key, std::string defaultValue) {
    return ValueIn(LookAt(std::move(file)), key, defaultValue);
}

void ReadSettings(const std::string& file, std::vector<SettingRead>& reads) {
    const SettingsIndex* index = LookAt(file);
    for (SettingRead& read : reads) read.value = ValueIn(index, read.key, read.defaultValue);
}

bool SettingsFileUnreadable(const std::string& path) {
    if (pc::StampOf(path).size < 0) return false;
    int handle = pc::FileOpen(path, pc::FileMode::Input);
    if (!handle) return true;
    pc::FileClose(handle);
    return false;
}

void TellUnreadableFiles() {
    std::vector<std::string>& files = Unreadable();
    size_t& told = Library().settings->told;
    while (told < files.size()) {
        const std::string& file = files[told++];
        // Only what still cannot be read is worth a word.
        if (!SettingsFileUnreadable(file)) continue;
        MsgBox("Settings could not be read",
               file + " exists, but it could not be read." + '\r' +
                   "Nelvo goes on with the default settings, and will not save over" + '\r' +
                   "the file until it can be read.",
               4);
    }
}
