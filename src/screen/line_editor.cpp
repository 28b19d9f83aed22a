/*
 * Runs the one-line field editor: EditField draws the visible part of the buffer at the cursor,
 * waits for a key, applies it to the buffer and the cursor, and repeats until an exit key or
 * character 255 arrives. The two public entry points differ only in whether the first typed
 * character replaces the offered text. Insert mode is one atomic flag that every field reads at
 * each keystroke, and the cursor shape shows it: block while inserting.
 */
#include "screen/line_editor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "screen/console.h"
#include "screen/ui_config.h"
#include "screen/windows.h"

namespace {

// Shared by every field, so a toggle with Insert in one field carries over to the next edit.
std::atomic<bool> insertMode{false};

enum : int { ScanRight = 77, ScanLeft = 75, ScanInsert = 82, ScanDelete = 83, ScanHome = 71,
             ScanEnd = 79 };

// A null list returns false, so a null exit list means that test never passes; the scan stops at
// KeyListEnd or after 255 entries.
bool InKeyList(const int *list, int value)
{
    if (!list)
        return false;
    for (int i = 0; i < 255 && list[i] != KeyListEnd; i++)
        if (list[i] == value)
            return true;
    return false;
}

void ShowEditCursorShape()
{
    SetCursorShape(insertMode ? CURSOR_BLOCK : NormalCursorShape());
}

}  // namespace

namespace {
int EditField(char *buffer, int maxLength, int width, const int *refused, const int *exitScans,
              const int *exitChars, int start, bool presetAsWhole);
}

bool EditInsertMode()
{
    return insertMode;
}

void SetEditInsertMode(bool on)
{
    insertMode = on;
}

int NormalCursorShape()
{
    return Config.NormalCursor ? CURSOR_UNDERLINE : CURSOR_BLOCK;
}

int EditLine(char *buffer, int maxLength, int width, const int *refused, const int *exitScans,
             const int *exitChars, int start)
{
    return EditField(buffer, maxLength, width, refused, exitScans, exitChars, start, false);
}

int EditPresetLine(char *buffer, int maxLength, int width, const int *refused, const int *exitScans,
                   const int *exitChars, int start)
{
    return EditField(buffer, maxLength, width, refused, exitScans, exitChars, start, true);
}

namespace {

int EditField(char *buffer, int maxLength, int width, const int *refused, const int *exitScans,
              const int *exitChars, int start, bool presetAsWhole)
{
    // A negative maxLength is treated as 0 and the width as at least one cell. The terminator
    // written at maxLength bounds strlen even when the caller's text is longer.
    maxLength = std::max(maxLength, 0);
    width = std::max(width, 1);
    buffer[maxLength] = '\0';
    int length = static_cast<int>(std::strlen(buffer));
    ShowEditCursorShape();

    TextInfo info;
    GetTextInfo(info);
    const int fieldX = info.curX;   // window-relative
    const int fieldY = info.curY;
    // Screen-absolute position of the field's first cell, used by PutCells and FillCells; GotoXY
    // below takes the window-relative pair.
    const int screenX = info.winLeft + fieldX - 1;
    const int screenY = info.winTop + fieldY - 1;

    // E.g. width 10, maxLength 40 and start 25 in a 30-character text: position 25 and offset 16,
    // so the cursor lands in the field's tenth, last cell.
    int position = std::clamp(start, 0, length);
    // A start beyond the field shows the text up to it, as End does, not an empty field.
    int offset = (width <= position && width != maxLength) ? position - width + 1 : 0;

    for (;;) {
        const uint8_t attr = info.attribute;
        uint8_t cells[2 * (ScreenColumns + 1)];
        int shown = 0;
        // Draws from offset through the terminator's position, so a blank follows the text and
        // erases a character just deleted; at most width cells, capped at the screen width.
        for (int at = offset; at <= length && shown < std::min(width, ScreenColumns); at++) {
            cells[2 * shown] = static_cast<uint8_t>(at < length ? buffer[at] : ' ');
            cells[2 * shown + 1] = attr;
            shown++;
        }
        PutCells(screenX, screenY, cells, shown);
        // Unless width equals maxLength, the cell just past the field is blanked too.
        if (width != maxLength)
            FillCells(screenX + width, screenY, 1, ' ', attr);
        GotoXY(fieldX + position - offset, fieldY);

        const int key = WaitKeyCode();
        const int ch = key & 0xFF;
        const int scan = (key >> 8) & 0xFF;

        // Both the scan code and the character must be listed: Enter gives 13 * 1000 + 28 = 13028.
        // Trailing blanks are cut from the buffer before returning.
        if (InKeyList(exitScans, scan) && InKeyList(exitChars, ch)) {
            while (length > 0 && buffer[length - 1] == ' ')
                buffer[--length] = '\0';
            return ch * 1000 + scan;
        }
        // A refused key is dropped before the preset test, so it leaves the offered text intact.
        if (InKeyList(refused, ch))
            continue;
        if (presetAsWhole && ch != 0 && ch != 8 && ch != 255) {
            // The first character typed replaces the offered text, on screen too.
            FillCells(screenX, screenY, std::min(width, length + 1), ' ', info.attribute);
            buffer[0] = '\0';
            length = position = offset = 0;
        }
        // Any key that got this far, editing key or typed character, ends the chance to replace
        // the offered text.
        presetAsWhole = false;
        if (ch == 0) {
            switch (scan) {
            case ScanRight:
                if (position < length)
                    position++;
                break;
            case ScanLeft:
                if (position > 0)
                    position--;
                break;
            case ScanInsert:
                insertMode = !insertMode;
                ShowEditCursorShape();
                break;
            case ScanDelete:
                if (position < length) {
                    // Shifts the tail left by one; the count includes the terminator, which sits
                    // at index length.
                    std::memmove(buffer + position, buffer + position + 1, length - position);
                    length--;
                }
                break;
            case ScanHome:
                position = 0;
                offset = 0;
                break;
            case ScanEnd:
                position = length;
                // E.g. length 30, width 10: offset 21, so the cursor after the last character
                // shows in the field's last cell.
                if (length > width && width != maxLength)
                    offset = length - width + 1;
                break;
            default:
                break;
            }
        } else if (ch == 8) {
            if (position > 0) {
                // Backspace removes the character before the cursor; the moved bytes include the
                // terminator.
                std::memmove(buffer + position - 1, buffer + position, length - position + 1);
                length--;
                position--;
            }
        } else if (ch == 255) {
            // Character 255 ends the edit with 0 and leaves trailing blanks in place.
            return 0;
        } else if (position < maxLength) {
            // With insert on and room left, the tail moves right first; when the buffer is full,
            // insert mode falls back to overwriting.
            if (insertMode && length < maxLength && position < length) {
                std::memmove(buffer + position + 1, buffer + position, length - position + 1);
                length++;
            }
            buffer[position++] = static_cast<char>(ch);
            if (position > length) {
                length = position;
                buffer[length] = '\0';
            }
        }
        // Keeps the cursor inside the field: past the right edge it lands in the last cell, and
        // left of the offset the view starts at the cursor.
        if (position - offset >= width)
            offset = position - width + 1;
        if (position < offset)
            offset = position;
    }
}

}  // namespace
