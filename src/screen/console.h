// Console text services: a text window with a cursor and a current attribute over the
// terminal, formatted output, rectangle save/restore, text modes, cursor shape and keys.
// Coordinates are 1-based and window-relative unless noted. Attribute byte: foreground
// bits 0-3, background bits 4-6, blink bit 7. Key codes: scan code high byte, character low.
#pragma once
#include <cstddef>
#include <cstdint>

class ConsoleBackend;

enum TextModeCode { TEXT_MODE_25 = 3, TEXT_MODE_TALL = 64, TEXT_MODE_REMEMBERED = -1 };
enum CursorShapeCode { CURSOR_HIDDEN = 0, CURSOR_BLOCK = 1, CURSOR_UNDERLINE = 2 };

struct TextInfo {
    int winLeft, winTop, winRight, winBottom;  // screen-absolute, 1-based
    uint8_t attribute;
    uint8_t normalAttribute;
    int currentMode;
    int screenHeight, screenWidth;
    int curX, curY;                            // window-relative, 1-based
};

// Installs the backend every operation below draws on (ncurses in the program, memory in tests).
void ConsoleAttach(ConsoleBackend *backend);
ConsoleBackend *ConsoleCurrent();

extern bool ScrollOnWrite;

// Writing scrolls and the line editor overwrites, as once the program has started; the
// console stays attached.
void ResetScreenState();

void SetTextWindow(int left, int top, int right, int bottom);
void GotoXY(int x, int y);
int WhereX();
int WhereY();
void SetTextColor(int c);
void SetTextBackground(int c);
void SetTextAttr(int a);
void GetTextInfo(TextInfo &info);
int ConsolePrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ConsolePuts(const char *s);
void ConsolePutChar(int c);
void ClearWindow();
void ClearToEol();
void ClearLine();
void SaveRect(int left, int top, int right, int bottom, uint8_t *buf);
void RestoreRect(int left, int top, int right, int bottom, const uint8_t *buf);
void SetTextMode(int mode);
void SetConsoleRows(int rows);          // the screen has this many rows (25, 43 or 50)
int ConsoleRows();
void SetCursorShape(int shape);
int GetKey();                           // extended key: 0, then the scan code on the next call
int PeekKeyCode();                      // waiting key code, or 0
int WaitKeyCode();                      // blocks
int WaitKeyCodeFor(int ms);             // 0 when no key came within ms
int TryReadKey(int &ch, int &scan);     // status 0 when no key was waiting
void SetKeyboardRaw();
void WriteCells(const uint8_t *buf, size_t bytes, int row, int col);  // 0-based screen position
void SetHardwareCursor(int row, int col);                              // 0-based
void Beep(int frequency);

// Beyond the text services: the terminal's title, handing the terminal to a child process and
// taking it back (the screen is redrawn from the cells kept here).
void ConsoleSetTitle(const char *text);  // CP437
void ConsoleSuspend();
void ConsoleResume();
// The repaint thread takes over writing to the terminal: the terminal is then written at most
// once a frame. An output operation a frame or more after the last write still shows itself;
// within a frame it only notes what is to be shown and calls wake, and ConsoleShowPending
// writes all of it in one refresh. Null gives the writing back to the operations themselves
// (after showing what is pending).
enum : int { ConsoleFrameMs = 16 };
void ConsoleSetPainter(void (*wake)());
bool ConsoleOutputPending();
void ConsoleShowPending();
int ConsoleMsToNextFrame();  // 0 when a write may go out now
// While one lives, output operations of this thread leave the writing to the painter (a paint
// of TermScreen must not write to the terminal while it holds the screen's lock).
class ConsoleBatch {
public:
    ConsoleBatch();
    ~ConsoleBatch();
    ConsoleBatch(const ConsoleBatch &) = delete;
    ConsoleBatch &operator=(const ConsoleBatch &) = delete;
};

// While one of these lives (nested ones count), the Ctrl-C key raises the interrupt signal
// instead of arriving as a key: the keyboard thread is busy and reads no keys of its own.
class InterruptKeyRaisesSignal {
public:
    InterruptKeyRaisesSignal();
    ~InterruptKeyRaisesSignal();
    InterruptKeyRaisesSignal(const InterruptKeyRaisesSignal &) = delete;
    InterruptKeyRaisesSignal &operator=(const InterruptKeyRaisesSignal &) = delete;
};

// Blocks until a key comes and returns its code, or returns 0 once ConsoleWakeKeyWait ends
// the wait; -1 at once when no console is attached.
int WaitKeyCodeOrWake();
// Ends a WaitKeyCodeFor or WaitKeyCodeOrWake that is waiting early, as if no key came
// (WaitKeyCode keeps waiting).
void ConsoleWakeKeyWait();
// False when the terminal shows no colours (only normal, bold and reverse video).
bool ConsoleHasColours();
