/*
 * VT100 emulation with a VT52 mode. Vt100ReceiveChar gets every byte. In ANSI mode, sequences go
 * through the shared collector with Vt100Grammar and are looked up in the sorted Escapes and
 * Controls tables; in VT52 mode, Vt52Collect gathers them. The control characters act at any time,
 * even in the middle of a sequence. Screen moves are paired with line recorder calls (end,
 * discard, step back) so the scrollback follows the screen. Vt100Emu is the state these handlers
 * share, and it also serves as the collector; the settings are read on start and written on stop.
 */
#include "emulation/vt100.h"

#include <algorithm>
#include <cstdio>

#include "emulation/ansi.h"
#include "config/config_record.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

// The one state object: the collector fields, the modes, the character sets, the rendition and the
// saved cursor.
Vt100State Vt100Emu;

// The slot order matches TtyEmulation; Bell and Refresh are the shared ones.
const EmulationOperations Vt100Emulation = {
    Vt100Start,  Vt100Stop,     Vt100ReceiveChar, Vt100Setup,
    Vt100MapKey, EmulationBell, Vt100Backspace,   EmulationRefresh, nullptr};

namespace {

// At least 1, so a region built from it is never empty even on a screen with no rows.
int Rows() { return std::max(TermScreen.rows, 1); }

// All answers to the host go out through this one call.
void SendReply(const char *s) { EmulationReply(s); }

// Cursor moves leave the recorded line going on from its start.
void StepBack() { LineStepBack(TermGetCol() - 1); }

void ApplyWrap(int on)
{
    // The screen and the recorder are switched together, so their lines break in the same places.
    TermSetWrap(on);
    LineSetWrap(on);
}

// Reset sets both bounds to -1, so a region exists only once DECSTBM has given valid bounds.
bool HasRegion(Vt100State &v) { return v.regionTop > 0 && v.regionBottom > 0; }

void ApplyRegion(Vt100State &v)
{
    // With no region, the whole screen is the region and origin mode is off.
    if (HasRegion(v)) TermSetRegion(v.regionTop, v.regionBottom, v.originMode);
    else TermSetRegion(1, Rows(), 0);
}

// Runs f with rows counted from the top of the screen, whatever origin mode is in force.
template <class F>
void OnWholeScreen(F f)
{
    // Only the origin flag is dropped; the region bounds stay as they are and the origin flag is
    // put back afterwards.
    int origin = TermScreen.origin;
    TermSetRegion(TermScreen.top, TermScreen.bottom, 0);
    f();
    TermSetRegion(TermScreen.top, TermScreen.bottom, origin);
}

void Tab()
{
    // Stops are flags indexed from column - 1. The search starts right of the cursor, and when no
    // flag is set up to VT100_COLUMNS the cursor stays where it is.
    int column = TermGetCol();
    for (int c = column + 1; c <= VT100_COLUMNS; ++c) {
        if (!Vt100Settings.TabStopFlags[c - 1]) continue;
        TermGotoXY(c, TermGetRow());
        LineSetColumn(TermGetCol());
        return;
    }
}

void LineFeed(Vt100State &v)
{
    // LF, VT and FF all end the recorded line. In newline mode a CR is written before the LF, so
    // the cursor also goes to column 1.
    LineEnd();
    LineCarriageReturn();
    if (v.newLineMode) TermWriteChar(13);
    TermWriteChar(10);
}

// Control characters, acted on also in the middle of a sequence. False: not one of them.
bool Control(Vt100State &v, int r)
{
    switch (r) {
    case 5:
        // ENQ is taken even when the answerback is off; it then sends nothing.
        if (Vt100Settings.Answerback) SendReply(Vt100Settings.AnswerbackMessage);
        return true;
    case 7: Vt100Emulation.Bell(); return true;
    case 8: Vt100Emulation.Backspace(); return true;
    case 9: Tab(); return true;
    case 10:
    case 11:
    case 12: LineFeed(v); return true;
    case 13:
        LineCarriageReturn();
        TermWriteChar(13);
        return true;
    // SO selects G1 and SI selects G0, through the shift flag that ActiveSet reads.
    case 14: v.shift = 1; return true;
    case 15: v.shift = 0; return true;
    default: return false;
    }
}

// "_" (blank), and "d", "e" (the CR and LF symbols, which the code page lacks) show a space.
constexpr uint8_t Graphics[32] = {
    32,  4,   177, 9,   12,  32,  32,  248, 241, 32,  11,  217, 191, 218, 192, 197,
    196, 196, 196, 196, 196, 195, 180, 193, 194, 179, 243, 242, 227, 216, 156, 250};

int ActiveSet(Vt100State &v)
{
    // In VT52 mode, G0 and G1 do not count; only the ESC F / ESC G flag picks graphics.
    if (v.vt52) return v.vt52Graphics ? CHARSET_GRAPHICS : CHARSET_ASCII;
    return v.shift ? v.g1 : v.g0;
}

void Text(Vt100State &v, int t)
{
    // Codes 95 to 126 of the graphics set are mapped through Graphics, and a result of 0 writes
    // nothing.
    int c = ActiveSet(v) == CHARSET_GRAPHICS ? Vt100SpecialGraphics(t) : t;
    if (c == 0) return;
    // In insert mode a blank cell is opened first, but only while the cursor is still within the
    // columns.
    if (v.insertMode && TermScreen.col <= TERM_COLS) TermInsertChars(1);
    TermWriteChar(uint8_t(c));
    LineRecordChar(c);
}

// ---- ESC sequences, ANSI mode

void Reset(Vt100State &v)
{
    // RIS puts the rendition back to its defaults, clears the screen, drops the region and origin
    // mode, restores the standard tab stops and ends the recorded line.
    TermPaint();
    v.rendition = Vt100Rendition{};
    TermSetAttr(Vt100RenditionAttribute(v.rendition));
    TermClear();
    v.regionTop = v.regionBottom = -1;
    v.originMode = 0;
    ApplyRegion(v);
    Vt100StandardTabs(Vt100Settings, false);
    LineEnd();
}

void ScrollDownOrUp(int top, int bottom, bool atTop)
{
    // At the top line the region scrolls down one line; anywhere else the cursor just moves up one
    // row.
    if (atTop) TermScrollDown(top, bottom, 1);
    else TermGotoXY(TermGetCol(), TermGetRow() - 1);
}

void ReverseIndex(Vt100State &v)
{
    LineDiscard();
    // The top line is row 1 without a region, row 1 in origin mode because rows then count from
    // the region top, and regionTop otherwise.
    if (!HasRegion(v)) ScrollDownOrUp(1, Rows(), TermGetRow() == 1);
    else if (v.originMode) ScrollDownOrUp(v.regionTop, v.regionBottom, TermGetRow() == 1);
    else ScrollDownOrUp(v.regionTop, v.regionBottom, TermGetRow() == v.regionTop);
}

void Index(Vt100State &v)
{
    LineEnd();
    // IND writes a bare LF, so the column is kept; the recorder steps back to that column on the
    // new line.
    LineStepBack(TermGetCol() - 1);
    TermWriteChar(10);
}

void NextLine(Vt100State &v)
{
    LineEnd();
    // NEL is LF then CR: the next line, column 1.
    TermWriteChar(10);
    TermWriteChar(13);
}

void SetTabStop(Vt100State &v)
{
    int column = TermGetCol();
    // Columns outside 1 to VT100_COLUMNS set no stop.
    if (column >= 1 && column <= VT100_COLUMNS) Vt100Settings.TabStopFlags[column - 1] = 1;
}

void SaveState(Vt100State &v)
{
    // DECSC keeps the attribute, the position, the rendition, the shift, G0, G1, origin mode and
    // the wrap setting, not only the cursor.
    v.saved = {TermGetAttr(), TermGetCol(), TermGetRow(),  v.rendition, v.shift,
               v.g0,          v.g1,         v.originMode, Vt100Settings.ScrollEndOfLine};
}

void RestoreState(Vt100State &v)
{
    LineDiscard();
    const Vt100Saved &s = v.saved;
    TermSetAttr(s.attr);
    v.rendition = s.rendition;
    v.shift = s.shift;
    v.g0 = s.g0;
    v.g1 = s.g1;
    v.originMode = s.originMode;
    Vt100Settings.ScrollEndOfLine = int16_t(s.scrollEndOfLine);
    ApplyWrap(s.scrollEndOfLine);
    // The region is set again with the restored origin mode before the cursor goes back, so the
    // saved position is taken in that origin.
    if (HasRegion(v)) TermSetRegion(v.regionTop, v.regionBottom, v.originMode);
    TermGotoXY(s.col, s.line);
}

void AlignmentPattern(Vt100State &v)
{
    // The pattern fills every screen row, even when a region with origin mode is set; the cursor
    // then goes home.
    OnWholeScreen([] {
        for (int line = 1; line <= Rows(); ++line) {
            TermGotoXY(1, line);
            for (int i = 0; i < TERM_COLS; ++i) TermWriteChar('E');
        }
    });
    TermGotoXY(1, 1);
}

using EscRow = SequenceRow<void (*)(Vt100State &)>;

// Each row is keyed by (leader, intermediate, final) for FindSequence's binary search. Rows with
// no intermediate come first, then '#', '(' and ')' in byte order.
constexpr EscRow Escapes[] = {
    {0, 0, '7', "DECSC save cursor and state", SaveState},
    {0, 0, '8', "DECRC restore cursor and state", RestoreState},
    {0, 0, '=', "DECKPAM keypad application", [](Vt100State &v) { Vt100SetMode(v.keypadMode, 1); }},
    {0, 0, '>', "DECKPNM keypad numeric", [](Vt100State &v) { Vt100SetMode(v.keypadMode, 0); }},
    {0, 0, 'D', "IND index", Index},
    {0, 0, 'E', "NEL next line", NextLine},
    {0, 0, 'H', "HTS set tab stop", SetTabStop},
    {0, 0, 'M', "RI reverse index", ReverseIndex},
    {0, 0, 'c', "RIS reset", Reset},
    {0, '#', '8', "DECALN screen of E", AlignmentPattern},
    {0, '(', '0', "SCS G0 special graphics", [](Vt100State &v) { v.g0 = CHARSET_GRAPHICS; }},
    {0, '(', 'B', "SCS G0 ASCII", [](Vt100State &v) { v.g0 = CHARSET_ASCII; }},
    {0, ')', '0', "SCS G1 special graphics", [](Vt100State &v) { v.g1 = CHARSET_GRAPHICS; }},
    {0, ')', 'B', "SCS G1 ASCII", [](Vt100State &v) { v.g1 = CHARSET_ASCII; }},
};
// The lookup needs the rows in strictly rising key order; an unsorted or duplicate row fails the
// build.
static_assert(SequenceTableSorted(Escapes), "Escapes must be sorted for the lookup");

// ---- Control sequences, ANSI mode

int First(Vt100State &v) { return SequenceParam(v, 0); }
// A missing or 0 count means 1, so ESC [ A and ESC [ 0 A both move one line.
int Count(Vt100State &v) { return SequenceCountOf(First(v)); }

void CursorUp(Vt100State &v)
{
    // The recorded line is ended before a vertical move and discarded after it; StepBack then lets
    // the recorder go on from the cursor column.
    LineEnd();
    TermGotoXY(TermGetCol(), TermGetRow() - Count(v));
    LineDiscard();
    StepBack();
}

void CursorDown(Vt100State &v)
{
    LineEnd();
    TermGotoXY(TermGetCol(), TermGetRow() + Count(v));
    LineDiscard();
    StepBack();
}

void CursorRight(Vt100State &v)
{
    TermGotoXY(TermGetCol() + Count(v), TermGetRow());
    StepBack();
}

void CursorLeft(Vt100State &v)
{
    // The column is capped at TERM_COLS before the count is taken off; for example, at column 80,
    // ESC [ 3 D goes to column 77.
    TermGotoXY(std::min(TermGetCol(), int(TERM_COLS)) - Count(v), TermGetRow());
    StepBack();
}

void CursorPosition(Vt100State &v)
{
    int line = SequenceCountOf(First(v));
    int column = SequenceParamCount(v) > 1 ? SequenceCountOf(SequenceLastParam(v)) : 1;
    TermGotoXY(column, line);
    LineDiscard();
    StepBack();
}

int EraseMode(Vt100State &v)
{
    // The last parameter decides, and any value other than 1 or 2 counts as 0.
    int p = SequenceLastParam(v);
    return p == 1 || p == 2 ? p : 0;
}

// Erasing reaches every line of the screen, also in origin mode.
void EraseInDisplay(int mode)
{
    // Mode 2 erases the whole screen anyway. The other modes run with origin lifted, and the
    // cursor is put back where it was read before.
    if (mode == 2) {
        AnsiEraseInDisplay(2);
        return;
    }
    int column = TermGetCol(), line = TermGetRow();
    OnWholeScreen([mode] { AnsiEraseInDisplay(mode); });
    TermGotoXY(column, line);
}

void EraseDisplay(Vt100State &v) { EraseInDisplay(EraseMode(v)); }

void EraseLine(Vt100State &v) { AnsiEraseInLine(EraseMode(v)); }

void DeviceAttributes(Vt100State &v)
{
    // Only ESC [ c and ESC [ 0 c get an answer.
    if (First(v) == 0) SendReply("\x1b[?1;0c");
}

void ClearTabs(Vt100State &v)
{
    // 3 clears every stop and 0 clears the stop at the cursor column; other values are ignored.
    int p = SequenceLastParam(v);
    if (p == 3) {
        for (int16_t &flag : Vt100Settings.TabStopFlags) flag = 0;
    } else if (p == 0) {
        int column = TermGetCol();
        if (column >= 1 && column <= VT100_COLUMNS) Vt100Settings.TabStopFlags[column - 1] = 0;
    }
}

void SetScreenColours(Vt100State &v, int fg, int bg)
{
    // The rest of the rendition is reset too, so bold, underline, blink and reverse go off.
    v.rendition = Vt100Rendition{};
    v.rendition.foreground = fg;
    v.rendition.background = bg;
    TermSetAttr(Vt100RenditionAttribute(v.rendition));
}

void PrivateMode(Vt100State &v, int on)
{
    // Each parameter is acted on in turn, so ESC [ ? 6 ; 7 h sets both origin mode and wrap.
    int count = SequenceParamCount(v);
    for (int i = 0; i < count; ++i) {
        switch (SequenceParam(v, i)) {
        case 1: Vt100SetMode(v.cursorKeysMode, on); break;
        case 2:
            // Only the reset of mode 2 does anything: it enters VT52 with the keypad state off and
            // VT52 graphics off.
            if (!on) {
                Vt100SetMode(v.vt52, 1);
                Vt100SetMode(v.keypadState, 0);
                v.vt52Graphics = 0;
            }
            break;
        case 3:
            // 80 columns stay; a column switch still clears the screen and the margins as
            // on the terminal, which hosts count on to start a clean page.
            LineEnd();
            v.regionTop = v.regionBottom = -1;
            ApplyRegion(v);
            TermClear();
            break;
        case 5: on ? SetScreenColours(v, 0, 7) : SetScreenColours(v, 7, 0); break;
        case 6:
            // The region is set with the new origin only if one exists, and the cursor always goes
            // home.
            v.originMode = on;
            if (HasRegion(v)) TermSetRegion(v.regionTop, v.regionBottom, on);
            TermGotoXY(1, 1);
            break;
        case 7:
            // The wrap setting is kept in Vt100Settings, which SaveState and Vt100Stop also use.
            Vt100Settings.ScrollEndOfLine = int16_t(on);
            ApplyWrap(on);
            break;
        default: break;
        }
    }
}

void Mode(Vt100State &v, int on)
{
    int count = SequenceParamCount(v);
    for (int i = 0; i < count; ++i) {
        int p = SequenceParam(v, i);
        // 20 is newline mode, which LineFeed reads; 4 is insert mode, which Text reads. Other
        // values are ignored.
        if (p == 20) Vt100SetMode(v.newLineMode, on);
        else if (p == 4) v.insertMode = on;
    }
}

void GraphicRendition(Vt100State &v)
{
    // Colour codes 30-37 / 40-47 in PC colour numbering.
    static constexpr int PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The parameters change the rendition in order, and the attribute is set once at the end. For
    // example, ESC [ 1 ; 31 m sets bold and then PC colour 4.
    Vt100Rendition &r = v.rendition;
    int count = SequenceParamCount(v);
    for (int i = 0; i < count; ++i) {
        int p = SequenceParam(v, i);
        switch (p) {
        case 0:
            // 0 also sets the configured terminal colours, not the rendition defaults.
            r = Vt100Rendition{};
            r.foreground = Config.TerminalFg;
            r.background = Config.TerminalBg;
            break;
        case 1: r.bold = 1; break;
        case 4: r.underline = 1; break;
        case 5: r.blink = 1; break;
        case 7: r.reverse = 1; break;
        case 22: r.bold = 0; break;
        case 24: r.underline = 0; break;
        case 25: r.blink = 0; break;
        case 27: r.reverse = 0; break;
        case 39: r.foreground = Config.TerminalFg; break;
        case 49: r.background = Config.TerminalBg; break;
        default:
            if (p >= 30 && p <= 37) r.foreground = PcColour[p - 30];
            else if (p >= 40 && p <= 47) r.background = PcColour[p - 40];
        }
    }
    TermSetAttr(Vt100RenditionAttribute(r));
}

// DECREQTPARM: no parity, 8 bits, 38400 baud both ways, clock multiplier 1, no flags; a
// request of 0 asks for unsolicited reports (2), of 1 for reports on request only (3).
void ReportParameters(Vt100State &v)
{
    // Only 0 and 1 get an answer. ESC [ 1 x replies with ESC [ 3;1;1;128;128;1;0x.
    int p = First(v);
    if (p != 0 && p != 1) return;
    char reply[40];
    std::snprintf(reply, sizeof reply, "\x1b[%d;1;1;128;128;1;0x", p + 2);
    SendReply(reply);
}

void InsertLines(Vt100State &v)
{
    // Line insertion and deletion drop the recorded line, because the rows under the cursor
    // change.
    LineDiscard();
    TermInsertLines(Count(v));
}

void DeleteLines(Vt100State &v)
{
    LineDiscard();
    TermDeleteLines(Count(v));
}

// The counts follow the same rule as the cursor moves, so 0 or absent means 1.
void InsertChars(Vt100State &v) { TermInsertChars(Count(v)); }
void DeleteChars(Vt100State &v) { TermDeleteChars(Count(v)); }
void EraseChars(Vt100State &v) { TermEraseChars(Count(v)); }

void StatusReport(Vt100State &v)
{
    // 6 reports the row and the column, with the column capped at TERM_COLS; 5 reports the
    // terminal as ready.
    int p = SequenceLastParam(v);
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
void SetRegion(Vt100State &v)
{
    int rows = Rows();
    // With one parameter the bottom is the current region bottom, or the last row when there is no
    // region. With 24 rows and no region, ESC [ 5 r gives 5 to 24.
    int top = First(v);
    int bottom = SequenceParamCount(v) > 1 ? SequenceLastParam(v)
                 : v.regionBottom > 0      ? v.regionBottom
                                           : rows;
    if (top == 0) top = 1;
    if (bottom == 0) bottom = rows;
    bottom = std::min(bottom, rows);
    // The region must cover at least two lines, so a reversed or one-line request such as ESC [ 10
    // ; 5 r changes nothing.
    if (bottom <= top) return;
    v.regionTop = top;
    v.regionBottom = bottom;
    TermSetRegion(top, bottom, v.originMode);
    TermGotoXY(1, 1);
}

void SaveCursor(Vt100State &v)
{
    // Only the position is kept here, apart from the full DECSC state.
    v.savedCol = TermGetCol();
    v.savedLine = TermGetRow();
}

void RestoreCursor(Vt100State &v)
{
    TermGotoXY(v.savedCol, v.savedLine);
    LineDiscard();
    StepBack();
}

using CsiRow = SequenceRow<void (*)(Vt100State &)>;

// Rows without a leader come before the '?' rows, and within each group the finals are in byte
// order.
constexpr CsiRow Controls[] = {
    {0, 0, '@', "ICH insert characters", InsertChars},
    {0, 0, 'A', "CUU cursor up", CursorUp},
    {0, 0, 'B', "CUD cursor down", CursorDown},
    {0, 0, 'C', "CUF cursor right", CursorRight},
    {0, 0, 'D', "CUB cursor left", CursorLeft},
    {0, 0, 'H', "CUP cursor position", CursorPosition},
    {0, 0, 'J', "ED erase in display", EraseDisplay},
    {0, 0, 'K', "EL erase in line", EraseLine},
    {0, 0, 'L', "IL insert lines", InsertLines},
    {0, 0, 'M', "DL delete lines", DeleteLines},
    {0, 0, 'P', "DCH delete characters", DeleteChars},
    {0, 0, 'X', "ECH erase characters", EraseChars},
    {0, 0, 'c', "DA device attributes", DeviceAttributes},
    {0, 0, 'f', "HVP cursor position", CursorPosition},
    {0, 0, 'g', "TBC clear tab stops", ClearTabs},
    {0, 0, 'h', "SM set mode", [](Vt100State &v) { Mode(v, 1); }},
    {0, 0, 'l', "RM reset mode", [](Vt100State &v) { Mode(v, 0); }},
    {0, 0, 'm', "SGR graphic rendition", GraphicRendition},
    {0, 0, 'n', "DSR status report", StatusReport},
    {0, 0, 'r', "DECSTBM scroll region", SetRegion},
    {0, 0, 's', "SCP save cursor", SaveCursor},
    {0, 0, 'u', "RCP restore cursor", RestoreCursor},
    {0, 0, 'x', "DECREQTPARM terminal parameters", ReportParameters},
    {'?', 0, 'h', "DECSET private mode", [](Vt100State &v) { PrivateMode(v, 1); }},
    {'?', 0, 'l', "DECRST private mode", [](Vt100State &v) { PrivateMode(v, 0); }},
};
static_assert(SequenceTableSorted(Controls), "Controls must be sorted for the lookup");

template <class Row, size_t N>
void Dispatch(Vt100State &v, const Row (&rows)[N])
{
    // A sequence with a malformed intermediate or an unknown final matches no row; it is traced as
    // ignored and has no effect.
    const Row *row = FindSequence(rows, v.leader, v.intermediate, v.final);
    if (SequenceTrace) SequenceTrace(row ? row->name : "ignored");
    if (row) row->run(v);
}

// Controls are taken out before the collector sees them; ESC starts over, CAN and SUB cancel.
constexpr SequenceGrammar MakeVt100Grammar()
{
    SequenceGrammar g = EcmaGrammar();
    // ENQ, BEL, BS, HT, LF, VT, FF, CR, SO and SI become controls in both tables, so the collector
    // hands them back as SEQUENCE_ACT_NOW without storing them.
    for (int b : {5, 7, 8, 9, 10, 11, 12, 13, 14, 15}) g.afterEscape[b] = g.inControl[b] = SB_CONTROL;
    return g;
}

constexpr SequenceGrammar Vt100Grammar = MakeVt100Grammar();

// ---- VT52 mode

void Vt52CursorUpDown(Vt100State &v, int by)
{
    // The column is capped at TERM_COLS, and the recorded line is discarded, as in ANSI mode.
    LineDiscard();
    TermGotoXY(std::min(TermGetCol(), int(TERM_COLS)), TermGetRow() + by);
}

void Vt52CursorLeftRight(Vt100State &v, int by)
{
    TermGotoXY(std::min(TermGetCol(), int(TERM_COLS)) + by, TermGetRow());
    StepBack();
}

// The effect of ESC and one character; false when the character is not one of VT52's.
bool Vt52Escape(Vt100State &v, int c)
{
    switch (c) {
    // Each single-step move is one row or one column.
    case 'A': Vt52CursorUpDown(v, -1); break;
    case 'B': Vt52CursorUpDown(v, 1); break;
    case 'C': Vt52CursorLeftRight(v, 1); break;
    case 'D': Vt52CursorLeftRight(v, -1); break;
    case 'F': v.vt52Graphics = 1; break;
    case 'G': v.vt52Graphics = 0; break;
    case 'H':
        TermGotoXY(1, 1);
        LineEnd();
        break;
    case 'I': ReverseIndex(v); break;
    case 'J': EraseInDisplay(0); break;
    case 'K': AnsiEraseInLine(0); break;
    case 'Z': SendReply("\x1b/Z"); break;
    case '=': Vt100SetMode(v.keypadState, 1); break;
    case '>': Vt100SetMode(v.keypadState, 0); break;
    // ESC < leaves VT52, and the next ESC is collected in ANSI mode.
    case '<': Vt100SetMode(v.vt52, 0); break;
    case '^':
    case '_':
    case 'W':
    case 'X':
    case ']':
    // These are accepted with no effect, so they end the sequence instead of taking the next
    // character along.
    case 'V': break;
    default: return false;
    }
    return true;
}

// ESC Y takes two characters more (line and column, each plus 31); a character VT52 does not
// know takes the one behind it along.
void Vt52Collect(Vt100State &v, int c)
{
    int at = v.index;
    // An index outside the text ends the sequence without effect.
    if (at < 1 || at >= SEQUENCE_TEXT_BYTES - 1) {
        v.inSequence = SEQUENCE_GROUND;
        return;
    }
    v.sequence[at] = char(c);
    v.sequence[at + 1] = 0;
    bool ends = false;
    if (at >= 2) {
        if (v.sequence[1] != 'Y') {
            ends = true;
        } else if (at == 3) {
            // The line comes before the column and both are offset by 31: ESC Y with two spaces
            // (32) goes to 1, 1.
            TermGotoXY(uint8_t(v.sequence[3]) - 31, uint8_t(v.sequence[2]) - 31);
            ends = true;
        }
    } else if (c != 'Y') {
        // Only a character Vt52Escape knows ends the sequence here; any other one leaves it open
        // for one more character.
        ends = Vt52Escape(v, c);
    }
    v.index = at + 1;
    if (ends) v.inSequence = SEQUENCE_GROUND;
}

}  // namespace

int Vt100RenditionAttribute(const Vt100Rendition &r)
{
    // Underline shows as colour 10, or 11 when bold, whatever the foreground. Bold adds 8 to a
    // foreground below 8, so 4 becomes 12.
    int base = r.foreground & 0x0F;
    int shown = r.underline ? (r.bold ? 11 : 10) : (base < 8 && r.bold ? base + 8 : base);
    int fg = shown, bg = r.background & 7;
    // Reverse swaps the low three bits of the colours and keeps bold on the new foreground. White
    // on black (7, 0) becomes 0x70.
    if (r.reverse) {
        fg = bg | (r.bold ? 8 : 0);
        bg = shown & 7;
    }
    return fg | bg << 4 | (r.blink ? 0x80 : 0);
}

// Only codes 95 to 126 are mapped, and that range has one entry in Graphics for each code.
int Vt100SpecialGraphics(int c) { return c >= 95 && c <= 126 ? Graphics[c - 95] : c; }

int Vt100ReceiveChar(int raw, int translated)
{
    Vt100State &v = Vt100Emu;
    int r = raw & 0xFF;
    // In ANSI mode the raw byte goes to the collector, and the control characters come back from
    // it as SEQUENCE_ACT_NOW.
    if (v.inSequence && !v.vt52) {
        switch (SequenceFeed(v, Vt100Grammar, r)) {
        case SEQUENCE_ACT_NOW: Control(v, r); break;
        case SEQUENCE_ESC_DONE: Dispatch(v, Escapes); break;
        case SEQUENCE_CSI_DONE: Dispatch(v, Controls); break;
        default: break;
        }
        return 1;
    }
    // In VT52 mode the controls are taken before the collector, so they also act inside ESC Y, and
    // an ESC there is collected like any other byte.
    if (Control(v, r)) return 1;
    if (v.inSequence) {
        Vt52Collect(v, r);
        return 1;
    }
    if (r == 27) {
        SequenceStart(v);
        return 1;
    }
    // Text uses the translated byte, while sequences and controls use the raw one.
    Text(v, translated & 0xFF);
    return 1;
}

int Vt100Start()
{
    Vt100State &v = Vt100Emu;
    Vt100SetMode(v.vt52, 0);
    Vt100SetMode(v.cursorKeysMode, -1);
    Vt100SetMode(v.keypadMode, -1);
    v.shift = 0;
    v.g0 = CHARSET_ASCII;
    v.g1 = CHARSET_GRAPHICS;
    // A non-zero result from the read means the first-start defaults are filled in instead.
    if (Vt100ReadSettings(Vt100SettingsFile, Vt100Settings) != 0)
        Vt100FirstStartDefaults(Vt100Settings);
    // The wrap from the settings is applied to both the screen and the recorder.
    ApplyWrap(Vt100Settings.ScrollEndOfLine);
    return 0;
}

int Vt100Stop() { return Vt100WriteSettings(Vt100SettingsFile, Vt100Settings); }

void Vt100Backspace()
{
    int line = TermGetRow();
    // The column is capped at TERM_COLS before the move left.
    int column = std::min(TermGetCol(), int(TERM_COLS));
    TermGotoXY(column - 1, line);
    // A destructive backspace blanks the cell and records the blank. The final step back then
    // leaves the recorder on the blank's column, as on the screen.
    if (Vt100Settings.DestructiveBs) {
        TermWriteChar(' ');
        TermGotoXY(column - 1, line);
        LineStepBack(1);
        LineRecordChar(' ');
    }
    LineStepBack(1);
}
