#include "nelvolib.h"
#include "platform.h"

// An empty file and a missing one are the same thing here, and an empty file
// is removed (only a regular file itself, never a link or what it leads to).
// The test makes nothing: a missing file stays missing.
Flag FileExists(const std::string& path) {
    int64_t length = pc::StampOf(path).size;
    if (length > 0) return kTrue;
    if (length == 0) pc::DeleteEmptyFile(path);
    return kFalse;
}
