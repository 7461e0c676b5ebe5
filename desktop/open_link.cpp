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
        TextViewer("");
        return;
    }
    if (path == "\rCALC") {
        Calculator();
        return;
    }

    const std::string document = RunProgram(command, parameters, path, pause);
    if (!document.empty()) TextViewer(document);
}
