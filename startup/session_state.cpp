// The one session of a nelvo process.
#include "session_state.h"

namespace startup {

SessionState& Session() {
    static SessionState session;
    return session;
}

}  // namespace startup
