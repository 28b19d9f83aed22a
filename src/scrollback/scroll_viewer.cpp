/*
 * Shows the scroll-back buffer full-screen with one line marked as current, and lets the user move
 * through it, search, mark a block, save, quote or clear. ScrollBackViewer builds a Viewer. Its
 * constructor takes the buffer's line indices and starts on the newest page. Run then repeats
 * FollowBuffer, PlacePage, PaintPage and Act until Act returns false. Indices are absolute: oldest
 * can rise above 0 as the buffer drops lines, and top, begin and end use -1 for unset. PaintPage
 * keeps the cells last written to each row and rewrites only rows that changed.
 */
#include "scrollback/scroll_viewer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/config_record.h"
#include "platform/thread/sync.h"
#include "services/file_text.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "screen/windows.h"
#include "scrollback/scroll_back.h"

char ScrollSearchText[66];

namespace {

enum : int { KEY_ESC = 0x011B, KEY_UP = 0x48, KEY_DOWN = 0x50, KEY_PGUP = 0x49, KEY_PGDN = 0x51,
             KEY_HOME = 0x47, KEY_END = 0x4F };
enum : uint8_t { ATTR_NORMAL = 7, ATTR_MARKED = 112, CURRENT_MARKER = 16 };

const char HelpLine[] = "\xB1 [S]ave \xB1 [C]lear \xB1 [B]egin block \xB1 [E]nd \xB1 [Q]uote \xB1 [F]ind "
                        "\xB1 [A]gain \xB1 ESC \xB1";
const char SavingLine[] = "\xB1 Saving scroll back... \xB1";
const char NothingText[] = "Nothing in scroll-back.";

int StatusRowNumber()
{
    return Config.StatusRow > 0 ? Config.StatusRow : Config.ScreenRows;
}

// A cursor or paging key: its scan code when the character byte is 0 or the grey-key prefix.
int ScanOf(int key)
{
    const int ch = key & 0xFF;
    return ch == 0 || ch == 0xE0 ? (key >> 8) & 0xFF : -1;
}

class Viewer {
public:
    Viewer()
    {
        rows = std::max(3, static_cast<int>(Config.ScreenRows));
        // The status row holds the help line, so the page never reaches it.
        pageRows = rows - 1;
        count = ScrollBackActive() ? ScrollBackCount() : 0;
        oldest = count > 0 ? ScrollBackOldest() : 0;
        newest = count - 1;
        current = std::max(oldest, newest - (rows - 2));
    }

    void Run();

private:
    // Indices run from oldest to count-1, so the buffer is empty when count does not exceed
    // oldest; with no active buffer both are 0.
    bool Empty() const { return count <= oldest; }
    bool BlockSet() const { return begin >= 0 && end >= 0 && end >= begin; }
    void FollowBuffer();
    void PlacePage();
    void PaintPage();
    bool Act(int key);   // false: leave
    void Search();
    void Save();
    void Quote();
    void Clear();

    int rows, pageRows;
    long count, oldest, newest, current;
    long top = -1, begin = -1, end = -1;
    std::vector<std::string> painted;
};

// The buffer is normally still while the viewer is open; lines it took meanwhile are added to the
// end, and lines it dropped are gone from the page together with the marks on them.
void Viewer::FollowBuffer()
{
    if (Empty() || !ScrollBackActive())
        return;
    count = ScrollBackCount();
    newest = count - 1;
    const long first = ScrollBackOldest();
    // Only a rise of the oldest index needs more work; a buffer that only grew is already handled
    // by the new count and newest above.
    if (first <= oldest)
        return;
    oldest = std::min(first, count);
    if (begin >= 0 && begin < oldest)
        begin = -1;
    if (end >= 0 && end < oldest)
        end = -1;
    current = std::max(current, oldest);
    if (top >= 0)
        top = std::max(top, oldest);
}

void Viewer::PlacePage()
{
    if (top < 0)
        top = current;
    // A top at the newest line (after End, or PgDn reaching the end) is pulled back so the page
    // ends there. With 25 rows and newest 999, top becomes 975; the check below then sees current
    // 999 beyond 975+23 and moves top to 976, showing 976..999.
    if (top == newest)
        top = std::max(oldest, top - (rows - 1));
    if (current < top)
        top = current;
    // A current line below the last page row moves the page down by just one line, which is enough
    // because Down moves current by one per key.
    if (current > top + rows - 2)
        top = std::min(newest, top + 1);
}

void Viewer::PaintPage()
{
    painted.resize(static_cast<size_t>(pageRows));
    for (int row = 0; row < pageRows; row++) {
        // Each cell is a character byte followed by an attribute byte, the layout PutCells is
        // given.
        std::string cells(ScreenColumns * 2, 0);
        std::string text;
        uint8_t attr = ATTR_NORMAL;
        const long index = top + row;
        if (Empty()) {
            if (row == 0)
                text = NothingText;
        } else if (index <= newest) {
            text = ScrollBackLine(index);
            if (index == current) {
                attr = ATTR_MARKED;
                // An empty line is first widened to one space so the marker has a place.
                text.resize(std::max<size_t>(text.size(), 1), ' ');
                text[0] = static_cast<char>(CURRENT_MARKER);
            } else if (begin >= 0 && end >= 0 && index >= begin && index <= end) {
                attr = ATTR_MARKED;
            }
        }
        text.resize(ScreenColumns, ' ');
        for (int c = 0; c < ScreenColumns; c++) {
            cells[2 * c] = text[c];
            cells[2 * c + 1] = static_cast<char>(attr);
        }
        // Rows whose cells equal what was written last time are skipped; painted starts as empty
        // strings, so the first call writes every row.
        if (painted[row] == cells)
            continue;
        PutCells(1, row + 1, reinterpret_cast<const uint8_t *>(cells.data()), ScreenColumns);
        painted[row] = std::move(cells);
    }
}

void Viewer::Search()
{
    // Only a copy is upper-cased (ASCII letters), so ScrollSearchText keeps the text as typed.
    std::string needle(ScrollSearchText);
    for (char &c : needle)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // At the oldest line there is nothing older to search; when nothing is found, the current line
    // moves to the oldest.
    if (current == oldest)
        return;
    const long found = ScrollBackFindOlder(current, needle);
    current = found >= 0 ? found : oldest;
}

void Viewer::Save()
{
    const bool block = BlockSet();
    const char *title = block ? "Enter File For BLOCK Save" : "Enter File For Scroll-Back Save";
    // A nonzero prompt result ends the save; a failed write asks for a file name again.
    for (;;) {
        if (PromptLine(Config.ScrollSaveFile, title, 10) != 0)
            return;
        ShowStatusText(SavingLine, StatusRowNumber());
        if (SaveScrollBackLines(Config.ScrollSaveFile, block ? begin : oldest, block ? end : newest) == 0)
            return;
    }
}

void Viewer::Quote()
{
    OpenMessageBox("Quoting", 2, 30);
    ConsolePuts(" Quoting text block...\n\r press any key to cancel");
    for (long i = begin; i <= end; i++) {
        // A pressed key stops the quoting and is consumed here.
        if (PeekKeyCode() != 0) {
            (void)WaitKeyCode();
            break;
        }
        SendPaced(Config.QuotePrefix);
        SendPaced(ScrollBackLineTrimmed(i).c_str());
        SendByte(13);
    }
    CloseMessageBox();
}

void Viewer::Clear()
{
    OpenWindow(30, 10, 51, 12, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "Clear", 1);
    ConsolePuts(" Clear scrollback? ");
    // Only Y or y in the key's low byte clears; any other key keeps the buffer.
    const int key = WaitKeyCode() & 0xFF;
    CloseWindow();
    if (key == 'Y' || key == 'y')
        ScrollBackClear();
}

bool Viewer::Act(int key)
{
    if (key == KEY_ESC)
        return false;
    // With nothing to show, every key but Esc is ignored.
    if (Empty())
        return true;
    switch (ScanOf(key)) {
    case KEY_UP: current = std::max(oldest, current - 1); return true;
    case KEY_DOWN: current = std::min(newest, current + 1); return true;
    // Paging sets top and current together; PlacePage then pulls back a top that reached newest,
    // so the last page stays full.
    case KEY_PGUP: top = current = std::max(oldest, top - (rows - 1)); return true;
    case KEY_PGDN: top = current = std::min(newest, top + (rows - 1)); return true;
    case KEY_HOME: top = current = oldest; return true;
    case KEY_END: top = current = newest; return true;
    default: break;
    }
    switch (std::toupper(key & 0xFF)) {
    case 'F':
        ShowStatusText(HelpLine, StatusRowNumber());
        if (PromptLine(ScrollSearchText, "Search for what substring?", 10) == 0)
            Search();
        return true;
    case 'A': Search(); return true;
    case 'B': begin = current; return true;
    case 'E': end = current; return true;
    case 'S':
        Save();
        ShowStatusText(HelpLine, StatusRowNumber());
        return true;
    case 'Q':
        if (BlockSet())
            Quote();
        // Quote and clear both leave the viewer, Quote even when no block is marked.
        return false;
    case 'C': Clear(); return false;
    default: return true;
    }
}

void Viewer::Run()
{
    SavedScreen saved;
    SaveScreen(saved);
    SetCursorShape(CURSOR_HIDDEN);
    SetTextWindow(1, 1, ScreenColumns, pageRows);
    SetTextAttr(ATTR_NORMAL & 0x0F);
    ClearWindow();
    ConsoleShowPending();
    SleepMs(50);
    SetTextBackground(7);
    ClearWindow();
    SetTextBackground(0);
    ShowStatusText(HelpLine, StatusRowNumber());
    for (;;) {
        // FollowBuffer runs before PlacePage so that marks and a page resting on dropped lines are
        // cleared or clamped before the page is placed and painted.
        FollowBuffer();
        PlacePage();
        PaintPage();
        if (!Act(WaitKeyCode()))
            break;
    }
    painted.clear();
    RestoreScreen(saved);
    SetCursorShape(NormalCursorShape());
}

}  // namespace

int SaveScrollBackLines(const char *path, long first, long last)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return -1;
    std::fputs("Vantorel Scroll-Back Save\n\n", out);
    // Starts at the oldest line still held, so a first index the buffer has dropped is clamped. A
    // last index below first writes only the heading, and a failed close also returns -1.
    for (long i = std::max(ScrollBackOldest(), first); i <= last; i++)
        std::fprintf(out, "%s\n", FileText(ScrollBackLineTrimmed(i)).c_str());
    return std::fclose(out) == 0 ? 0 : -1;
}

void ScrollBackViewer()
{
    Viewer viewer;
    viewer.Run();
}
