#include "nelvolib.h"
#include "platform.h"

// Opening for raw access creates a missing file, so a file found empty is
// removed again: an empty file and a missing one are the same thing here.
Flag FileExists(const std::string& path) {
    int handle = pc::FileOpen(path, pc::FileMode::Binary);
    if (!handle) return kFalse;
    long length = pc::FileLength(handle);
    pc::FileClose(handle);
    if (length > 0) return kTrue;
    pc::DeleteFile(path);
    return kFalse;
}
