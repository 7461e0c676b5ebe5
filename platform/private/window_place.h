// Where the window was and how big, kept across sessions in the user's
// configuration folder ($XDG_CONFIG_HOME/nelvo/window.cfg, else
// ~/.config/nelvo/window.cfg), as the window is kept within one.
#pragma once

namespace pc::detail {

struct WindowPlace {
    bool known = false;  // false: nothing kept, or nothing that makes sense
    int x = 0, y = 0;    // the window's top left, in the desktop's pixels
    int width = 0, height = 0;
    bool fullScreen = false;
};

// The place kept last; a file that is missing or damaged gives none.
WindowPlace KeptWindowPlace();
// Keeps place for the next session. Silent when it cannot: the next window
// is then where a new one goes.
void KeepWindowPlace(const WindowPlace& place);

}  // namespace pc::detail
