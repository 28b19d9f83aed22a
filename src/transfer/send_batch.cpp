/*
 * Builds a batch upload list in two windows: the Send Batch dialog, where the user edits a path,
 * and a File List window showing each chosen file with its size and estimated time at the
 * configured speed. SendBatchDialog loops on one line editor; each exit key clears the list,
 * empties the field, completes a path or adds the files a name or wildcard matches. Adding uses
 * MakeBatchEntry, drawing uses BatchListLine and BatchTotalLine, and BuildBatchText turns the
 * entries into the quoted send text returned to the caller.
 */
#include "transfer/send_batch.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/config_record.h"
#include "platform/file_search.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "services/working_dir.h"
#include "transfer/batch_path.h"

namespace {

// The byte placed between the name, size and time columns of each list line.
constexpr uint8_t Divider = 0xB3;
// Corners of the File List frame; at most ListShown entries are drawn, the most recent ones.
constexpr int ListLeft = 46, ListTop = 3, ListRight = 80, ListBottom = 24, ListShown = 13;

std::string Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 159 characters is cut by vsnprintf, never overflowing the buffer.
std::string Printf(const char *fmt, ...)
{
    char buf[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// "dir/a.txt" gives "a.txt"; a path without '/' is returned whole.
std::string BaseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the final slash: "dir/a.txt" gives "dir/", a path without '/' gives "".
std::string DirectoryPart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The list's lines inside the File List window, which stays open while the dialog runs.
void DrawList(const std::vector<BatchEntry> &entries)
{
    const uint8_t attr = ColorAttr(Config.MenuTextFg, Config.MenuBg);
    const int width = ListRight - ListLeft - 1;
    std::vector<std::string> lines;
    // Only the last 13 entries fit: with 20 entries drawing starts at index 7.
    const size_t first = entries.size() > ListShown ? entries.size() - ListShown : 0;
    for (size_t i = first; i < entries.size(); ++i)
        lines.push_back(BatchListLine(entries[i]));
    lines.push_back(" START UPLOAD");
    lines.push_back(BatchTotalLine(entries));
    // All 20 rows inside the frame are written, blank-padded to the 33-column width, so lines left
    // by a longer list are erased.
    for (int row = 0; row < ListBottom - ListTop - 1; ++row) {
        std::string line = row < static_cast<int>(lines.size()) ? lines[row] : "";
        line.resize(static_cast<size_t>(width), ' ');
        PutText(ListLeft + 1, ListTop + 1 + row, line.c_str(), attr);
    }
}

constexpr int BoxLeft = 4, BoxTop = 4;   // the text window inside the Send Batch frame
constexpr int FieldX = BoxLeft + 3, FieldY = BoxTop + 10, FieldWidth = 35;
constexpr int NotesTop = BoxTop + 5, NotesRows = 5, NotesWidth = 39;
constexpr int ScanTab = 0x0F, ScanU = 0x16, CtrlU = 0x15;

uint8_t DialogAttr()
{
    return ColorAttr(Config.MenuTextFg, Config.MenuBg);
}

// The rows between the key help and the field hold a message or the names Tab found.
void ClearNotes()
{
    for (int row = 0; row < NotesRows; ++row)
        FillCells(BoxLeft, NotesTop + row, NotesWidth, ' ', DialogAttr());
}

void Note(const std::string &text)
{
    // Goes on the last notes row, cut to the notes width.
    PutText(BoxLeft, NotesTop + NotesRows - 1, ("  " + text).substr(0, NotesWidth).c_str(), DialogAttr());
}

// The names in columns, as many as fit; the last place says how many more there are.
void ShowChoices(const std::vector<std::string> &names)
{
    size_t widest = 1;
    for (const std::string &n : names)
        widest = std::max(widest, n.size());
    // Example: widest name 10 gives cells of 12, three columns and room for 15. With 20 names 14
    // are shown and the fifteenth place reads "(6 more)". A name of 37 or more characters caps the
    // cell at 37, giving one column.
    const int cell = static_cast<int>(std::min<size_t>(widest + 2, NotesWidth - 2));
    const int columns = std::max(1, (NotesWidth - 2) / cell);
    const int room = columns * NotesRows;
    const int shown = static_cast<int>(names.size()) <= room ? static_cast<int>(names.size()) : room - 1;
    for (int i = 0; i < shown; ++i) {
        // Cut one short of the cell so a blank separates the columns.
        const std::string name = names[static_cast<size_t>(i)].substr(0, static_cast<size_t>(cell - 1));
        PutText(BoxLeft + 2 + (i / NotesRows) * cell, NotesTop + i % NotesRows, name.c_str(), DialogAttr());
    }
    if (shown < static_cast<int>(names.size())) {
        const std::string more = Printf("(%zu more)", names.size() - static_cast<size_t>(shown));
        PutText(BoxLeft + 2 + (shown / NotesRows) * cell, NotesTop + shown % NotesRows,
                more.substr(0, static_cast<size_t>(cell - 1)).c_str(), DialogAttr());
    }
}

}  // namespace

// Rate is speed/10 characters per second, and the estimate uses 90 % of it. Example: 9600 gives
// 960 and a usable 864; 100000 bytes take 115 s, shown as 1:55. A speed below 10 gives rate 0 and
// a time of 0:00.
BatchEntry MakeBatchEntry(const std::string &path, long long size, long speed)
{
    BatchEntry e{path, true, size, 0, 0, speed / 10};
    const long usable = e.rate - e.rate / 10;
    const long long t = usable > 0 ? size / usable : 0;
    e.minutes = static_cast<int>(t / 60);
    e.seconds = static_cast<int>(t % 60);
    return e;
}

std::string BuildBatchText(const std::vector<BatchEntry> &entries)
{
    std::string text;
    for (const BatchEntry &e : entries) {
        // Each entry costs its path plus three characters: two quotes and the trailing blank.
        const std::string piece = "\"" + e.path + "\" ";
        if (text.size() + piece.size() > BatchTextMax)
            break;
        text += piece;
    }
    return text;
}

std::string BatchListLine(const BatchEntry &e)
{
    const std::string name = BaseName(e.path);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // A stem over 8 characters shows the whole name in 12 columns; otherwise the stem fills 8 and
    // the extension 4, so "report.txt" lines up as "report  .txt".
    std::string line = stem.size() > 8 ? Printf(" %-12.12s", name.c_str())
                                       : Printf(" %-8.8s%-4.4s", stem.c_str(), ext.c_str());
    line += static_cast<char>(Divider);
    // The size in whole kilobytes, rounded down.
    line += Printf(" %6s", FormatThousands(e.size / 1024));
    line += static_cast<char>(Divider);
    line += Printf(" %2d:%02d min", e.minutes, e.seconds);
    return line;
}

std::string BatchTotalLine(const std::vector<BatchEntry> &entries)
{
    long long bytes = 0;
    long minutes = 0, seconds = 0;
    for (const BatchEntry &e : entries) {
        bytes += e.size;
        minutes += e.minutes;
        seconds += e.seconds;
    }
    // Seconds are carried into minutes: 1:50 plus 0:30 sums to 1 min 80 s, shown as 2:20.
    minutes += seconds / 60;
    seconds %= 60;
    return Printf(" Total       %6sK  %4ld:%02ld min ", FormatThousands(bytes / 1024), minutes, seconds);
}

// Returns false with empty text on Esc, or on an Enter with an empty name part when nothing has
// been added since the last clear.
bool SendBatchDialog(std::string &text)
{
    SavedScreen screen;
    SaveScreen(screen);
    std::vector<BatchEntry> entries;
    bool added = false;

    OpenWindow(3, 3, 43, 16, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg, Config.MenuBorderBg,
               "             Send Batch                 ", 1);
    const uint8_t attr = DialogAttr();
    PutText(BoxLeft, BoxTop + 1, std::string("    Type filename and path below        ").substr(0, 39).c_str(), attr);
    PutText(BoxLeft, BoxTop + 3, std::string("  F2     Clear file list                ").substr(0, 39).c_str(), attr);
    PutText(BoxLeft, BoxTop + 4, std::string("  ENTER  New file / Start upload        ").substr(0, 39).c_str(), attr);
    PutText(BoxLeft, BoxTop + 10, "  >", attr);

    // The field starts in the upload folder, or else the working folder, always ending in '/'.
    std::string start = Config.UploadDir[0] ? std::string(Config.UploadDir) : std::string(WorkingDir);
    if (start.empty() || start.back() != '/')
        start += '/';
    char edit[256];
    std::snprintf(edit, sizeof edit, "%s", start.c_str());
    // Paired by position: Enter, F2, Esc, Tab and Ctrl-U. The checks below treat EditLine's result
    // as character times 1000 plus scan code, so F2 (character 0, scan 0x3C) comes back as 60.
    static const int exitScans[] = {0x1C, 0x3C, 0x01, ScanTab, ScanU, KeyListEnd};
    static const int exitChars[] = {13, 0, 27, 9, CtrlU, KeyListEnd};
    bool upload = false;
    bool toFolder = true;          // the text is cut back to its folder before the next edit
    std::string lastTab;           // the text the last Tab left: a second Tab lists the matches
    OpenWindow(ListLeft, ListTop, ListRight, ListBottom, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "            File List             ", 0);
    for (;;) {
        DrawList(entries);
        SetTextWindow(BoxLeft, BoxTop, 42, 15);
        SetTextAttr(attr);
        // After a file has been added, or at the start, only the folder is kept, ready for the
        // next name in the same place.
        if (toFolder)
            std::snprintf(edit, sizeof edit, "%s", DirectoryPart(edit).c_str());
        toFolder = true;
        // The field shows exactly what it holds, nothing of a longer text before it.
        FillCells(FieldX, FieldY, FieldWidth + 1, ' ', attr);
        GotoXY(4, 11);
        // The cursor starts at the end of the text.
        const int key = EditLine(edit, 255, FieldWidth, nullptr, exitScans, exitChars, static_cast<int>(std::strlen(edit)));
        ClearNotes();
        // Esc (character 27, scan 0x01) leaves with upload still false.
        if (key == 27001)
            break;
        if (key == 60) {
            // Clearing also resets added, so a following empty Enter cannot start an upload of
            // nothing.
            entries.clear();
            added = false;
            continue;
        }
        if (key == CtrlU * 1000 + ScanU) {
            // toFolder stays false so the empty field is kept, not refilled.
            edit[0] = 0;
            toFolder = false;
            continue;
        }
        if (key == 9 * 1000 + ScanTab) {
            // No match beeps. A second Tab that changed nothing and found several matches lists
            // them in the notes rows.
            const PathCompletion done = CompletePath(edit);
            if (done.choices.empty())
                Beep(300);
            else if (done.text == edit && done.text == lastTab && done.choices.size() > 1)
                ShowChoices(done.choices);
            std::snprintf(edit, sizeof edit, "%s", done.text.c_str());
            lastTab = done.text;
            toFolder = false;
            continue;
        }
        // Any key but Tab ends a run of Tabs, so the next Tab completes before it lists.
        lastTab.clear();
        // Anything but Enter (character 13, scan 0x1C) keeps the text exactly as typed.
        if (key != 13028) {
            toFolder = false;
            continue;
        }
        const std::string typed = ResolveTypedPath(edit);
        std::snprintf(edit, sizeof edit, "%s", typed.c_str());
        // A folder named without its final '/' is entered, not looked up as a file.
        if (!typed.empty() && typed.back() != '/' && IsDirectoryPath(MakeFullPath(typed))) {
            std::snprintf(edit, sizeof edit, "%s/", typed.c_str());
            toFolder = false;
            continue;
        }
        const std::string dir = DirectoryPart(typed);
        const std::string pattern = typed.substr(dir.size());
        // Enter on a bare folder ends the dialog, starting the upload only if files were added.
        if (pattern.empty()) {
            upload = added;
            break;
        }
        const std::string where = MakeFullPath(dir.empty() ? "" : dir);
        // An absolute folder is kept as typed; otherwise entries are prefixed with the full path
        // of the folder.
        const std::string prefix = !dir.empty() && dir[0] == '/' ? dir : where + "/";
        const std::vector<FoundFile> found = MatchFiles(where, pattern, false);
        if (found.empty())
            Note("File not found: " + pattern);
        // Every match becomes an entry, and the list is redrawn after each one.
        for (const FoundFile &f : found) {
            entries.push_back(MakeBatchEntry(prefix + f.name, f.size, Config.Speed));
            added = true;
            DrawList(entries);
        }
    }
    // Closes the File List window, then the Send Batch window.
    CloseWindow();
    CloseWindow();
    RestoreScreen(screen);
    // An empty text also means no upload, for instance when the first path alone exceeds
    // BatchTextMax.
    text = upload ? BuildBatchText(entries) : "";
    return upload && !text.empty();
}
