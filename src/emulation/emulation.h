// The table of operations of the active terminal emulation, the switch between emulations and
// the few things the emulations share (names, tab stops, the beep, the reply seam).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// One row per emulation; the slots are in this order on purpose (menus and the dialer count on
// the numbering, not on the layout, but keep it anyway).
struct EmulationOperations {
    int (*Start)();
    int (*Stop)();
    int (*ReceiveChar)(int raw, int translated);  // each 0-255; returns 1
    void (*Setup)();
    int (*MapKey)(int key);   // key to go on with, 0 when the emulation dealt with it
    void (*Bell)();
    void (*Backspace)();
    void (*Refresh)();
    // Takes characters from the front of a run as ReceiveChar would one by one, as long as
    // they are plain text for the emulation's state (no control, no sequence); the count
    // taken, 0 when the first is not. Null: every character goes to ReceiveChar.
    size_t (*ReceiveText)(const uint8_t *raw, const uint8_t *translated, size_t n);
};

enum EmulationNumber { EMULATION_TTY = 0, EMULATION_ANSI = 1, EMULATION_QUORIX = 2,
                       EMULATION_VT100 = 3 };
enum : int { EMULATION_COUNT = 4, EMULATION_NAME_BYTES = 10, TAB_STOP_COUNT = 10 };

extern const char EmulationNames[EMULATION_COUNT][EMULATION_NAME_BYTES];
extern const int EmulationCount;
extern const int TabStops[TAB_STOP_COUNT];

// The rows of the four emulations, by number.
extern const EmulationOperations *const EmulationRows[EMULATION_COUNT];

// The active row; null until the first SelectEmulation. Switching swaps this pointer, so a
// character the receive thread is handling meanwhile goes wholly to the old or the new row.
extern std::atomic<const EmulationOperations *> EmulationOps;

// The active row, or a row of harmless no-ops before any emulation was selected.
const EmulationOperations &ActiveEmulation();

// Stops the active emulation, fills the table with emulation n (0-3; any other n keeps the
// current one) and starts it; returns the result of Start (-1 when nothing could be started).
int SelectEmulation(int n);

// Passes each character of s to the active ReceiveChar as raw and translated character alike.
void EmulateText(const char *s);

// A program message on the terminal: in the given colours, shown at once, attribute restored.
void EmulateMessage(const char *s, int fg, int bg);

// The common beep of every emulation: 1000 Hz, then a pause of 20 ms. Inside the writer lock it
// rings once the lock is let go; BELs of one slice ring once.
void EmulationBell();

// A reply to the remote side (identification, status, cursor position, answerback), through
// EmulationSendPaced. Inside the writer lock it goes out once the lock is let go.
void EmulationReply(const char *s);

// What a flood may cost: up to `capacity` at once, earned back at `perSecond` per second. BELs
// ring a few times a second in a flood and each when they arrive apart; paced replies take at
// most a share of the receive thread's time.
struct FloodBudget {
    double capacity, perSecond;
    double left = -1;  // full until first used
    int64_t lastMs = 0;
    bool Take(double cost, int64_t nowMs);
};

// Seams for tests. EmulationBeep sounds the bell (tests count it instead). EmulationSendPaced
// carries replies to the remote side with "^" notation and pacing: the port's reply sender,
// unless a test catches the replies; while null, replies are dropped.
extern void (*EmulationBeep)();
extern void (*EmulationSendPaced)(const char *s);

// Every emulation's state fresh, none selected, the bell and the reply sender the program's, their
// flood budgets full (the reply budget of the calling thread).
void ResetEmulationState();

// Operations shared by rows.
int EmulationAutoWrapOn();      // Start of TTY and ANSI: wrap on for the screen and the recorder
int EmulationNothing();         // a Start/Stop that has nothing to do
void EmulationNoSetup();
int EmulationKeyUnchanged(int key);
void EmulationRefresh();        // TermPaint
