// The desktop shell: the program entry, the boot cycle and the desktop.
#pragma once

#include <string>
#include <vector>

#include "config.h"
#include "nelvolib.h"

// The executable's entry: tells a boot (/BOOT) from a re-entry. Never returns.
[[noreturn]] void ProgramEntry();

// Ends the boot cycle: clears the temporary files, exit code 1.
[[noreturn]] void ExitShell();

// ---------------------------------------------------------------------------
// Desktop links

// One link: 189 bytes, the same in memory and in DESKLINK.DAT. Integers are
// 16-bit little-endian; text fields are fixed-length.
#pragma pack(push, 1)
struct LinkType {
    FixedText<25> Caption;
    FixedText<50> Command;  // "(accessory)" for a built-in link
    FixedText<50> Path;     // byte 13 and the module's name for a built-in link
    FixedText<50> Parameters;
    FixedText<8> IconName;
    int16_t PauseAfter = 0;  // -1 pause after the program ends, 0 none
    int16_t X = 0;           // top-left corner of the 32 x 32 icon
    int16_t Y = 0;
};
#pragma pack(pop)
static_assert(sizeof(LinkType) == 189, "a link record is 189 bytes");

// The desktop's state for one run of the shell.
struct DesktopState {
    // The links, in position order after every save; one empty slot until
    // they are loaded.
    std::vector<LinkType> Links = std::vector<LinkType>(1);
    // The link chosen with Tab or Shift+Tab, or -1.
    int SelectedLink = -1;
    // The icon drawn in the highlight's frame, redrawn when it goes.
    IconType SelectedIcon;
    // Whether the last save of the links failed to reach the disk.
    bool LastSaveFailed = false;
    // What the configuration program keeps from one opening to the next.
    ConfigState Config;
};

// The desktop of this run.
DesktopState& Desktop();

bool IsBuiltIn(const LinkType& link);    // Path begins with byte 13
bool IsEmptySlot(const LinkType& link);  // Caption reads as empty

void LoadLinks();
// Sorts Links by position and rewrites DESKLINK.DAT; -1 when written. A file
// that exists but cannot be read is not written over.
Flag SaveLinks();
// After a save: the list as the file now holds it (LoadLinks), or, when the
// save failed, the list in memory without its empty slots, as the failure's
// message promises.
void ReloadLinks();
void ResetLinks();

// ---------------------------------------------------------------------------
// Desktop drawing, selection and moving

void DrawLinks();
void HighlightOn(int index);
void HighlightOff(int index);
void MoveLink(int index);

// ---------------------------------------------------------------------------
// Dialogs and actions of the desktop

void EditLink(int index, Flag& saved, Flag newLink);
void LinkMenu(int index, int16_t x, int16_t y);
void OpenLink(int index);
void TipOfTheDay();
std::string ReadDailyTip();
void AboutBox();
void ExecuteDialog();
void ExitRequest();  // returns when the user declines

// The desktop's main loop. Never returns.
[[noreturn]] void DesktopMain();
