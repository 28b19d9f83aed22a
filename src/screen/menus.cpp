/*
 * Drives two kinds of menu on the text console. MenuSelect shows a vertical list of typed items
 * whose values are read and written through each item's data pointer; it loops drawing the items
 * and help line, moving the selection, and handing Enter or a hot key to ActOnItem, which edits,
 * toggles, calls back or ends the menu. MenuBar shows a one-row bar, handles a single key per call
 * and returns it, and AskOnBar repeats it until Enter. Both save the caller's text window,
 * attribute and cursor and restore them before returning.
 */
#include "screen/menus.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace {

enum : int { ScanEnter = 0x1C, ScanUp = 0x48, ScanDown = 0x50, ScanLeft = 0x4B, ScanRight = 0x4D,
             ScanHome = 0x47, ScanEnd = 0x4F, ScanPgUp = 0x49, ScanPgDn = 0x51 };

int ScanOf(int key) { return (key >> 8) & 0xFF; }
int CharOf(int key) { return key & 0xFF; }
// True only for an extended key, character 0, with that scan code.
bool IsExtended(int key, int scan) { return CharOf(key) == 0 && ScanOf(key) == scan; }

// A label equal to MenuEndLabel marks the end of an item array.
bool IsEnd(const MenuItem &item)
{
    return std::strcmp(item.label, MenuEndLabel) == 0;
}

// Values up to 50 stand for "no text" in an 'f' item's data.
const char *CallbackText(const MenuItem &item)
{
    if (reinterpret_cast<uintptr_t>(item.data) <= 50)
        return nullptr;
    return static_cast<const char *>(item.data);
}

// Formats the item's value for display and as the editor's starting text: 'd' and 'l' in decimal,
// 'h' in lowercase hex, 'o' and 'y' as On/Off and Yes/No, any type without a case as empty text.
std::string ValueText(const MenuItem &item)
{
    char text[32] = "";
    switch (item.type) {
    case 'c':
        // A null data pointer shows a blank; a stored '\0' ends the string at once, giving empty
        // text.
        text[0] = item.data ? *static_cast<const char *>(item.data) : ' ';
        text[1] = '\0';
        return text;
    case 'd':
        std::snprintf(text, sizeof text, "%d", *static_cast<const int16_t *>(item.data));
        return text;
    case 'h':
        std::snprintf(text, sizeof text, "%x", *static_cast<const uint16_t *>(item.data));
        return text;
    case 'l':
        std::snprintf(text, sizeof text, "%ld",
                      static_cast<long>(*static_cast<const int32_t *>(item.data)));
        return text;
    case 's':
        return item.data ? static_cast<const char *>(item.data) : "";
    case 'o':
        return *static_cast<const int16_t *>(item.data) ? "On" : "Off";
    case 'y':
        return *static_cast<const int16_t *>(item.data) ? "Yes" : "No";
    case 'f': {
        const char *s = CallbackText(item);
        return s ? s : "";
    }
    default:
        return "";
    }
}

// Characters the editor refuses for a value of the given type: control characters always, and
// for numbers everything that is not a digit of their base.
std::vector<int> RefusedList(bool (*allowed)(int))
{
    std::vector<int> list;
    // Covers 1 to 254: backspace (8) stays allowed so the editor can delete, and 255 is never
    // listed so it can still end an edit. Enter (13) is listed, but the editor tests exit keys
    // first. For decimal this makes 243 entries plus the end mark, under the 255 the editor
    // examines.
    for (int c = 1; c < 255; c++) {
        if (c == 8)
            continue;
        if (c < 32 || c == 127 || !allowed(c))
            list.push_back(c);
    }
    list.push_back(KeyListEnd);
    return list;
}

const int *RefusedFor(char type)
{
    // The three lists are built once, on the first call, and live for the program. 'd' and 'l'
    // accept only decimal digits, so no minus sign can be typed; 'h' accepts hex digits; every
    // other type accepts any printable character.
    static const std::vector<int> text = RefusedList([](int) { return true; });
    static const std::vector<int> decimal = RefusedList([](int c) { return c >= '0' && c <= '9'; });
    static const std::vector<int> hex = RefusedList([](int c) { return std::isxdigit(c) != 0; });
    switch (type) {
    case 'd':
    case 'l':
        return decimal.data();
    case 'h':
        return hex.data();
    default:
        return text.data();
    }
}

// Parses the edited text back into the item's storage, saturating instead of wrapping: "99999" in
// a 'd' item stores 32767, and 'h' text above FFFF stores 0xFFFF. Text with no digits stores 0;
// types without a case are left untouched.
void StoreValue(MenuItem &item, const char *text)
{
    switch (item.type) {
    case 'c':
        *static_cast<char *>(item.data) = text[0];
        break;
    case 'd': {
        long v = std::strtol(text, nullptr, 10);
        *static_cast<int16_t *>(item.data) = static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
        break;
    }
    case 'h': {
        unsigned long v = std::strtoul(text, nullptr, 16);
        *static_cast<uint16_t *>(item.data) = static_cast<uint16_t>(std::min<unsigned long>(v, 0xFFFF));
        break;
    }
    case 'l': {
        long long v = std::strtoll(text, nullptr, 10);
        *static_cast<int32_t *>(item.data) = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        break;
    }
    case 's': {
        char *dest = static_cast<char *>(item.data);
        // Copies at most maxLength bytes and a terminator, so the storage needs maxLength + 1
        // bytes.
        size_t n = std::min<size_t>(std::strlen(text), std::max(item.maxLength, 0));
        std::memcpy(dest, text, n);
        dest[n] = '\0';
        break;
    }
    default:
        break;
    }
}

// current and firstVisible are 0-based item indexes; page is the number of item rows the window
// holds.
struct MenuState {
    const MenuLayout &menu;
    int count;
    int current = 0;
    int firstVisible = 0;
    int page = 1;
};

void DrawItems(const MenuState &m)
{
    const MenuLayout &s = m.menu;
    // First cell of the first item row: one past the frame plus the layout's offsets. E.g. top 5,
    // firstRow 1 and bottom 15 give y0 = 7 and rows = 8, the same count MenuSelect uses as its
    // page.
    const int x0 = s.left + 1 + s.firstColumn;
    const int y0 = s.top + 1 + s.firstRow;
    const int rows = std::max(0, (s.bottom - 1) - y0 + 1);
    const int width = std::clamp(s.lineWidth, 0, ScreenColumns);
    if (rows == 0 || width == 0)
        return;
    const uint8_t text = ColorAttr(s.textFg, s.textBg);
    const uint8_t hot = ColorAttr(s.hotkeyFg, s.textBg);
    const uint8_t bar = ColorAttr(s.barFg, s.barBg);
    // The whole item area is built in memory and written with one RestoreRect; rows past the last
    // item come out as blank lines.
    std::vector<uint8_t> cells(static_cast<size_t>(rows) * width * 2);
    for (int k = 0; k < rows; k++) {
        uint8_t *row = &cells[static_cast<size_t>(k) * width * 2];
        const int index = m.firstVisible + k;
        const bool isItem = index < m.count;
        const uint8_t base = isItem && index == m.current ? bar : text;
        for (int i = 0; i < width; i++) {
            row[2 * i] = ' ';
            row[2 * i + 1] = base;
        }
        if (!isItem)
            continue;
        const MenuItem &item = s.items[index];
        const int labelLength = static_cast<int>(strnlen(item.label, sizeof item.label));
        for (int i = 0; i < labelLength && i < width; i++) {
            row[2 * i] = static_cast<uint8_t>(item.label[i]);
            // hotkeyPos is 1-based; its letter is highlighted only on rows other than the selected
            // one.
            if (base == text && i + 1 == item.hotkeyPos)
                row[2 * i + 1] = hot;
        }
        const std::string value = ValueText(item);
        const bool filled = item.type == 's' || item.type == 'f';
        // The value takes valueCells columns starting at labelCells. Text and callback items fill
        // their unused cells with a light shade to show the room left, other types with blanks.
        // Cells beyond the line width are skipped.
        for (int i = 0; i < item.valueCells; i++) {
            const int col = item.labelCells + i;
            if (col < 0 || col >= width)
                continue;
            uint8_t c = ' ';
            if (i < static_cast<int>(value.size()))
                c = static_cast<uint8_t>(value[i]);
            else if (filled)
                c = GlyphLightShade;
            row[2 * col] = c;
        }
    }
    RestoreRect(x0, y0, x0 + width - 1, y0 + rows - 1, cells.data());
}

void ShowHelp(const MenuState &m, const char *const *texts)
{
    const MenuLayout &s = m.menu;
    // Shows the current item's help text, only when there are texts, a help row and at least one
    // item.
    if (texts && s.helpRow && m.count > 0)
        ShowHelpLine(texts, *s.helpRow, m.current, s.helpFg, s.helpBg);
}

// The hot-key search starts after the current item, wraps, and ends with the current item.
int FindHotkey(const MenuState &m, int ch)
{
    // Extended keys (character 0) and empty menus never match.
    if (ch == 0 || m.count == 0)
        return -1;
    const int wanted = std::toupper(ch);
    // Steps 1 to count visit every item once, the current one last: with 4 items and current 2 the
    // order is 3, 0, 1, 2. Letters compare case-insensitively, and items whose hotkeyPos lies
    // outside the label are skipped.
    for (int step = 1; step <= m.count; step++) {
        const int index = (m.current + step) % m.count;
        const MenuItem &item = m.menu.items[index];
        const int pos = item.hotkeyPos;
        if (pos < 1 || pos > static_cast<int>(strnlen(item.label, sizeof item.label)))
            continue;
        if (std::toupper(static_cast<unsigned char>(item.label[pos - 1])) == wanted)
            return index;
    }
    return -1;
}

// Returns -2 to stay in the menu, otherwise the menu's result.
int ActOnItem(MenuState &m)
{
    const MenuLayout &s = m.menu;
    if (m.count == 0)
        return -2;
    MenuItem &item = s.items[m.current];
    // Window-relative row of the current item, matching the rows DrawItems fills, so the cursor
    // and the editor sit on the value column.
    const int row = s.firstRow + 1 + (m.current - m.firstVisible);
    GotoXY(s.firstColumn + item.labelCells + 1, row);
    SetCursorShape(NormalCursorShape());
    int result = -2;
    switch (item.type) {
    case 'c':
    case 'd':
    case 'h':
    case 'l':
    case 's': {
        const int maxLength = std::max(item.maxLength, 1);
        // The buffer is at least 34 bytes and never shorter than maxLength + 2, and it starts
        // zeroed, so the value cut to maxLength by strncpy is always terminated.
        std::vector<char> buffer(std::max<size_t>(maxLength, 32) + 2, '\0');
        std::string value = ValueText(item);
        std::strncpy(buffer.data(), value.c_str(), maxLength);
        ShowHelp(m, s.editHelpTexts);
        SetTextColor(s.barFg);
        SetTextBackground(s.barBg);
        // Only Enter (character 13 with scan 0x1C) ends the edit, apart from character 255;
        // whatever the buffer then holds is stored.
        static const int exitScans[] = {ScanEnter, KeyListEnd};
        static const int exitChars[] = {13, KeyListEnd};
        long low = 0, high = 0;
        // A range applies only to 'd' and 'l' items whose layout supplies rangeOf and for which it
        // returns true.
        const bool ranged = (item.type == 'd' || item.type == 'l') && s.rangeOf &&
                            s.rangeOf(item.data, low, high);
        for (;;) {
            GotoXY(s.firstColumn + item.labelCells + 1, row);
            (void)EditLine(buffer.data(), maxLength, item.valueCells, RefusedFor(item.type),
                           exitScans, exitChars, 0);
            // The typed text is checked as a long before StoreValue saturates it. Out of range,
            // the message takes the help row, a beep sounds and editing resumes on the same text
            // with the cursor at its start.
            const long typed = std::strtol(buffer.data(), nullptr, 10);
            if (!ranged || (typed >= low && typed <= high))
                break;
            char refused[96];
            std::snprintf(refused, sizeof refused, "\xB1 %ld is out of range: enter %ld to %ld", typed,
                          low, high);
            const char *const texts[] = {refused};
            if (s.helpRow)
                ShowHelpLine(texts, *s.helpRow, 0, s.helpFg, s.helpBg);
            Beep(300);
        }
        SetTextColor(s.textFg);
        SetTextBackground(s.textBg);
        StoreValue(item, buffer.data());
        break;
    }
    case 'o':
    case 'y': {
        int16_t *flag = static_cast<int16_t *>(item.data);
        *flag = *flag ? 0 : 1;
        break;
    }
    case 'f':
    case 'g':
        ShowHelp(m, s.editHelpTexts);
        if (item.callback)
            item.callback(item.data);
        // 'g' ends the menu with the 1-based item number after its callback, while 'f' calls back
        // and stays; 'r' below returns the 0-based index without a callback.
        if (item.type == 'g')
            result = m.current + 1;
        break;
    case 'r':
        result = m.current;
        break;
    default:
        break;
    }
    // The cursor stays hidden while the menu waits for keys.
    SetCursorShape(CURSOR_HIDDEN);
    return result;
}

}  // namespace

int MenuItemCount(const MenuItem *items)
{
    int n = 0;
    // Null items count as 0.
    while (items && !IsEnd(items[n]))
        n++;
    return n;
}

void ShowHelpLine(const char *const *texts, int row, int index, int fg, int bg)
{
    const uint8_t attr = ColorAttr(fg, bg);
    uint8_t cells[2 * ScreenColumns];
    // A null list or entry shows an empty line; text is cut to ScreenColumns - 1 characters
    // because the last cell always holds the shade glyph.
    const char *text = texts && texts[index] ? texts[index] : "";
    const int length = static_cast<int>(strnlen(text, ScreenColumns - 1));
    for (int i = 0; i < ScreenColumns; i++) {
        cells[2 * i] = i < length ? static_cast<uint8_t>(text[i]) : ' ';
        cells[2 * i + 1] = attr;
    }
    cells[2 * (ScreenColumns - 1)] = GlyphShade;
    PutCells(1, row, cells, ScreenColumns);
}

int MenuSelect(const MenuLayout &menu)
{
    // Writing-scroll is switched off while the menu runs and set back on return, together with the
    // caller's window, attribute and cursor.
    const bool savedScroll = ScrollOnWrite;
    ScrollOnWrite = false;
    TextInfo before;
    GetTextInfo(before);
    SetCursorShape(CURSOR_HIDDEN);
    // The text window is the frame's interior, so the GotoXY calls in ActOnItem count from inside
    // the frame.
    SetTextWindow(menu.left + 1, menu.top + 1, menu.right - 1, menu.bottom - 1);
    SetTextColor(menu.textFg);
    SetTextBackground(menu.textBg);
    // A frame is opened, and closed at the end, only for a non-empty title; otherwise the items
    // are drawn straight over the screen.
    const bool ownWindow = menu.title && *menu.title;
    if (ownWindow)
        OpenWindow(menu.left, menu.top, menu.right, menu.bottom, menu.textFg, menu.textBg,
                   menu.frameFg, menu.frameBg, menu.title, menu.startItem != 0);

    MenuState m{menu, MenuItemCount(menu.items)};
    const int last = m.count - 1;
    // Equals the number of item rows DrawItems computes.
    m.page = std::max(1, menu.bottom - menu.top - menu.firstRow - 1);
    // startItem is 1-based; 0 or less selects the first item. E.g. page 8 and startItem 12 give
    // current 11 and firstVisible 4, so the item shows on the bottom row.
    m.current = std::clamp(menu.startItem - 1, 0, std::max(last, 0));
    // A start item below the first page is brought into view.
    m.firstVisible = std::max(0, m.current - m.page + 1);

    int result = -2;
    while (result == -2) {
        DrawItems(m);
        ShowHelp(m, menu.helpTexts);

        int key;
        // The key is only peeked at, so with leftRightLeave a Left or Right arrow ends the menu
        // while still waiting for the caller to read it; the result is then the raw key code.
        while ((key = PeekKeyCode()) == 0)
            SleepMs(10);
        if (menu.leftRightLeave && (IsExtended(key, ScanLeft) || IsExtended(key, ScanRight))) {
            result = key;
            break;
        }
        key = WaitKeyCode();

        bool enter = CharOf(key) == 13;
        // The exit key is tested before Enter and returns -1.
        if (key == menu.exitKey) {
            result = -1;
            break;
        } else if (enter) {
            // handled below
        } else if (IsExtended(key, ScanPgDn)) {
            // PgDn and PgUp move by a page and scroll so that the new item sits on the bottom row
            // when it can.
            m.current = std::min(m.current + m.page, std::max(last, 0));
            m.firstVisible = std::max(0, m.current - m.page + 1);
        } else if (IsExtended(key, ScanPgUp)) {
            m.current = std::max(0, m.current - m.page);
            m.firstVisible = std::max(0, m.current - m.page + 1);
        } else if (IsExtended(key, ScanUp)) {
            m.current = std::max(0, m.current - 1);
            // Moving up onto the top visible row scrolls by one, so the item above stays in view.
            if (m.current <= m.firstVisible)
                m.firstVisible = std::max(0, m.firstVisible - 1);
        } else if (IsExtended(key, ScanDown)) {
            m.current = std::min(m.current + 1, std::max(last, 0));
            // Down scrolls by one once the selection passes the bottom row.
            if (m.current > m.firstVisible + m.page - 1)
                m.firstVisible = std::min(m.firstVisible + 1, std::max(last - 1, 0));
        } else if (IsExtended(key, ScanHome)) {
            m.current = 0;
            m.firstVisible = 0;
        } else if (IsExtended(key, ScanEnd)) {
            m.current = std::max(last, 0);
            m.firstVisible = std::max(0, last - m.page + 1);
        } else {
            // Any other key is tried as a hot key; a match selects the item and acts on it as
            // Enter does.
            const int found = FindHotkey(m, CharOf(key));
            if (found >= 0) {
                m.current = found;
                m.firstVisible = std::max(0, m.current - m.page + 1);
                enter = true;
            }
        }
        if (enter) {
            // Redrawn first so the bar marks the item while it is edited or its callback runs.
            DrawItems(m);
            result = ActOnItem(m);
        }
    }

    SetCursorShape(NormalCursorShape());
    // The frame is closed before the caller's window is restored.
    if (ownWindow)
        CloseWindow();
    SetTextAttr(before.attribute);
    SetTextWindow(before.winLeft, before.winTop, before.winRight, before.winBottom);
    GotoXY(before.curX, before.curY);
    ScrollOnWrite = savedScroll;
    return result;
}

int AskOnBar(const char *const *items, const char *const *help, int current, int fg, int bg)
{
    // Help always goes on row 25 and the bar on the cursor's row; the selected item swaps the
    // foreground and background.
    static const int16_t helpRow = 25;
    MenuBarLayout bar;
    bar.helpRow = &helpRow;
    bar.barRow = WhereY();
    bar.items = items;
    bar.helpTexts = help;
    bar.current = &current;
    bar.helpFg = 0;
    bar.helpBg = 7;
    bar.textFg = fg;
    bar.textBg = bg;
    bar.barFg = bg;
    bar.barBg = fg;
    for (;;) {
        // Each MenuBar call handles one key; only Enter (character 13) leaves, returning the
        // chosen 0-based index.
        if ((MenuBar(bar) & 0xFF) == 13)
            return current;
    }
}

int MenuBar(const MenuBarLayout &menu)
{
    TextInfo before;
    GetTextInfo(before);
    // A null help row gives 0, which is off the screen, so the help line is neither saved nor
    // drawn.
    const int helpRow = menu.helpRow ? *menu.helpRow : 0;
    uint8_t savedBar[2 * ScreenColumns] = {};
    uint8_t savedHelp[2 * ScreenColumns] = {};
    const int rows = ConsoleRows();
    const bool barOnScreen = menu.barRow >= 1 && menu.barRow <= rows;
    const bool helpOnScreen = helpRow >= 1 && helpRow <= rows;
    // Bar and help rows are saved across the full screen width so restoreBarRow and restoreHelpRow
    // can put back what was there.
    if (barOnScreen)
        SaveRect(1, menu.barRow, ScreenColumns, menu.barRow, savedBar);
    if (helpOnScreen)
        SaveRect(1, helpRow, ScreenColumns, helpRow, savedHelp);

    int count = 0;
    while (menu.items && std::strcmp(menu.items[count], MenuEndLabel) != 0)
        count++;
    int dummy = 0;
    // Without a caller's index a local one is used, so the selection is forgotten after this call;
    // with items, the index is clamped into range.
    int &current = menu.current ? *menu.current : dummy;
    if (count > 0)
        current = std::clamp(current, 0, count - 1);

    auto draw = [&] {
        // Items go left to right from column columnBefore + 1, each followed by three blanks: with
        // columnBefore 2, "File" fills columns 3 to 6 and the next item starts at 10.
        int x = menu.columnBefore + 1;
        for (int i = 0; i < count; i++) {
            const uint8_t attr = i == current ? ColorAttr(menu.barFg, menu.barBg)
                                              : ColorAttr(menu.textFg, menu.textBg);
            PutText(x, menu.barRow, menu.items[i], attr);
            x += static_cast<int>(std::strlen(menu.items[i]));
            FillCells(x, menu.barRow, 3, ' ', ColorAttr(menu.textFg, menu.textBg));
            x += 3;
        }
        if (menu.helpTexts && helpOnScreen && count > 0)
            ShowHelpLine(menu.helpTexts, helpRow, current, menu.helpFg, menu.helpBg);
    };

    SetCursorShape(CURSOR_HIDDEN);
    draw();
    // Exactly one key is read. Left and Right wrap around the items, Home and End jump, and every
    // key, handled or not, is returned to the caller.
    const int key = WaitKeyCode();
    if (count > 0) {
        if (IsExtended(key, ScanRight))
            current = (current + 1) % count;
        else if (IsExtended(key, ScanLeft))
            current = (current + count - 1) % count;
        else if (IsExtended(key, ScanHome))
            current = 0;
        else if (IsExtended(key, ScanEnd))
            current = count - 1;
    }
    // Redrawn to show the new selection; a restore asked for below then replaces it.
    draw();
    if (menu.restoreBarRow && barOnScreen)
        RestoreRect(1, menu.barRow, ScreenColumns, menu.barRow, savedBar);
    if (menu.restoreHelpRow && helpOnScreen)
        RestoreRect(1, helpRow, ScreenColumns, helpRow, savedHelp);
    SetTextWindow(before.winLeft, before.winTop, before.winRight, before.winBottom);
    SetTextAttr(before.attribute);
    GotoXY(before.curX, before.curY);
    SetCursorShape(NormalCursorShape());
    return key;
}

int MenuBar(bool restoreBarRow, bool restoreHelpRow, const int16_t *helpRow, int barRow,
            const char *const *items, const char *const *helpTexts, int *current, int helpFg,
            int helpBg, int textFg, int textBg, int barFg, int barBg, int columnBefore)
{
    // Copies the arguments into a MenuBarLayout and runs the layout form.
    MenuBarLayout menu;
    menu.restoreBarRow = restoreBarRow;
    menu.restoreHelpRow = restoreHelpRow;
    menu.helpRow = helpRow;
    menu.barRow = barRow;
    menu.items = items;
    menu.helpTexts = helpTexts;
    menu.current = current;
    menu.helpFg = helpFg;
    menu.helpBg = helpBg;
    menu.textFg = textFg;
    menu.textBg = textBg;
    menu.barFg = barFg;
    menu.barBg = barBg;
    menu.columnBefore = columnBefore;
    return MenuBar(menu);
}

void UseConfiguredMenuColours(MenuLayout &menu)
{
    // helpRow points at the configuration's status row rather than copying it, so a later change
    // to Config.StatusRow moves the help line. The bar foreground is the same highlight colour
    // used for hot keys.
    menu.helpRow = &Config.StatusRow;
    menu.helpFg = Config.StatusFg;
    menu.helpBg = Config.StatusBg;
    menu.textFg = Config.MenuTextFg;
    menu.textBg = Config.MenuBg;
    menu.hotkeyFg = Config.MenuHighlightFg;
    menu.frameFg = Config.MenuBorderFg;
    menu.frameBg = Config.MenuBorderBg;
    menu.barFg = Config.MenuHighlightFg;
    menu.barBg = Config.MenuHighlightBg;
}

MenuLayout ConfiguredMenu(int left, int top, int right, int bottom, int lineWidth, MenuItem *items,
                          const char *const *helpTexts, const char *const *editHelpTexts,
                          const char *title, int startItem)
{
    // Geometry, items, texts and start item come from the arguments and the colours from the
    // configuration; every other field keeps its MenuLayout default.
    MenuLayout menu;
    menu.left = left;
    menu.top = top;
    menu.right = right;
    menu.bottom = bottom;
    menu.lineWidth = lineWidth;
    menu.items = items;
    menu.helpTexts = helpTexts;
    menu.editHelpTexts = editHelpTexts;
    menu.title = title;
    menu.startItem = startItem;
    UseConfiguredMenuColours(menu);
    return menu;
}
