// The one library state of a run.
#include "library_state.h"

LibraryState& Library() {
    static LibraryState library;
    return library;
}
