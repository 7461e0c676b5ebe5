// The theme in force.
#include "nelvolib.h"

ThemeType Theme;
