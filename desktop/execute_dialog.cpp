// The Execute dialog: asks for a program, a DOS command or a document and
// hands it to RunProgram, pausing after it so that its output can be read.
#include <string>

#include "desktop.h"
#include "textview.h"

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
        TextViewerState viewer;
        TextViewer(viewer, document);
    }
}
