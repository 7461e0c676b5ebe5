// A desktop stand-in for the text viewer's tests: it starts as the shell does
// (fonts, theme, graphics screen, the pointer shown), paints a desktop with
// the "Text Viewer" link's icon at (15, 343) and opens the viewer the way the
// desktop does: a left click on the icon, then "o" (the link menu's
// Open/run), with the screen saved as "DESKTOP" first; Esc instead of "o"
// forgets the click. When the viewer has closed, the stand-in goes on waiting
// for the next click.
//
//   textview_probe [FILE]   FILE: open the viewer on it at once
#include <algorithm>
#include <string>

#include "platform.h"
#include "textview.h"

static void OpenViewer(const std::string& file) {
    SaveScreen("DESKTOP");
    TextViewerState viewer;
    TextViewer(viewer, file);
}

int main(int argc, char** argv) {
    pc::Start(argc, argv);
    if (!LoadFonts()) {
        pc::TextMode();
        pc::PrintLine("textview_probe: the fonts are missing");
        pc::End(1);
    }
    LoadTheme();
    pc::MkDir(BasePath() + "DATA\\TEMP");  // made by a boot, for the saved screens
    pc::GraphicsMode();

    IconType link;
    SetArea(link, 15, 343, 0, 0);
    link.ImageName.Store("DOCUMENT");
    MouseHide();
    pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
    DrawIcon(link);
    DrawText("Text Viewer", static_cast<int16_t>(std::max(0, 31 - TextWidth("Text Viewer", 2) / 2)),
             378, Theme.ClrDesktopText, 2);
    MouseShow();
    MouseShow();

    if (argc > 1) OpenViewer(argv[1]);
    bool chosen = false;
    for (;;) {
        const std::string key = pc::Inkey();
        if (AreaClicked(link) == kTrue) chosen = true;
        if (chosen && (key == "o" || key == "O")) {
            chosen = false;
            OpenViewer("");
        } else if (key == "\x1b") {
            chosen = false;
        }
    }
}
