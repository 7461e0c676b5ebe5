// The graphics macro language on any string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool first = true;
    if (first) {
        first = false;
        pc::GraphicsMode();
    }
    // Keep the state from growing without bound between inputs.
    pc::Draw("A0TA0S4C15");
    pc::MoveTo(320, 240);
    pc::Draw(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
