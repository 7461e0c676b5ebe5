// The shell library: what every window of the shell is built from.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "keys.h"
#include "settings_files.h"

// What the shell says of itself.
constexpr const char* kShellName = "The Nelvo Graphical Shell";
constexpr const char* kShellVersion = "Version 1.1.0";
constexpr const char* kAuthorCredit = "Written by the Nelvo developers.";

// Flags are 16-bit: -1 true, 0 false.
using Flag = int16_t;
constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

// A fixed-length text field: stored filled up with blanks (or cut), read for
// use without its trailing blanks and zero bytes. A field never stored into
// holds zero bytes.
template <int N>
struct FixedText {
    char bytes[N] = {};

    void Store(const std::string& text) {
        for (int i = 0; i < N; ++i) bytes[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
    }
    std::string Read() const {
        int end = N;
        while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
        return std::string(bytes, static_cast<size_t>(end));
    }
    // The whole field as stored, blanks included.
    std::string Raw() const { return std::string(bytes, N); }
};

// ---------------------------------------------------------------------------
// Install directory and file helpers

// The install directory, ending in a backslash, or "" when NELVO110 is unset.
// A command line of exactly /DEV gives C:\NELVO\.
std::string BasePath();

// -1 when the file exists and is not empty, else 0. An empty file is deleted.
Flag FileExists(const std::string& path);

// A timed wait on the clock; a wait that spans midnight ends there.
void Pause(float seconds);

// ---------------------------------------------------------------------------
// Settings files: lines of $Key,"value"

// The value of key in file (relative to the install directory), or the
// default when the file or the key is missing.
std::string ReadSetting(std::string file, std::string key, std::string defaultValue);
// Whether a file exists but cannot be read (permissions, an I/O error): such
// a file is never replaced or deleted.
bool SettingsFileUnreadable(const std::string& path);
// Tells, in an error box each, about the settings files that turned out to
// exist but could not be read since the last call (once a file and run).
void TellUnreadableFiles();

// Sets, replaces or (with an empty value) removes key. The file is rewritten
// through a temporary file and replaced in one step, so a failure leaves the
// old file whole: the result is -1 when the setting was written, else 0.
Flag WriteSetting(std::string file, std::string key, std::string value);

// The number at the start of a text (0 when there is none), as the settings'
// readers take it.
double SettingNumber(const std::string& text);
// Rounded to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);
// A switch read as most are: on when the setting's number, rounded, is 1.
bool SettingRoundsToOne(const std::string& file, const std::string& key,
                        const std::string& defaultValue);
// NELVO.CFG's Animations: the sliding menu bar and the growing link menu.
bool AnimationsOn();

// ---------------------------------------------------------------------------
// Mouse

struct AreaType {
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Width = 0;
    int16_t Height = 0;
};

void MouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);
void MouseShow();
void MouseHide();
// Hides the pointer for the rest of a block and shows it again when the
// block is left, however it is left.
class MouseHidden {
   public:
    MouseHidden() { MouseHide(); }
    ~MouseHidden() { MouseShow(); }
    MouseHidden(const MouseHidden&) = delete;
    MouseHidden& operator=(const MouseHidden&) = delete;
};
int16_t MouseButtons();  // 0 none, -1 left, -2 right, -3 both
int16_t MouseX();
int16_t MouseY();
Flag MouseInArea(const AreaType& area);  // strictly inside the outline
Flag AreaClicked(const AreaType& area);  // a left press released inside

// ---------------------------------------------------------------------------
// Fonts and text: 1 heading, 2 normal, 3 system (no widths)

// Loads DATA\FONTS\HEADING.FNT, NORMAL.FNT and SYSTEM.FNT. A file with fewer
// lines than a font needs counts as missing: the result is then 0 and the
// tables are left empty.
Flag LoadFonts();
int16_t TextWidth(const std::string& text, int16_t font);
void DrawText(std::string text, int16_t x, int16_t y, int16_t colour, int16_t font);

// ---------------------------------------------------------------------------
// Themes: the thirteen colour roles

// The theme in force: the thirteen colour roles, named after their theme keys,
// and the theme's name. LoadTheme fills it once a run and the theme selector
// replaces it; everything that draws reads it. All 0 and "" until loaded.
struct ThemeType {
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
};
extern ThemeType Theme;

// Reads ThemeFile from DATA\CONFIG\NELVO.CFG and the roles from its theme.
void LoadTheme();
// Reads the thirteen roles from a theme file (a name under the install
// directory), each key with a lookup of its own, from ClrDesktop to
// ClrSelectText. A missing key gives the built-in colour; the title bar's
// default is the caller's.
void ReadThemeColours(const std::string& themeFile, int16_t titlebarDefault);

// ---------------------------------------------------------------------------
// Screen save and restore: DATA\TEMP\<name>.BLU, .GRN, .RED, .INT

void SaveScreen(const std::string& name);
void RestoreScreen(const std::string& name);

// ---------------------------------------------------------------------------
// Widgets

struct WindowType : AreaType {
    FixedText<40> Caption;
};
struct ButtonType : AreaType {
    FixedText<25> Caption;
    int16_t HotKey = 0;  // 1-based position of the underlined letter, 0 for none
    Flag Transparent = kFalse;
};
struct CheckBoxType : AreaType {
    Flag Checked = kFalse;
};
struct TextBoxType : AreaType {
    int16_t MaxLength = 0;  // 0 stands for 256
};
struct IconType : AreaType {
    FixedText<8> ImageName;
};

// Stores every value other than -1 into the area's fields.
void SetArea(AreaType& area, int16_t x, int16_t y, int16_t width, int16_t height);
void DrawWindow(WindowType& window);
void DrawButton(ButtonType& button, Flag pressed);
void DrawCheckBox(CheckBoxType& box);
void DrawTextBox(TextBoxType& box, std::string text, Flag caret);
void DrawFrame(const AreaType& area, int16_t colour1, int16_t colour2);
Flag ButtonClicked(ButtonType& button);
void CheckBoxClick(CheckBoxType& box);
void EditTextBox(TextBoxType& box, std::string& text);

// ---------------------------------------------------------------------------
// Icons: DATA\IMAGES\<name>.BIF

void DrawIcon(IconType& icon);

// ---------------------------------------------------------------------------
// Message box and input box

// Kinds: 1 information, 2 warning, 3 question (Yes/No), 4 error, 5 tip.
// Returns -1 for OK, Continue or Yes, 0 for No.
int16_t MsgBox(std::string heading, std::string text, int16_t kind);
// The answer, or "" when cancelled.
std::string InputBox(std::string heading, std::string text, std::string iconName,
                     std::string defaultAnswer);

// ---------------------------------------------------------------------------
// Program launching and file associations

// Writes DATA\TEMP\RUN.BAT for the command and ends the process with exit
// code 2. Only a document whose type is associated with the shell itself
// comes back: the result is then the document's full name.
std::string RunProgram(std::string command, std::string parameters, std::string directory,
                       Flag pause);

// The lines RunProgram writes, without writing them: program is the program
// the document's type is associated with ("" when none applies). A document
// gets a line kDocumentRemark + its name before the line that opens it.
// False, with no lines, when a line would hold a control character: nothing
// may be started then.
bool MakeRunBatch(std::string command, std::string parameters, std::string directory, Flag pause,
                  const std::string& program, std::vector<std::string>& lines);
inline constexpr const char* kDocumentRemark = "REM Document: ";

// ---------------------------------------------------------------------------
// Library start-up

// Completes the start of every run: answers /VER and /?, refuses a start
// outside a boot cycle, loads the fonts and the theme and opens the graphics
// screen with the desktop on it. May end the process.
void InitShell();
