// Starting what a desktop link stands for. The accessories are part of the
// shell and run as plain calls; everything else goes to RunProgram, which
// does not come back unless the link names a document the shell shows itself.
#include <string>

#include "calc.h"
#include "config.h"
#include "desktop.h"
#include "textview.h"
#include "tictac.h"

void OpenLink(int index) {
    if (index < 0 || index >= static_cast<int>(Desktop().Links.size())) return;
    // Copies, taken before anything can change the list.
    const std::string path = Desktop().Links[index].Path.Read();
    const std::string command = Desktop().Links[index].Command.Read();
    const std::string parameters = Desktop().Links[index].Parameters.Read();
    const Flag pause = Desktop().Links[index].PauseAfter;

    // Built in: byte 13 and the module's name, in capitals.
    if (path == "\rTICTAC") {
        TicTacToe();
        return;
    }
    if (path == "\rCONFIG") {
        // After a change of theme or of how links are drawn, the screen has
        // been cleared in the colours now in force and the links go on it.
        if (ConfigProgram(Desktop().Config)) DrawLinks();
        return;
    }
    if (path == "\rTEXTVIEW") {
        TextViewerState viewer;
        TextViewer(viewer, "");
        return;
    }
    if (path == "\rCALC") {
        Calculator();
        return;
    }

    const std::string document = RunProgram(command, parameters, path, pause);
    if (!document.empty()) {
        TextViewerState viewer;
        TextViewer(viewer, document);
    }
}
