/*
 * Lets the user browse a directory tree to choose a new working directory, create or delete
 * directories, and switch drives. Build scans the tree from the drive that holds the working
 * directory into DirectoryTree, and TreeView tracks the cursor, the marked entry and the first row
 * shown. Each key handler changes the tree or the view, and the main loop calls Clamp before every
 * redraw. Create inserts a child right after its parent, one level deeper, and delete removes an
 * entry with the deeper entries that follow it.
 */
#include "files/directory_screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "config/config_record.h"
#include "files/directory_tree.h"
#include "platform/directory_ops.h"
#include "platform/file_search.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/menus.h"
#include "screen/message_box.h"
#include "screen/windows.h"
#include "services/working_dir.h"

// Picks the longest drive that contains the path at a component boundary; "/" contains every path,
// and the result is "/" when nothing matches. Example: "/mnt/usb/docs" with drives "/", "/mnt" and
// "/mnt/usb" gives "/mnt/usb", while "/mnt/usbx" gives "/mnt".
std::string DriveHolding(const std::string &path, const std::vector<std::string> &drives)
{
    std::string best;
    for (const std::string &d : drives) {
        const bool holds = d == "/" || path == d ||
                           (path.compare(0, d.size(), d) == 0 && path.size() > d.size() && path[d.size()] == '/');
        if (holds && (best.empty() || d.size() > best.size()))
            best = d;
    }
    return best.empty() ? "/" : best;
}

std::string TreeRootOf(const std::string &workingDir)
{
    return DriveHolding(RealDirectoryPath(workingDir), Drives());
}

// A function pointer so another function can choose the tree root; it is TreeRootOf unless
// replaced.
std::string (*DirectoryTreeRoot)(const std::string &workingDir) = TreeRootOf;

namespace {

enum : int { KeyDown = 0x5000, KeyUp = 0x4800, KeyPgDn = 0x5100, KeyPgUp = 0x4900, KeyEnd = 0x4F00,
             KeyHome = 0x4700, KeyIns = 0x5200, KeyDel = 0x5300, KeyEnter = 0x1C0D, KeyEsc = 0x011B };
enum : int { WinLeft = 1, WinTop = 5, WinRight = 60, WinBottom = 21, Rows = 15, FirstRow = 6,
             PathRow = 21, NameMax = 20 };

struct TreeView {
    // cursor is the highlighted entry; mark is the entry drawn in the secondary colour, which
    // Build sets to the working directory; first is the entry drawn on the top row.
    int cursor = 0;
    int mark = 0;
    int first = 0;
};

int Count()
{
    return static_cast<int>(DirectoryTree.size());
}

void Draw(const TreeView &v, const std::string &pathLine)
{
    const uint8_t text = ColorAttr(Config.MenuTextFg, Config.MenuBg);
    const uint8_t marked = ColorAttr(Config.MenuSecondaryFg, Config.MenuBg);
    const uint8_t high = ColorAttr(Config.MenuHighlightFg, Config.MenuHighlightBg);
    const int width = WinRight - WinLeft - 1;
    // Rows past the end of the tree are blanked.
    for (int r = 0; r < Rows; r++) {
        const int i = v.first + r;
        const int y = FirstRow + r;
        FillCells(WinLeft + 1, y, width, ' ', text);
        if (i >= Count())
            continue;
        const std::string prefix = TreePrefix(i);
        PutText(WinLeft + 1, y, prefix.c_str(), text);
        const std::string name = DirectoryTree[i].name.substr(0, std::max<size_t>(0, width - prefix.size()));
        PutText(WinLeft + 1 + static_cast<int>(prefix.size()), y, name.c_str(),
                i == v.cursor ? high : i == v.mark ? marked : text);
    }
    char line[80];
    // The window is 58 cells wide inside its border, so the path line is cut to 58 characters.
    std::snprintf(line, sizeof line, "%-.58s", pathLine.c_str());
    FillCells(WinLeft + 1, PathRow, width, ' ', high);
    PutText(WinLeft + 1, PathRow, line, high);
}

std::string CursorPathLine(const TreeView &v)
{
    char line[80];
    std::snprintf(line, sizeof line, " %-.55s", EntryPath(v.cursor).c_str());
    return line;
}

// Keeps the cursor and the first row inside the tree and the cursor on the screen.
void Clamp(TreeView &v)
{
    const int count = Count();
    // Example: with 20 entries, first may go up to 6, so the last screen shows entries 6 to 19 and
    // one blank row; with fewer than 15 entries, first is always 0.
    v.cursor = std::clamp(v.cursor, 0, std::max(count - 1, 0));
    if (v.cursor < v.first)
        v.first = v.cursor;
    if (v.cursor > v.first + Rows - 1)
        v.first = v.cursor - (Rows - 1);
    v.first = std::clamp(v.first, 0, std::max(count - Rows + 1, 0));
}

void StatusPadded(const char *text)
{
    std::string line = text;
    line.resize(79, ' ');
    line += '\xB1';
    ShowStatusText(line.c_str(), Config.StatusRow);
}

// Names may not leave the parent: no '/' (and none of . or ..).
const int *RefusedNameKeys()
{
    // Built once, on the first call: control codes 1 to 31 except 8 (backspace), then '/' and 127,
    // ended by KeyListEnd like EditLine's other key lists.
    static std::vector<int> refused;
    if (refused.empty()) {
        for (int c = 1; c < 32; c++)
            if (c != 8)
                refused.push_back(c);
        refused.push_back('/');
        refused.push_back(127);
        refused.push_back(KeyListEnd);
    }
    return refused.data();
}

void CreateDirectory(TreeView &v)
{
    StatusPadded("\xB1 Enter the name of the new directory \xB1 ESC=Abort");
    const int at = v.cursor + 1;
    // The placeholder goes right after the cursor entry, one level deeper, so it shows as that
    // directory's first child. The mark moves down one if it is at or after the new entry.
    DirectoryTree.insert(DirectoryTree.begin() + at, {"Noname", DirectoryTree[v.cursor].depth + 1});
    if (v.mark >= at)
        v.mark++;
    TreeView editing = v;
    editing.cursor = at;
    Clamp(editing);
    char name[NameMax + 1] = "Noname";
    for (;;) {
        // Copied on every pass so that the redraw shows the name as last edited.
        DirectoryTree[at].name = name;
        Draw(editing, " Edit name for " + EntryPath(at).substr(0, 55));
        const int row = FirstRow + (at - editing.first);
        const int column = WinLeft + 1 + static_cast<int>(TreePrefix(at).size());
        SetTextWindow(1, 1, ScreenColumns, ConsoleRows());
        GotoXY(column, row);
        SetTextColor(Config.MenuHighlightFg);
        SetTextBackground(Config.MenuHighlightBg);
        SetCursorShape(CURSOR_UNDERLINE);
        static const int exitScans[] = {0x1C, 0x01, KeyListEnd};
        static const int exitChars[] = {13, 27, KeyListEnd};
        // Only Enter and ESC leave the line editor, matched by scan code or by character.
        const int key = EditLine(name, NameMax, NameMax, RefusedNameKeys(), exitScans, exitChars, 0);
        SetCursorShape(CURSOR_HIDDEN);
        // Any result other than 13028 drops the new entry and undoes the shift of the mark.
        if (key != 13028) {
            DirectoryTree.erase(DirectoryTree.begin() + at);
            if (v.mark >= at)
                v.mark--;
            break;
        }
        DirectoryTree[at].name = name;
        const std::string dotless = name;
        std::string path = EntryPath(at);
        // The last character of EntryPath is dropped before the path is used; delete and select
        // drop it too.
        path.pop_back();
        // An empty name, "." or ".." counts as a failure. On any failure the loop opens the editor
        // again with the name kept.
        if (!dotless.empty() && dotless != "." && dotless != ".." && MakeDirectory(path.c_str()) == 0) {
            v.cursor = at;
            break;
        }
        StatusPadded("\xB1    ERROR MAKING DIRECTORY   ");
        Beep(300);
        SleepMs(100);
    }
    Clamp(v);
    StatusPadded("\xB1 Select new directory to change to");
}

void DeleteDirectory(TreeView &v)
{
    // Index 0, the tree root, cannot be deleted.
    if (v.cursor == 0)
        return;
    const std::string name = DirectoryTree[v.cursor].name;
    OpenMessageBox("Delete Directory?", 1, static_cast<int>(name.size()) + 40);
    ShowStatusText("\xB1 About to delete a directory -- press Y to confirm deletion", Config.StatusRow);
    ConsolePrintf(" About to delete %s... are you sure? ", name.c_str());
    // Only the low byte is checked, so Y or y confirms and any other key cancels.
    const int key = WaitKeyCode() & 0xFF;
    CloseMessageBox();
    if (key != 'Y' && key != 'y')
        return;
    std::string path = EntryPath(v.cursor);
    path.pop_back();
    if (RemoveDirectoryWithFiles(path.c_str()) != 0) {
        OpenMessageBox("Cannot Delete", 1, static_cast<int>(name.size()) + 40);
        ShowStatusText("\xB1 Unable to delete this directory, it may contain hidden files or directories",
                       Config.StatusRow);
        ConsolePrintf(" Unable to delete %s. Press any key...", name.c_str());
        WaitKeyCode();
        CloseMessageBox();
        return;
    }
    // The entry goes, and with it whatever the tree still listed below it.
    int end = v.cursor + 1;
    while (end < Count() && DirectoryTree[end].depth > DirectoryTree[v.cursor].depth)
        end++;
    const int removed = end - v.cursor;
    DirectoryTree.erase(DirectoryTree.begin() + v.cursor, DirectoryTree.begin() + end);
    if (v.mark >= end)
        v.mark -= removed;
    else if (v.mark >= v.cursor)
        v.mark = 0;
    Clamp(v);
}

void Build(TreeView &v)
{
    StatusPadded("\xB1 Constructing directory tree, please wait...");
    const std::string here = RealDirectoryPath(WorkingDir);
    ScanTree(DirectoryTreeRoot(here), here);
    // When the working directory is not found, the negative result of FindEntry becomes 0, the
    // root.
    v.mark = std::max(FindEntry(here), 0);
    v.cursor = v.mark;
    // Puts the cursor about seven rows down, but no lower than leaves 14 entries from the top row;
    // Clamp corrects the view afterwards.
    v.first = std::max(0, std::min(v.cursor - 7, Count() - 14));
}

}  // namespace

void DirectoryScreen()
{
    SetCursorShape(CURSOR_HIDDEN);
    TreeView v;
    Build(v);
    OpenWindow(WinLeft, WinTop, WinRight, WinBottom, Config.MenuTextFg, Config.MenuBg,
               Config.MenuBorderFg, Config.MenuBorderBg, "Directory", 0);
    for (;;) {
        // The key handlers may leave cursor or first out of range (Up at entry 0, End on a short
        // tree); this call brings both back before drawing.
        Clamp(v);
        Draw(v, CursorPathLine(v));
        StatusPadded("\xB1 ENTER=Select directory \xB1 [D]rive \xB1 INS=Create dir \xB1 DEL=Delete \xB1 ESC=Exit    ");
        const int key = WaitKeyCode();
        const int ch = key & 0xFF;
        if (key == KeyDown) {
            v.cursor++;
        } else if (key == KeyUp) {
            v.cursor--;
        } else if (key == KeyPgDn || key == KeyPgUp) {
            // A page moves 14 entries.
            v.cursor += key == KeyPgDn ? 14 : -14;
            v.first = std::clamp(v.cursor, 0, std::max(Count() - 1, 0));
        } else if (key == KeyEnd) {
            v.cursor = Count() - 1;
            v.first = Count() - Rows;
        } else if (key == KeyHome) {
            v.cursor = v.first = 0;
        } else if (key == KeyIns) {
            CreateDirectory(v);
        } else if (key == KeyDel) {
            DeleteDirectory(v);
        } else if (ch == 'D' || ch == 'd') {
            // DriveChooser empties the tree and may change the working directory, so Build scans
            // again.
            DriveChooser();
            Build(v);
        } else if (key == KeyEnter || ch == 13) {
            std::string path = EntryPath(v.cursor);
            // A path of a single character is the root and keeps that character.
            if (path.size() > 1)
                path.pop_back();
            SetWorkingDir(path.c_str());
            break;
        } else if (key == KeyEsc || ch == 27) {
            break;
        }
    }
    CloseWindow();
    SetCursorShape(NormalCursorShape());
    TreeCache = Count();
}

void DriveChooser()
{
    // The tree and TreeCache are emptied whether or not a drive is chosen.
    DirectoryTree.clear();
    TreeCache = 0;
    const std::vector<std::string> points = Drives();
    std::vector<MenuItem> items;
    std::vector<const char *> help;
    const std::string current = DriveHolding(RealDirectoryPath(WorkingDir), points);
    int start = 1;
    size_t widest = 8;
    for (const std::string &p : points) {
        MenuItem item{};
        // Each label shows the drive in angle brackets, cut to 50 characters. widest is the
        // longest label plus one, at least 8, and sets the label width of every item.
        std::snprintf(item.label, sizeof item.label, "   <%.50s>", p.c_str());
        widest = std::max(widest, std::string(item.label).size() + 1);
        item.type = 'r';
        items.push_back(item);
        help.push_back("\xB1 Arrows=move \xB1 Enter=Select drive \xB1 ESC to abort \xB1");
        if (p == current)
            start = static_cast<int>(items.size());
    }
    MenuItem end{};
    std::snprintf(end.label, sizeof end.label, "%s", MenuEndLabel);
    items.push_back(end);
    for (MenuItem &item : items)
        item.labelCells = static_cast<int>(widest);

    // Shows one row per drive, but no more than the console rows minus 17, and at least one.
    const int rows = std::min<int>(static_cast<int>(points.size()), std::max(ConsoleRows() - 17, 1));
    const int width = static_cast<int>(widest);
    const int chosen = MenuSelect(ConfiguredMenu(5, 15, 5 + width + 1, 15 + rows + 1, width, items.data(),
                                                 help.data(), nullptr, "Drive", start));
    // A result outside the drive list leaves the working directory unchanged.
    if (chosen >= 0 && chosen < static_cast<int>(points.size()))
        SetWorkingDir(points[static_cast<size_t>(chosen)].c_str());
}
