#include "emulation/vt100.h"

#include <algorithm>
#include <cstdio>

#include "emulation/ansi.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

Vt100State Vt100Emu;

const EmulationOperations Vt100Emulation = {
    Vt100Start,  Vt100Stop,     Vt100ReceiveChar, Vt100Setup,
    Vt100MapKey, EmulationBell, Vt100Backspace,   EmulationRefresh};

namespace {

Vt100State &V = Vt100Emu;

int Rows() { return std::max(TermScreen.rows, 1); }

void SendReply(const char *s) { EmulationReply(s); }

// Cursor moves leave the recorded line going on from its start.
void StepBack() { LineStepBack(TermGetCol() - 1); }

void ApplyWrap(int on)
{
    TermSetWrap(on);
    LineSetWrap(on);
}

bool HasRegion() { return V.regionTop > 0 && V.regionBottom > 0; }

void ApplyRegion()
{
    if (HasRegion()) TermSetRegion(V.regionTop, V.regionBottom, V.originMode);
    else TermSetRegion(1, Rows(), 0);
}

// Runs f with rows counted from the top of the screen, whatever origin mode is in force.
template <class F>
void OnWholeScreen(F f)
{
    int origin = TermScreen.origin;
    TermSetRegion(TermScreen.top, TermScreen.bottom, 0);
    f();
    TermSetRegion(TermScreen.top, TermScreen.bottom, origin);
}

void Tab()
{
    int column = TermGetCol();
    for (int c = column + 1; c <= VT100_COLUMNS; ++c) {
        if (!Vt100Settings.TabStopFlags[c - 1]) continue;
        TermGotoXY(c, TermGetRow());
        LineSetColumn(TermGetCol());
        return;
    }
}

void LineFeed()
{
    LineEnd();
    LineCarriageReturn();
    if (V.newLineMode) TermWriteChar(13);
    TermWriteChar(10);
}

// Control characters, acted on also in the middle of a sequence. False: not one of them.
bool Control(int r)
{
    switch (r) {
    case 5:
        if (Vt100Settings.Answerback) SendReply(Vt100Settings.AnswerbackMessage);
        return true;
    case 7: Vt100Emulation.Bell(); return true;
    case 8: Vt100Emulation.Backspace(); return true;
    case 9: Tab(); return true;
    case 10:
    case 11:
    case 12: LineFeed(); return true;
    case 13:
        LineCarriageReturn();
        TermWriteChar(13);
        return true;
    case 14: V.shift = 1; return true;
    case 15: V.shift = 0; return true;
    default: return false;
    }
}

constexpr uint8_t Graphics[32] = {
    0,   4,   177, 9,   12,  0,   0,   248, 241, 32,  11,  217, 191, 218, 192, 197,
    196, 196, 196, 196, 196, 195, 180, 193, 194, 179, 243, 242, 227, 216, 156, 250};

int ActiveSet()
{
    if (V.vt52) return V.vt52Graphics ? CHARSET_GRAPHICS : CHARSET_ASCII;
    return V.shift ? V.g1 : V.g0;
}

void Text(int t)
{
    int c = ActiveSet() == CHARSET_GRAPHICS ? Vt100SpecialGraphics(t) : t;
    if (c == 0) return;
    TermWriteChar(uint8_t(c));
    LineRecordChar(c);
}

// ---- ESC sequences, ANSI mode

void Reset()
{
    TermPaint();
    AnsiEmu.foreground = 7;
    AnsiEmu.background = 0;
    TermSetFg(7);
    TermSetBg(0);
    TermClear();
    V.regionTop = V.regionBottom = -1;
    V.originMode = 0;
    ApplyRegion();
    Vt100StandardTabs(Vt100Settings, false);
    LineEnd();
}

void ScrollDownOrUp(int top, int bottom, bool atTop)
{
    if (atTop) TermScrollDown(top, bottom, 1);
    else TermGotoXY(TermGetCol(), TermGetRow() - 1);
}

void ReverseIndex()
{
    LineDiscard();
    if (!HasRegion()) ScrollDownOrUp(1, Rows(), TermGetRow() == 1);
    else if (V.originMode) ScrollDownOrUp(V.regionTop, V.regionBottom, TermGetRow() == 1);
    else ScrollDownOrUp(V.regionTop, V.regionBottom, TermGetRow() == V.regionTop);
}

void Index()
{
    LineEnd();
    LineStepBack(TermGetCol() - 1);
    TermWriteChar(10);
}

void NextLine()
{
    LineEnd();
    TermWriteChar(10);
    TermWriteChar(13);
}

void SetTabStop()
{
    int column = TermGetCol();
    if (column >= 1 && column <= VT100_COLUMNS) Vt100Settings.TabStopFlags[column - 1] = 1;
}

void SaveState()
{
    V.saved = {TermGetAttr(), TermGetCol(),  TermGetRow(), V.shift,
               V.g0,          V.g1,          V.originMode, Vt100Settings.ScrollEndOfLine};
}

void RestoreState()
{
    LineDiscard();
    const Vt100Saved &s = V.saved;
    TermSetAttr(s.attr);
    V.shift = s.shift;
    V.g0 = s.g0;
    V.g1 = s.g1;
    V.originMode = s.originMode;
    Vt100Settings.ScrollEndOfLine = int16_t(s.scrollEndOfLine);
    ApplyWrap(s.scrollEndOfLine);
    if (HasRegion()) TermSetRegion(V.regionTop, V.regionBottom, V.originMode);
    TermGotoXY(s.col, s.line);
}

void AlignmentPattern()
{
    OnWholeScreen([] {
        for (int line = 1; line <= Rows(); ++line) {
            TermGotoXY(1, line);
            for (int i = 0; i < TERM_COLS; ++i) TermWriteChar('E');
        }
    });
    TermGotoXY(1, 1);
}

using EscRow = SequenceRow<void (*)()>;

constexpr EscRow Escapes[] = {
    {0, 0, '7', "DECSC save cursor and state", SaveState},
    {0, 0, '8', "DECRC restore cursor and state", RestoreState},
    {0, 0, 'D', "IND index", Index},
    {0, 0, 'E', "NEL next line", NextLine},
    {0, 0, 'H', "HTS set tab stop", SetTabStop},
    {0, 0, 'M', "RI reverse index", ReverseIndex},
    {0, 0, 'c', "RIS reset", Reset},
    {0, '#', '8', "DECALN screen of E", AlignmentPattern},
    {0, '(', '0', "SCS G0 special graphics", [] { V.g0 = CHARSET_GRAPHICS; }},
    {0, '(', 'B', "SCS G0 ASCII", [] { V.g0 = CHARSET_ASCII; }},
    {0, ')', '0', "SCS G1 special graphics", [] { V.g1 = CHARSET_GRAPHICS; }},
    {0, ')', 'B', "SCS G1 ASCII", [] { V.g1 = CHARSET_ASCII; }},
};
static_assert(SequenceTableSorted(Escapes), "Escapes must be sorted for the lookup");

// ---- Control sequences, ANSI mode

int First() { return SequenceParam(V, 0); }
int Count() { return SequenceCountOf(First()); }

void CursorUp()
{
    LineEnd();
    TermGotoXY(TermGetCol(), TermGetRow() - Count());
    LineDiscard();
    StepBack();
}

void CursorDown()
{
    LineEnd();
    TermGotoXY(TermGetCol(), TermGetRow() + Count());
    LineDiscard();
    StepBack();
}

void CursorRight()
{
    TermGotoXY(TermGetCol() + Count(), TermGetRow());
    StepBack();
}

void CursorLeft()
{
    TermGotoXY(std::min(TermGetCol(), int(TERM_COLS)) - Count(), TermGetRow());
    StepBack();
}

void CursorPosition()
{
    int line = SequenceCountOf(First());
    int column = SequenceParamCount(V) > 1 ? SequenceCountOf(SequenceLastParam(V)) : 1;
    TermGotoXY(column, line);
    LineDiscard();
    StepBack();
}

int EraseMode()
{
    int p = SequenceLastParam(V);
    return p == 1 || p == 2 ? p : 0;
}

// Erasing reaches every line of the screen, also in origin mode.
void EraseInDisplay(int mode)
{
    if (mode == 2) {
        AnsiEraseInDisplay(2);
        return;
    }
    int column = TermGetCol(), line = TermGetRow();
    OnWholeScreen([mode] { AnsiEraseInDisplay(mode); });
    TermGotoXY(column, line);
}

void EraseDisplay() { EraseInDisplay(EraseMode()); }

void EraseLine() { AnsiEraseInLine(EraseMode()); }

void DeviceAttributes()
{
    if (First() == 0) SendReply("\x1b[?1;0c");
}

void ClearTabs()
{
    int p = SequenceLastParam(V);
    if (p == 3) {
        for (int16_t &flag : Vt100Settings.TabStopFlags) flag = 0;
    } else if (p == 0) {
        int column = TermGetCol();
        if (column >= 1 && column <= VT100_COLUMNS) Vt100Settings.TabStopFlags[column - 1] = 0;
    }
}

void SetScreenColours(int fg, int bg)
{
    AnsiEmu.foreground = fg;
    AnsiEmu.background = bg;
    AnsiEmu.bold = AnsiEmu.blink = 0;
    TermSetFg(fg);
    TermSetBg(bg);
}

void PrivateMode(int on)
{
    int count = SequenceParamCount(V);
    for (int i = 0; i < count; ++i) {
        switch (SequenceParam(V, i)) {
        case 2:
            if (!on) {
                Vt100SetMode(V.vt52, 1);
                Vt100SetMode(V.keypadState, 0);
                V.vt52Graphics = 0;
            }
            break;
        case 3:
            // 80 columns stay; a column switch still clears the screen and the margins as
            // on the terminal, which hosts count on to start a clean page.
            LineEnd();
            V.regionTop = V.regionBottom = -1;
            ApplyRegion();
            TermClear();
            break;
        case 5: on ? SetScreenColours(0, 7) : SetScreenColours(7, 0); break;
        case 6:
            V.originMode = on;
            if (HasRegion()) TermSetRegion(V.regionTop, V.regionBottom, on);
            TermGotoXY(1, 1);
            break;
        case 7:
            Vt100Settings.ScrollEndOfLine = int16_t(on);
            ApplyWrap(on);
            break;
        default: break;
        }
    }
}

void Mode(int on)
{
    int count = SequenceParamCount(V);
    for (int i = 0; i < count; ++i)
        if (SequenceParam(V, i) == 20) Vt100SetMode(V.newLineMode, on);
}

void GraphicRendition()
{
    int count = SequenceParamCount(V);
    for (int i = 0; i < count; ++i) AnsiApplyColour(AnsiEmu, AnsiColours, SequenceParam(V, i));
}

void StatusReport()
{
    int p = SequenceLastParam(V);
    if (p == 6) {
        char reply[32];
        std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", TermGetRow(),
                      std::min(TermGetCol(), int(TERM_COLS)));
        SendReply(reply);
    } else if (p == 5) {
        SendReply("\x1b[0n");
    }
}

// A bottom beyond the screen is taken as the last line.
void SetRegion()
{
    int rows = Rows();
    int top = First();
    int bottom = SequenceParamCount(V) > 1 ? SequenceLastParam(V)
                 : V.regionBottom > 0      ? V.regionBottom
                                           : rows;
    if (top == 0) top = 1;
    if (bottom == 0) bottom = rows;
    bottom = std::min(bottom, rows);
    if (bottom <= top) return;
    V.regionTop = top;
    V.regionBottom = bottom;
    TermSetRegion(top, bottom, V.originMode);
    TermGotoXY(1, 1);
}

void SaveCursor()
{
    V.savedCol = TermGetCol();
    V.savedLine = TermGetRow();
}

void RestoreCursor()
{
    TermGotoXY(V.savedCol, V.savedLine);
    LineDiscard();
    StepBack();
}

using CsiRow = SequenceRow<void (*)()>;

constexpr CsiRow Controls[] = {
    {0, 0, 'A', "CUU cursor up", CursorUp},
    {0, 0, 'B', "CUD cursor down", CursorDown},
    {0, 0, 'C', "CUF cursor right", CursorRight},
    {0, 0, 'D', "CUB cursor left", CursorLeft},
    {0, 0, 'H', "CUP cursor position", CursorPosition},
    {0, 0, 'J', "ED erase in display", EraseDisplay},
    {0, 0, 'K', "EL erase in line", EraseLine},
    {0, 0, 'c', "DA device attributes", DeviceAttributes},
    {0, 0, 'f', "HVP cursor position", CursorPosition},
    {0, 0, 'g', "TBC clear tab stops", ClearTabs},
    {0, 0, 'h', "SM set mode", [] { Mode(1); }},
    {0, 0, 'l', "RM reset mode", [] { Mode(0); }},
    {0, 0, 'm', "SGR graphic rendition", GraphicRendition},
    {0, 0, 'n', "DSR status report", StatusReport},
    {0, 0, 'r', "DECSTBM scroll region", SetRegion},
    {0, 0, 's', "SCP save cursor", SaveCursor},
    {0, 0, 'u', "RCP restore cursor", RestoreCursor},
    {'?', 0, 'h', "DECSET private mode", [] { PrivateMode(1); }},
    {'?', 0, 'l', "DECRST private mode", [] { PrivateMode(0); }},
};
static_assert(SequenceTableSorted(Controls), "Controls must be sorted for the lookup");

template <class Row, size_t N>
void Dispatch(const Row (&rows)[N])
{
    const Row *row = FindSequence(rows, V.leader, V.intermediate, V.final);
    if (SequenceTrace) SequenceTrace(row ? row->name : "ignored");
    if (row) row->run();
}

// Controls are taken out before the collector sees them; ESC starts over, CAN and SUB cancel.
constexpr SequenceGrammar MakeVt100Grammar()
{
    SequenceGrammar g = EcmaGrammar();
    for (int b : {5, 7, 8, 9, 10, 11, 12, 13, 14, 15}) g.afterEscape[b] = g.inControl[b] = SB_CONTROL;
    return g;
}

constexpr SequenceGrammar Vt100Grammar = MakeVt100Grammar();

// ---- VT52 mode

void Vt52CursorUpDown(int by)
{
    LineDiscard();
    TermGotoXY(std::min(TermGetCol(), int(TERM_COLS)), TermGetRow() + by);
}

void Vt52CursorLeftRight(int by)
{
    TermGotoXY(std::min(TermGetCol(), int(TERM_COLS)) + by, TermGetRow());
    StepBack();
}

// The effect of ESC and one character; false when the character is not one of VT52's.
bool Vt52Escape(int c)
{
    switch (c) {
    case 'A': Vt52CursorUpDown(-1); break;
    case 'B': Vt52CursorUpDown(1); break;
    case 'C': Vt52CursorLeftRight(1); break;
    case 'D': Vt52CursorLeftRight(-1); break;
    case 'F': V.vt52Graphics = 1; break;
    case 'G': V.vt52Graphics = 0; break;
    case 'H':
        TermGotoXY(1, 1);
        LineEnd();
        break;
    case 'I': ReverseIndex(); break;
    case 'J': EraseInDisplay(0); break;
    case 'K': AnsiEraseInLine(0); break;
    case 'Z': SendReply("\x1b/Z"); break;
    case '=': Vt100SetMode(V.keypadState, 1); break;
    case '>': Vt100SetMode(V.keypadState, 0); break;
    case '<': Vt100SetMode(V.vt52, 0); break;
    case '^':
    case '_':
    case 'W':
    case 'X':
    case ']':
    case 'V': break;
    default: return false;
    }
    return true;
}

// ESC Y takes two characters more (line and column, each plus 31); a character VT52 does not
// know takes the one behind it along.
void Vt52Collect(int c)
{
    int at = V.index;
    if (at < 1 || at >= SEQUENCE_TEXT_BYTES - 1) {
        V.inSequence = SEQUENCE_GROUND;
        return;
    }
    V.sequence[at] = char(c);
    V.sequence[at + 1] = 0;
    bool ends = false;
    if (at >= 2) {
        if (V.sequence[1] != 'Y') {
            ends = true;
        } else if (at == 3) {
            TermGotoXY(uint8_t(V.sequence[3]) - 31, uint8_t(V.sequence[2]) - 31);
            ends = true;
        }
    } else if (c != 'Y') {
        ends = Vt52Escape(c);
    }
    V.index = at + 1;
    if (ends) V.inSequence = SEQUENCE_GROUND;
}

}  // namespace

int Vt100SpecialGraphics(int c) { return c >= 95 && c <= 126 ? Graphics[c - 95] : c; }

int Vt100ReceiveChar(int raw, int translated)
{
    int r = raw & 0xFF;
    if (V.inSequence && !V.vt52) {
        switch (SequenceFeed(V, Vt100Grammar, r)) {
        case SEQUENCE_ACT_NOW: Control(r); break;
        case SEQUENCE_ESC_DONE: Dispatch(Escapes); break;
        case SEQUENCE_CSI_DONE: Dispatch(Controls); break;
        default: break;
        }
        return 1;
    }
    if (Control(r)) return 1;
    if (V.inSequence) {
        Vt52Collect(r);
        return 1;
    }
    if (r == 27) {
        SequenceStart(V);
        return 1;
    }
    Text(translated & 0xFF);
    return 1;
}

int Vt100Start()
{
    Vt100SetMode(V.vt52, 0);
    V.shift = 0;
    V.g0 = CHARSET_ASCII;
    V.g1 = CHARSET_GRAPHICS;
    if (Vt100ReadSettings(Vt100SettingsFile, Vt100Settings) != 0)
        Vt100FirstStartDefaults(Vt100Settings);
    ApplyWrap(Vt100Settings.ScrollEndOfLine);
    return 0;
}

int Vt100Stop() { return Vt100WriteSettings(Vt100SettingsFile, Vt100Settings); }

void Vt100Backspace()
{
    int line = TermGetRow();
    int column = std::min(TermGetCol(), int(TERM_COLS));
    TermGotoXY(column - 1, line);
    if (Vt100Settings.DestructiveBs) {
        TermWriteChar(' ');
        TermGotoXY(column - 1, line);
        LineStepBack(1);
        LineRecordChar(' ');
    }
    LineStepBack(1);
}
