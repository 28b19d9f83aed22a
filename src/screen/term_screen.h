// The program's own copy of the terminal area: rows x 80 cells of character and attribute with
// cursor, attribute, scroll region, origin and wrap modes. Emulations write here; the repaint
// thread copies what changed to the console. Coordinates are 1-based.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int { TERM_COLS = 80, TERM_ROW_BYTES = 160, TERM_MAX_ROWS = 255 };

struct TermScreenState {
    uint8_t *cells = nullptr;  // rows x 160: character, attribute, character, attribute ...
    int size = 0;              // bytes allocated
    int rows = 0;
    uint8_t attr = 7;
    int col = 1;               // 81 while a wrap is pending
    int row = 1;               // absolute, also in origin mode
    int top = 1, bottom = 1;   // scroll region as stored; every use clamps it to the screen
    int origin = 0;
    int wrap = 0;
    int dirtyStart = -1, dirtyEnd = -1;  // byte offsets in cells, inclusive
    int shownCol = -1, shownRow = -1;
};

extern TermScreenState TermScreen;

// The one lock of everything that writes into the terminal: the emulations' state, TermScreen
// and the line recorder. The receive thread holds it across a slice of received bytes; local
// echo, terminal messages and commands that rebuild the screen hold it around their writes, so
// a read-then-move (TermGetCol, then TermGotoXY) is never torn by another writer. It nests on
// one thread, and every Term* operation takes it when its caller has not.
class TermWriterHold {
public:
    TermWriterHold();
    ~TermWriterHold();
    TermWriterHold(const TermWriterHold &) = delete;
    TermWriterHold &operator=(const TermWriterHold &) = delete;
};

// Whether the calling thread holds the writer lock.
bool TermWriterHeld();

// Runs fn on this thread once it lets go of the writer lock (at once when it does not hold it);
// asked twice before then, fn runs once. For what must not happen inside the lock: beeps,
// pauses, writes to the line.
void TermAfterRelease(void (*fn)());

// How many received bytes wait in the receive queue. A scroll is painted at once only while the
// backlog is small. Set by WireProgram to the port's queue count (null: no backlog).
extern long (*TermReceiveBacklog)();

void TermInit(int rows);
void TermFree();
void TermClear();
void TermGotoXY(int x, int y);
void TermWrite(const char *s);
void TermWriteChar(uint8_t c);                 // TermWrite of a one-character string
void TermWriteBytes(const uint8_t *s, size_t n);
void TermSetFg(int c);
void TermSetBg(int c);
void TermSetAttr(int a);
int TermGetAttr();
void TermSetWrap(int flag);
void TermSetRegion(int top, int bottom, int origin);
int TermGetCol();
int TermGetRow();
void TermScrollUp(int top, int bottom, int n);
void TermScrollDown(int top, int bottom, int n);
// Editing at the cursor, within its row: n blanks in the current attribute pushed in (the row's
// end falls off), n characters taken out (blanks come in at the end), n characters blanked. The
// cursor stays; a pending wrap counts as the last column.
void TermInsertChars(int n);
void TermDeleteChars(int n);
void TermEraseChars(int n);
// n blank lines pushed in at the cursor's row / n lines taken out there, within the scroll
// region (lines below it are untouched); nothing when the cursor is outside the region. The
// cursor goes to column 1.
void TermInsertLines(int n);
void TermDeleteLines(int n);
void TermPaint();
bool TermIsDirty();
// Sleeps until a cell changes, the cursor moves, other console output waits to be shown, or ms
// pass (ms < 0: no limit); false when the time ran out first.
bool TermWaitDirty(int ms);
// Ends a TermWaitDirty that sleeps (the console calls it when it has output to show).
void TermWakePainter();

// One pass of the repaint thread, which writes to the terminal for everyone (after
// ConsoleSetPainter(TermWakePainter)): sleeps until something changed, then paints TermScreen into
// the console and writes the console's changes to the terminal, at most once a frame and within a
// frame of the change.
void TermRepaintPass();
