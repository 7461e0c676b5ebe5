// The graphics macro language on any string. Each input starts from a blank
// screen with the macro language at its defaults (a mode change gives
// both), so that what it draws, fills above all, does not depend on the
// inputs before it and a crash's input brings the crash back on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc::GraphicsMode();
    pc::Draw(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
