// The thirteen colour roles and the name of the theme in force. They hold 0
// and "" until the theme is loaded.
#include "nelvolib.h"

int16_t ClrDesktop = 0;
int16_t ClrDesktopText = 0;
int16_t ClrWindow = 0;
int16_t ClrWindowText = 0;
int16_t ClrButton = 0;
int16_t ClrTextbox = 0;
int16_t ClrTextboxText = 0;
int16_t ClrTitlebar = 0;
int16_t ClrTitlebarText = 0;
int16_t Clr3DLight = 0;
int16_t Clr3DShadow = 0;
int16_t ClrSelect = 0;
int16_t ClrSelectText = 0;
std::string ActiveTheme;
