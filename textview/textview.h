// The text viewer: a text file in the system font, 27 lines at a time.
#pragma once

#include <string>
#include <vector>

#include "nelvolib.h"

// The text a viewer shows, owned by whoever opens the viewer.
struct TextViewerState {
    // The display lines of the file shown: entries 1 to N, then an empty
    // line and "* end of file *"; two empty entries (0 and 1) after a failed
    // read and after the viewer closes.
    std::vector<std::string> TextLines;
};

// Reads path into the viewer's TextLines; -1 when it was read.
Flag LoadTextFile(TextViewerState& viewer, const std::string& path);

// The viewer's window, with a file or with an empty name. The caller saved
// the desktop as "DESKTOP"; the viewer puts it back when it closes.
int16_t TextViewer(TextViewerState& viewer, std::string fileName);

// Draws the 27 rows from the given entry on.
void DrawTextPage(const TextViewerState& viewer, int first);
