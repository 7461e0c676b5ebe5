// LoadLinks on any bytes as DATA\CONFIG\DESKLINK.DAT, then DrawLinks (with
// the two text settings chosen by the input's length), then a save and a
// second load. Checked: a whole file gives exactly its records; anything
// else gives the eight default links and a new 1514-byte file, and a damaged
// file is kept byte for byte as DESKLINK.BAK; the save and the second load
// give the links that have captions, in position order.
//
// A message box waits for a key: Enter keys put in the keyboard buffer
// before each call answer them, and what is left is thrown away after.
// Every input saves the links at least once, and a save waits for the disk:
// the install goes to /dev/shm where there is one, so that the disk does not
// set the pace.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop.h"
#include "fuzz_install.h"
#include "platform.h"

namespace {

constexpr size_t kRecord = sizeof(LinkType);

void Check(bool ok) {
    if (!ok) std::abort();
}

// Drive C:, with C:\NELVO\DATA and its sub-folders.
const std::string& Root() {
    static const std::string root = [] {
        char tmpl[] = "/dev/shm/nelvo-links-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) return fuzz::InstallRoot();
        const std::string dir = tmpl;
        for (const char* sub : {"", "/DATA", "/DATA/TEMP", "/DATA/CONFIG", "/DATA/FONTS",
                                "/DATA/IMAGES", "/DATA/THEMES"}) {
            mkdir((dir + "/NELVO" + sub).c_str(), 0755);
        }
        setenv("NELVO_DRIVE_C", dir.c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("NELVO_VIDEO", "headless", 1);
        char name[] = "fuzz";
        char* argv[] = {name, nullptr};
        pc::Start(1, argv);
        static std::string removeAtExit = dir;  // outlives the handler below
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return dir;
    }();
    return root;
}

std::string HostFile(const std::string& relative) {
    return Root() + "/NELVO/" + relative;
}

void Put(const std::string& relative, const void* data, size_t size) {
    std::ofstream out(HostFile(relative), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool Exists(const std::string& relative) {
    std::ifstream in(HostFile(relative), std::ios::binary);
    return in.good();
}

std::string Contents(const std::string& relative) {
    std::ifstream in(HostFile(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a routine that may show message boxes (at most two: a failed save
// and the reset's message).
template <typename Routine>
void Answered(Routine routine) {
    for (int i = 0; i < 3; ++i) pc::StuffKey("\r");
    routine();
    while (!pc::Inkey().empty()) {
    }
}

void CheckDefaults() {
    Check(Desktop().Links.size() == 8);
    Check(Desktop().Links[0].Caption.Read() == "Tic Tac Toe" && Desktop().Links[7].Caption.Read() == "Configuration");
    Check(Contents("DATA/CONFIG/DESKLINK.DAT").size() == 2 + 8 * kRecord);
}

std::string Bytes(const std::vector<LinkType>& links) {
    return std::string(reinterpret_cast<const char*>(links.data()), links.size() * kRecord);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Root();
        pc::GraphicsMode();
        return true;
    }();
    (void)ready;

    std::remove(HostFile("DATA/CONFIG/DESKLINK.BAK").c_str());
    Put("DATA/CONFIG/DESKLINK.DAT", data, size);
    static const char* const kSettings[] = {
        "",
        "$ShowLinkDescriptions,\"1\"\r\n$ShowLinkTargetFiles,\"0\"\r\n",
        "$ShowLinkDescriptions,\"0\"\r\n",
    };
    const char* settings = kSettings[size % 3];
    Put("DATA/CONFIG/DESKTOP.CFG", settings, std::strlen(settings));

    const long count = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 0;
    const bool whole = count > 0 && size >= 2 + kRecord * static_cast<size_t>(count);
    const bool damaged = size == 1 || count < 0 || (count > 0 && !whole);

    Answered(LoadLinks);
    if (whole) {
        Check(Desktop().Links.size() == static_cast<size_t>(count));
        Check(std::memcmp(Desktop().Links.data(), data + 2, kRecord * static_cast<size_t>(count)) == 0);
    } else {
        CheckDefaults();
    }
    if (damaged) {
        Check(Contents("DATA/CONFIG/DESKLINK.BAK") ==
              std::string(reinterpret_cast<const char*>(data), size));
    } else {
        Check(!Exists("DATA/CONFIG/DESKLINK.BAK"));
    }

    DrawLinks();

    // What a save keeps: the links with captions, in position order.
    std::vector<LinkType> kept = Desktop().Links;
    std::stable_sort(kept.begin(), kept.end(), [](const LinkType& a, const LinkType& b) {
        const int ax = a.X, bx = b.X, ay = a.Y, by = b.Y;
        return ax != bx ? ax < bx : ay < by;
    });
    kept.erase(std::remove_if(kept.begin(), kept.end(), IsEmptySlot), kept.end());
    Flag saved = kFalse;
    Answered([&] { saved = SaveLinks(); });
    Check(saved == kTrue);
    Answered(LoadLinks);
    if (kept.empty()) {
        CheckDefaults();
    } else {
        Check(Bytes(Desktop().Links) == Bytes(kept));
    }
    return 0;
}
