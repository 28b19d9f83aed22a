// The VT-100 emulation: ANSI mode and, on the host's request, VT52 mode; two character sets
// with the special graphics; scroll regions and origin mode; its own tab stops; replies to
// the host; the keyboard as VT100 or VT52 sequences; and its setup screens.
#pragma once
#include <atomic>
#include <cstdint>

#include "emulation/emulation.h"
#include "emulation/sequence_parser.h"
#include "emulation/vt100_settings.h"

enum Vt100CharacterSet : int { CHARSET_ASCII = 0, CHARSET_GRAPHICS = 1 };

// Graphic rendition as the host set it; the attribute shown follows from it (Vt100Rendition).
struct Vt100Rendition {
    int foreground = 7, background = 0;
    int bold = 0, underline = 0, blink = 0, reverse = 0;
};

struct Vt100Saved {   // ESC 7
    int attr = 7, col = 1, line = 1;
    Vt100Rendition rendition;
    int shift = 0, g0 = CHARSET_ASCII, g1 = CHARSET_GRAPHICS, originMode = 0;
    int scrollEndOfLine = 0;
};

struct Vt100State : SequenceCollector {
    int originMode = 0;
    int newLineMode = 0;
    int shift = 0;                   // 0 G0, 1 G1
    int g0 = CHARSET_ASCII, g1 = CHARSET_GRAPHICS;
    int vt52 = 0;
    int keypadState = 0;             // VT52 ESC = / ESC >
    int vt52Graphics = 0;            // VT52 ESC F / ESC G
    int insertMode = 0;              // IRM: text pushes the rest of the row right
    // Cursor-key and keypad application modes as the host set them (DECCKM, DECKPAM/DECKPNM);
    // -1: as the setup says. Start puts them back to -1.
    int cursorKeysMode = -1, keypadMode = -1;
    Vt100Rendition rendition;
    int regionTop = -1, regionBottom = -1;
    int savedCol = 0, savedLine = 0;  // ESC [ s
    Vt100Saved saved;
};

extern Vt100State Vt100Emu;

// The modes the keyboard thread reads in MapKey while the receive side may set them.
inline void Vt100SetMode(int &mode, int value)
{
    std::atomic_ref<int>(mode).store(value, std::memory_order_relaxed);
}
inline int Vt100ModeOf(int &mode)
{
    return std::atomic_ref<int>(mode).load(std::memory_order_relaxed);
}
// The cursor-key and keypad modes in force: the host's choice, else the setup's.
int Vt100CursorKeysApplication();
int Vt100KeypadApplication();

// The attribute a rendition shows as: bold brightens, underline shows in light green (light
// cyan with bold), reverse swaps the colours (bold then darkens the letters), blink sets the
// blink bit; every combination looks different from the others.
int Vt100RenditionAttribute(const Vt100Rendition &r);

extern const EmulationOperations Vt100Emulation;

int Vt100Start();
int Vt100Stop();
int Vt100ReceiveChar(int raw, int translated);
void Vt100Backspace();
int Vt100MapKey(int key);
void Vt100Setup();

// The special graphics set: the code-page-437 character 95-126 shows as; others unchanged.
int Vt100SpecialGraphics(int c);

// The tab editor of the setup menu, on the given flags.
void Vt100TabEditor(int16_t *flags);
