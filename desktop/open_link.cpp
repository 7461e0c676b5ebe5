// Starting what a desktop link stands for. The accessories are part of the
// shell and run as plain calls; everything else goes to RunProgram, which
// does not come back unless the link names a document the shell shows itself.
#include <string>

#include "calc.h"
#include "config.h"
#include "tictac.h"
#include "desktop.h"

// PLACEHOLDER: stands in for an accessory that is not built yet, and puts
// the desktop back as the accessory does when its window closes. Each call
// is marked with the call that replaces it; the routine goes with the last.
static void NotAvailableYet(const std::string& accessory, const std::string& document) {
    std::string text = "The " + accessory + " is not part of this version yet.";
    if (!document.empty()) text += '\r' + document;
    MsgBox("Not available yet", text, 1);
    RestoreScreen("DESKTOP");
}

void OpenLink(int index) {
    if (index < 0 || index >= static_cast<int>(Links.size())) return;
    // Copies, taken before anything can change the list.
    const std::string path = Links[index].Path.Read();
    const std::string command = Links[index].Command.Read();
    const std::string parameters = Links[index].Parameters.Read();
    const Flag pause = Links[index].PauseAfter;

    // Built in: byte 13 and the module's name, in capitals.
    if (path == "\rTICTAC") {
        TicTacToe();
        return;
    }
    if (path == "\rCONFIG") {
        // After a change of theme or of how links are drawn, the screen has
        // been cleared in the colours now in force and the links go on it.
        if (ConfigProgram() == kTrue) DrawLinks();
        return;
    }
    if (path == "\rTEXTVIEW") {
        // PLACEHOLDER: TextViewer("");
        NotAvailableYet("Text Viewer", "");
        return;
    }
    if (path == "\rCALC") {
        Calculator();
        return;
    }

    const std::string document = RunProgram(command, parameters, path, pause);
    if (!document.empty()) {
        // PLACEHOLDER: TextViewer(document);
        NotAvailableYet("Text Viewer", document);
    }
}
