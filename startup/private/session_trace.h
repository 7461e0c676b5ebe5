// NELVO_TRACE: a file that gets a line for every step of the boot cycle, with
// the time, for the benchmarks: "SECONDS EVENT DETAIL", SECONDS on the
// monotonic clock.
#pragma once

#include <string>

namespace startup {

void Trace(const char* event, const std::string& detail = "");

}  // namespace startup
