// LoadLinks on a DATA\CONFIG\DESKLINK.DAT made from the input, then DrawLinks
// with the display settings the input picks, then a save and a second load.
//
// The first byte picks the settings (bits 0-1: none, descriptions, no
// descriptions, descriptions with target files) and what the rest is (bits
// 2-7): 0, the file itself, byte for byte; anything else, the records of a
// whole file, 189 bytes each and at most four (a short last one filled up
// with the rest of an ordinary link), whose count the file begins with, and
// what is left over after them as junk at its end. Whole files are what the
// desktop reads on every start, so most inputs make one; the file as it is
// reaches every other shape (missing, empty, a count of 0, a negative or too
// large count, a short record), each of which resets the links with a
// message box.
//
// Checked: a whole file gives exactly its records; anything else gives the
// eight default links and a new 1514-byte file, and a damaged file is kept
// byte for byte as DESKLINK.BAK; the save and the second load give the links
// that have captions, in position order.
//
// A message box waits for a key: Enter keys put in the keyboard buffer
// before each call answer them, and what is left is thrown away after.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop.h"
#include "fuzz_install.h"
#include "platform.h"

namespace {

constexpr size_t kRecord = sizeof(LinkType);
constexpr size_t kMostRecords = 4;

void Check(bool ok) {
    if (!ok) std::abort();
}

// Whether a file under C:\NELVO holds exactly these bytes (one read of at
// most one byte more than they are).
bool Holds(const std::string& relative, const std::string& bytes) {
    const int fd = open(fuzz::HostFile(relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string got(bytes.size() + 1, '\0');
    const ssize_t n = pread(fd, got.data(), got.size(), 0);
    close(fd);
    return n == static_cast<ssize_t>(bytes.size()) && got.compare(0, bytes.size(), bytes) == 0;
}

// The length of a file under C:\NELVO, -1 when it is not there.
long Length(const std::string& relative) {
    struct stat st;
    return stat(fuzz::HostFile(relative).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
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
    Check(Desktop().Links[0].Caption.Read() == "Tic Tac Toe" &&
          Desktop().Links[7].Caption.Read() == "Configuration");
    Check(Length("DATA/CONFIG/DESKLINK.DAT") == static_cast<long>(2 + 8 * kRecord));
}

std::string Bytes(const std::vector<LinkType>& links) {
    return std::string(reinterpret_cast<const char*>(links.data()), links.size() * kRecord);
}

// What a short last record is filled up with: the rest of an ordinary link.
std::string MakeTemplate() {
    LinkType link;
    link.Caption.Store("Fuzzed link");
    link.Command.Store("PROGRAM.EXE");
    link.Path.Store("C:\\");
    link.Parameters.Store("/?");
    link.IconName.Store("PROGRAM");
    link.X = 100;
    link.Y = 200;
    return Bytes({link});
}

// DESKTOP.CFG as the input picks it; written only when the pick changes, so
// that the settings' reader finds it as it was and reads it once.
void PickSettings(int pick) {
    static int current = -1;
    if (pick == current) return;
    current = pick;
    static const char* const kSettings[] = {
        "",
        "$ShowLinkDescriptions,\"1\"\r\n$ShowLinkTargetFiles,\"0\"\r\n",
        "$ShowLinkDescriptions,\"0\"\r\n",
        "$ShowLinkDescriptions,\"1\"\r\n$ShowLinkTargetFiles,\"1\"\r\n",
    };
    if (pick == 0) {
        std::remove(fuzz::HostFile("DATA/CONFIG/DESKTOP.CFG").c_str());
    } else {
        fuzz::Put("DATA/CONFIG/DESKTOP.CFG", kSettings[pick], std::strlen(kSettings[pick]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::InstallRoot();
        pc::GraphicsMode();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    PickSettings(data[0] & 3);
    const bool asIs = (data[0] >> 2) == 0;
    ++data;
    --size;

    std::string file;
    if (asIs) {
        file.assign(reinterpret_cast<const char*>(data), size);
    } else {
        const size_t count = std::clamp<size_t>((size + kRecord - 1) / kRecord, 1, kMostRecords);
        file.assign(1, static_cast<char>(count));
        file += '\0';
        file.append(reinterpret_cast<const char*>(data), size);
        // A short last record ends as a link of its own would.
        static const std::string fill = MakeTemplate();
        while (file.size() < 2 + count * kRecord) file += fill[(file.size() - 2) % kRecord];
    }
    static bool backup = false;  // a damaged file was kept as DESKLINK.BAK
    if (backup) std::remove(fuzz::HostFile("DATA/CONFIG/DESKLINK.BAK").c_str());
    fuzz::Put("DATA/CONFIG/DESKLINK.DAT", file.data(), file.size());

    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const long count = file.size() >= 2 ? static_cast<int16_t>(bytes[0] | bytes[1] << 8) : 0;
    const bool whole = count > 0 && file.size() >= 2 + kRecord * static_cast<size_t>(count);
    const bool damaged = file.size() == 1 || count < 0 || (count > 0 && !whole);
    Check(asIs || whole);

    Answered(LoadLinks);
    if (whole) {
        Check(Desktop().Links.size() == static_cast<size_t>(count));
        Check(std::memcmp(Desktop().Links.data(), bytes + 2,
                          kRecord * static_cast<size_t>(count)) == 0);
    } else {
        CheckDefaults();
    }
    backup = damaged;
    if (damaged) {
        Check(Holds("DATA/CONFIG/DESKLINK.BAK", file));
    } else {
        Check(!fuzz::Exists("DATA/CONFIG/DESKLINK.BAK"));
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
