/*
 * Plain TTY emulation: a handful of control characters move the cursor, ring the bell or clear the
 * screen, and every other byte is written as text. Each screen write is paired with a line
 * recorder call, so the scrollback sees the same lines.
 */
#include "emulation/tty.h"

#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

// Only receive and backspace are TTY's own; the other slots use the shared emulation defaults.
const EmulationOperations TtyEmulation = {
    EmulationAutoWrapOn, EmulationNothing, TtyReceiveChar,  EmulationNoSetup,
    EmulationKeyUnchanged, EmulationBell, TtyBackspace, EmulationRefresh, nullptr};

int NextTabStop(int column)
{
    // TabStops is scanned in order and the first stop greater than the column wins, so the stops
    // are expected to be ascending.
    for (int stop : TabStops)
        if (stop > column) return stop;
    return 0;
}

void TtyBackspace()
{
    int x = TermGetCol(), y = TermGetRow();
    // The cursor goes back, the cell is blanked, and the cursor goes back again because the write
    // moved it right.
    TermGotoXY(x - 1, y);
    TermWriteChar(' ');
    TermGotoXY(x - 1, y);
}

namespace {

void TtyText(int c)
{
    // The screen and the recorder get the same byte, so the scrollback line matches the screen
    // line.
    TermWriteChar(uint8_t(c));
    LineRecordChar(c);
}

// The recorder's column goes to the stop itself, one right of the screen's 0-based column.
void TtyTab()
{
    int stop = NextTabStop(TermGetCol());
    // With no stop to the right, the tab is written as an ordinary character.
    if (stop == 0) {
        TtyText(9);
        return;
    }
    TermGotoXY(stop, TermGetRow());
    LineSetColumn(stop);
}

}  // namespace

int TtyReceiveChar(int, int t)
{
    switch (t & 0xFF) {
    // NUL is dropped; any byte not listed below, other control characters included, is written as
    // text.
    case 0:
        break;
    case 7:
        TtyEmulation.Bell();
        break;
    case 8:
        TtyEmulation.Backspace();
        break;
    case 9:
        TtyTab();
        break;
    case 10:
        // The recorder line is ended before the line feed, so the text received so far is kept as
        // one line.
        LineEnd();
        TermWriteChar(10);
        break;
    case 12:
        LineEnd();
        TermClear();
        break;
    default:
        TtyText(t & 0xFF);
    }
    // Every byte is taken, so the result is always 1.
    return 1;
}
