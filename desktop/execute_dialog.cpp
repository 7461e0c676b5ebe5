// The Execute dialog: asks for a program, a DOS command or a document and
// hands it to RunProgram, pausing after it so that its output can be read.
#include <string>

#include "desktop.h"

// PLACEHOLDER: stands in for the text viewer until it is built, and puts the
// desktop back as the viewer does when its window closes. The call is marked
// with the one that replaces it.
static void ViewerNotAvailableYet(const std::string& document) {
    MsgBox("Not available yet", "The Text Viewer is not part of this version yet.\r" + document, 1);
    RestoreScreen("DESKTOP");
}

void ExecuteDialog() {
    const std::string answer = InputBox("Execute program or command",
                                        "You can also use this dialog to open any file\r"
                                        "associated with a program (like README.TXT).",
                                        "RUNPROG", "C:\\");
    // Cancelled, or confirmed without a change.
    if (answer.empty() || answer == "C:\\") return;

    SaveScreen("DESKTOP");
    const std::string document = RunProgram(answer, "", "", -1);
    if (!document.empty()) {
        // PLACEHOLDER: TextViewer(document);
        ViewerNotAvailableYet(document);
    }
}
