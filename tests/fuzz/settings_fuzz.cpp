// Any bytes as a settings file: reading keys, rewriting one and reading
// again must never crash. The first byte picks the key that is written and
// its value.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_install.h"
#include "nelvolib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallRoot();
    static const char* const kKeys[] = {"ThemeFile", "themefile", "A", "", "$", "Key,Comma"};
    static const char* const kValues[] = {"", "1", "Ocean", "a,b", "  padded  "};
    uint8_t pick = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    const char* file = "DATA\\CONFIG\\FUZZ.CFG";
    fuzz::Put("DATA/CONFIG/FUZZ.CFG", data, size);

    for (const char* key : kKeys) ReadSetting(file, key, "default");
    std::string key = kKeys[pick % 6];
    std::string value = kValues[(pick / 6) % 5];
    Flag written = WriteSetting(file, key, value);
    if (written != kTrue) __builtin_trap();  // the install is always writable

    // Written to a file that was empty (so missing), the value reads back,
    // for every key without a comma in it.
    std::string read = ReadSetting(file, key, "default");
    for (const char* other : kKeys) ReadSetting(file, other, "default");
    if (size == 0 && key.find(',') == std::string::npos && read != value) __builtin_trap();
    SettingNumber(read);
    return 0;
}
