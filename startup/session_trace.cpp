/*
 * Appends one line for an event to the file NELVO_TRACE names, stamped with the monotonic clock;
 * the session keeps the file open between calls.
 */
#include "session_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "session_state.h"

namespace startup {

void Trace(const char* event, const std::string& detail) {
    SessionState& session = Session();
    if (!session.traceOpened) {
        // Set before the open, so a failed one is not tried again.
        session.traceOpened = true;
        const char* name = std::getenv("NELVO_TRACE");
        session.trace = name && *name ? std::fopen(name, "ae") : nullptr;
    }
    std::FILE* file = session.trace;
    if (!file) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(file, "%ld.%09ld %s%s%s\n", static_cast<long>(ts.tv_sec), ts.tv_nsec, event,
                 detail.empty() ? "" : " ", detail.c_str());
    std::fflush(file);
}

}  // namespace startup
