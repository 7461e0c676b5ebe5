// The one desktop of a run of the shell.
#include "desktop.h"

DesktopState& Desktop() {
    static DesktopState desktop;
    return desktop;
}
