// Leaving the shell from the desktop: asks first when ConfirmExit is "1",
// then ends the boot cycle.
#include "desktop.h"

void ExitRequest() {
    // Only the exact text "1" asks; " 1" or "1.0" do not.
    if (ReadSetting(kNelvoCfg, "ConfirmExit", "1") == "1" &&
        MsgBox("Exit The Nelvo Graphical Shell",
               "This will exit Nelvo and return you to the DOS\rprompt. Are you sure?", 3) != -1) {
        return;
    }
    MouseHide();
    Pause(0.8f);
    ExitShell();
}
