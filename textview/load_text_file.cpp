// Reading a text file into the viewer's display lines. Lines longer than the
// 80 columns of the text area are cut into pieces of 78 characters, and the
// list ends with an empty line and an end marker. Its entries are numbered
// with 16-bit indices, so it holds at most 32,767 of them.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "textview.h"

namespace {

constexpr size_t kMaxIndex = 32767;                 // the last index a 16-bit list can have
constexpr size_t kMaxDisplayLines = kMaxIndex - 2;  // room for the empty line and the marker
constexpr size_t kWholeLine = 80;                   // a line this long still fits in one entry
constexpr size_t kPiece = 78;                       // where a longer line is cut

enum class ReadResult { Read, TooLong, Failed };

// The file's display lines after an empty entry 0, or why there are none.
ReadResult ReadDisplayLines(int handle, std::vector<std::string>& lines) {
    // Every entry needs at least one byte of the file: its length bounds the
    // list, and a reservation up front spares the copies of a growing list.
    const long length = pc::FileLength(handle);
    const size_t bound = length < 0 ? 64 : static_cast<size_t>(length) + 3;
    lines.reserve(std::min(bound, kMaxIndex + 1));
    lines.emplace_back();

    std::string line;
    while (!pc::FileEof(handle)) {
        if (!pc::FileLineInput(handle, line)) return ReadResult::Failed;
        size_t from = 0;
        while (line.size() - from > kWholeLine) {
            if (lines.size() > kMaxDisplayLines) return ReadResult::TooLong;
            lines.emplace_back(line, from, kPiece);
            from += kPiece;
        }
        if (lines.size() > kMaxDisplayLines) return ReadResult::TooLong;
        if (from == 0) {
            lines.push_back(std::move(line));
        } else {
            lines.emplace_back(line, from);
        }
    }
    lines.emplace_back();
    lines.emplace_back("* end of file *");
    return ReadResult::Read;
}

}  // namespace

Flag LoadTextFile(TextViewerState& viewer, const std::string& path) {
    if (!FileExists(path)) {
        MsgBox("File not found", "Textviewer could not find the file you are trying to load.", 4);
        return kFalse;
    }

    ButtonType panel;
    SetArea(panel, 265, 223, 110, 34);
    panel.Caption.Store("Loading file...");
    panel.HotKey = 0;
    panel.Transparent = kFalse;
    DrawButton(panel, kFalse);

    // The new text is read beside the one on display and takes its place only
    // when it is complete, so a file that cannot be read leaves the viewer
    // with the file it showed.
    std::vector<std::string> lines;
    ReadResult result = ReadResult::Failed;
    const int handle = pc::FileOpen(path, pc::FileMode::Input);
    if (handle) {
        try {
            result = ReadDisplayLines(handle, lines);
        } catch (const std::bad_alloc&) {
            result = ReadResult::TooLong;
        } catch (const std::length_error&) {
            result = ReadResult::TooLong;
        } catch (...) {
            result = ReadResult::Failed;
        }
        pc::FileClose(handle);
    }
    if (result == ReadResult::Read) {
        viewer.TextLines = std::move(lines);
        return kTrue;
    }

    lines = std::vector<std::string>();  // what was read so far goes at once
    // Without a text on display the list takes its empty state; a text that
    // is shown stays as it is.
    if (viewer.TextLines.size() < 3) viewer.TextLines.assign(2, std::string());
    MsgBox("Could not load file",
           result == ReadResult::TooLong
               ? "Your computer does not have enough free memory\rto load this file."
               : "An unknown error occurred while trying\rto load the file.",
           4);
    MouseHide();
    pc::FillBox(265, 223, 375, 257, Theme.ClrTextbox);
    MouseShow();
    return kFalse;
}
