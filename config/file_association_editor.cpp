// The file association editor: the user types a file type, sees the program
// FILETYPE.CFG associates with it, and saves or removes one association at a
// time. The editor also switches the feature itself (AssignFileTypes in
// NELVO.CFG) on when it is off, and off again on request.
#include <string>

#include "config.h"
#include "platform.h"

static constexpr char kLineBreak = 13;
// A file type is kept to three characters; while it is typed there is room
// for one more, the dot a user may put in front of it.
static constexpr size_t kFileTypeLength = 3;
static constexpr int16_t kFileTypeTyping = 4;

// A file type as typed (".txt") becomes the one stored ("TXT"): one leading
// dot goes, the rest is cut to three characters and put in capitals.
static std::string FileTypeOf(std::string typed) {
    if (!typed.empty() && typed[0] == '.') typed.erase(0, 1);
    if (typed.size() > kFileTypeLength) typed.resize(kFileTypeLength);
    return pc::UpperAscii(typed);
}

static void SettingNotSaved() {
    MsgBox("Could not save the setting",
           std::string("The setting could not be written to NELVO.CFG.") + kLineBreak +
               "The file has been left as it was.",
           4);
}

static void MakeButton(ButtonType& button, int16_t x, const char* caption) {
    SetArea(button, x, 346, 84, 23);
    button.Caption.Store(caption);
    button.HotKey = 1;
}

// The window's texts: the heading, the explanation, and the two labels.
namespace {
struct WindowText {
    const char* text;
    int16_t x, y, font;
};
}  // namespace

static constexpr WindowText kTexts[] = {
    {"Edit file associations", 148, 133, 1},
    {"Using this editor you can associate files with programs, meaning", 148, 150, 2},
    {"that if you for example run README.TXT, and TXT is associated", 148, 166, 2},
    {"with EDIT.COM, EDIT.COM will run and open README.TXT for you.", 105, 182, 2},
    {"To associate a filetype with a program, type the filetype below. If a", 105, 214, 2},
    {"program is already assigned with this filetype, it will automatically", 105, 230, 2},
    {"show up in the \"Open with\" field. To remove an association, leave the", 105, 246, 2},
    {"\"Open with\" field blank.", 105, 262, 2},
    {"Filetype", 105, 294, 1},
    {"Open with", 182, 294, 1},
};

void FileAssociationEditor() {
    if (ReadSetting(kNelvoCfg, "AssignFileTypes", "1") != "1") {
        const int16_t answer = MsgBox("File associations disabled",
                                      std::string("File associations are currently disabled.") +
                                          kLineBreak + "Do you want to enable this feature?",
                                      3);
        if (answer != kTrue) return;
        // When the switch cannot be written the user is told; the editor
        // still opens, as the associations themselves may well be saved.
        if (!WriteSetting(kNelvoCfg, "AssignFileTypes", "1")) SettingNotSaved();
    }

    WindowType window;
    SetArea(window, 92, 100, 455, 280);
    window.Caption.Store("File association editor");
    IconType icon;
    SetArea(icon, 105, 138, -1, -1);
    icon.ImageName.Store("UNKNOWN");

    TextBoxType typeField;
    SetArea(typeField, 105, 310, 50, 19);
    typeField.MaxLength = kFileTypeTyping;
    TextBoxType programField;
    SetArea(programField, 182, 310, 353, 19);
    programField.MaxLength = 0;

    ButtonType disable, save, close;
    MakeButton(disable, 105, "Disable");
    MakeButton(save, 351, "Save");
    MakeButton(close, 451, "Close");

    std::string fileType;
    std::string program;

    DrawWindow(window);
    DrawIcon(icon);
    DrawTextBox(typeField, fileType, kFalse);
    DrawTextBox(programField, program, kFalse);
    DrawButton(close, kFalse);
    DrawButton(save, kFalse);
    DrawButton(disable, kFalse);
    for (const WindowText& text : kTexts) {
        DrawText(text.text, text.x, text.y, Theme.ClrWindowText, text.font);
    }
    MouseHide();
    pc::Line(104, 305, 110, 305, Theme.ClrWindowText);
    pc::Line(181, 305, 188, 305, Theme.ClrWindowText);
    MouseShow();

    for (;;) {
        const std::string key = pc::LowerAscii(pc::Inkey());

        if (AreaClicked(typeField) || key == "f") {
            const std::string before = fileType;
            EditTextBox(typeField, fileType);
            fileType = FileTypeOf(fileType);
            DrawTextBox(typeField, fileType, kFalse);
            // The program is looked up once the field is left, and only for
            // a new file type: one typed for the old type stays until saved.
            if (!fileType.empty() && fileType != before) {
                program = pc::UpperAscii(ReadSetting(kFileTypeCfg, fileType, ""));
                DrawTextBox(programField, program, kFalse);
            }
            if (fileType.empty()) {
                program.clear();
                DrawTextBox(programField, program, kFalse);
            }
        }

        if (AreaClicked(programField) || key == "o") {
            EditTextBox(programField, program);
            program = pc::UpperAscii(program);
            DrawTextBox(programField, program, kFalse);
        }

        if (ButtonClicked(close) || key == "c" || key == kEsc) return;

        if (ButtonClicked(save) || key == "s") {
            if (fileType.empty()) {
                MsgBox("No filetype specified",
                       std::string("You must specify a filetype before pressing") + kLineBreak +
                           "save.",
                       4);
            } else if (!WriteSetting(kFileTypeCfg, fileType, program)) {
                MsgBox("Could not save the association",
                       std::string("The association could not be written to FILETYPE.CFG.") +
                           kLineBreak + "The file has been left as it was.",
                       4);
            } else if (!program.empty()) {
                MsgBox("Association was saved",
                       std::string("Your file association has been saved and") + kLineBreak +
                           "will take effect immediately.",
                       1);
            } else {
                MsgBox("Association was removed",
                       std::string("Your file association has been removed and") + kLineBreak +
                           "will take effect immediately.",
                       1);
            }
        }

        if (ButtonClicked(disable) || key == "d") {
            const int16_t answer =
                MsgBox("Disable file associations",
                       std::string("This will disable file associations in Nelvo") + kLineBreak +
                           "and all of its acessories. Are you sure?",
                       3);
            if (answer == kTrue) {
                if (WriteSetting(kNelvoCfg, "AssignFileTypes", "0")) return;
                // Still on: the editor stays open, as it would after No.
                SettingNotSaved();
            }
        }
    }
}
