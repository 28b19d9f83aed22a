#include "emulation/ansi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/config_record.h"
#include "emulation/tty.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

AnsiState AnsiEmu;
const AnsiColourRules AnsiColours = {1, 7, 0, 10};

const EmulationOperations AnsiEmulation = {
    AnsiStart,       EmulationNothing, AnsiReceiveChar,   EmulationNoSetup,
    EmulationKeyUnchanged, EmulationBell, RecordedBackspace, EmulationRefresh};

namespace {

enum : int { MAX_PARAMETER = 9999 };

struct Sequence {
    AnsiState &state;
    const AnsiColourRules &rules;
    int final;  // index of the final character in state.sequence
    const char *text() const { return state.sequence; }
    char before(int back) const { return state.sequence[final - back]; }
};

// Leading decimal digits, nothing else; no digits give 0. Saturates instead of overflowing.
int NumberAt(const char *p) {
    int n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), int(MAX_PARAMETER));
    return n;
}

int CountOf(int n) { return n == 0 ? 1 : n; }

int FirstParameter(const Sequence &s) { return NumberAt(s.text() + 2); }

// Mode of J and K: the character just before the final.
int EraseMode(const Sequence &s) {
    char c = s.before(1);
    return c == '1' ? 1 : c == '2' ? 2 : 0;
}

void Spaces(int n) {
    static const uint8_t blanks[TERM_COLS] = {
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (n > 0) TermWriteBytes(blanks, size_t(std::min(n, int(TERM_COLS))));
}

// Cursor moves leave the recorded line going on from its start: the recorder's column drops
// by the new cursor column.
void StepBackToCursor() { LineStepBack(TermGetCol()); }

void CursorUp(Sequence &s) {
    int n = CountOf(FirstParameter(s));
    LineDiscard();
    TermGotoXY(TermGetCol(), TermGetRow() - n);
}

void CursorDown(Sequence &s) {
    int n = CountOf(FirstParameter(s));
    LineDiscard();
    TermGotoXY(TermGetCol(), TermGetRow() + n);
}

void CursorRight(Sequence &s) {
    int n = CountOf(FirstParameter(s));
    TermGotoXY(TermGetCol() + n, TermGetRow());
    StepBackToCursor();
}

void CursorLeft(Sequence &s) {
    int n = CountOf(FirstParameter(s));
    TermGotoXY(TermGetCol() - n, TermGetRow());
    StepBackToCursor();
}

void CursorPosition(Sequence &s) {
    int line = CountOf(FirstParameter(s));
    const char *semicolon = std::strrchr(s.text(), ';');
    int column = semicolon ? CountOf(NumberAt(semicolon + 1)) : 1;
    LineEnd();
    TermGotoXY(column, line);
    StepBackToCursor();
}

void EraseDisplay(Sequence &s) {
    int mode = EraseMode(s);
    TermPaint();
    int column = TermGetCol(), line = TermGetRow();
    if (mode == 2) {
        LineEnd();
        TermClear();
        return;
    }
    if (mode == 0) {
        Spaces(TERM_COLS - column + 1);
        for (int l = line + 1; l <= TermScreen.rows; ++l) {
            TermGotoXY(1, l);
            Spaces(TERM_COLS);
        }
    } else {
        TermGotoXY(1, line);
        Spaces(std::min(column, int(TERM_COLS)));
        for (int l = 1; l < line; ++l) {
            TermGotoXY(1, l);
            Spaces(TERM_COLS);
        }
    }
    TermGotoXY(column, line);
}

void EraseLine(Sequence &s) {
    int mode = EraseMode(s);
    TermPaint();
    int column = TermGetCol(), line = TermGetRow();
    if (mode == 0) {
        Spaces(TERM_COLS - column + 1);
    } else if (mode == 1) {
        TermGotoXY(1, line);
        Spaces(std::min(column, int(TERM_COLS)));
    } else {
        LineDiscard();
        TermGotoXY(1, line);
        Spaces(TERM_COLS);
    }
    TermGotoXY(column, line);
}

// Colour codes 30-37 / 40-47 in PC colour numbering.
constexpr int PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void ApplyColour(AnsiState &st, const AnsiColourRules &rules, int p) {
    switch (p) {
    case 0:
        st.foreground = rules.resetToConfigured ? Config.TerminalFg : rules.resetFg;
        st.background = rules.resetToConfigured ? Config.TerminalBg : rules.resetBg;
        st.bold = st.blink = 0;
        break;
    case 1: st.bold = 1; break;
    case 4: st.foreground = rules.underlineFg; break;
    case 5: st.blink = 1; break;
    case 7:
        st.foreground = 0;
        st.background = 7;
        st.bold = st.blink = 0;
        break;
    default:
        if (p >= 30 && p <= 37) st.foreground = PcColour[p - 30];
        else if (p >= 40 && p <= 47) st.background = PcColour[p - 40];
    }
    int shown = st.foreground & 0x0F;
    if (st.bold && shown < 8) shown += 8;
    TermSetFg(shown | (st.blink ? 0x10 : 0));
    TermSetBg(st.background);
}

void GraphicRendition(Sequence &s) {
    ApplyColour(s.state, s.rules, FirstParameter(s));
    for (const char *p = s.text(); (p = std::strchr(p, ';')) != nullptr; ++p)
        ApplyColour(s.state, s.rules, NumberAt(p + 1));
}

void StatusReport(Sequence &s) {
    if (s.before(1) != '6') return;
    // A pending wrap leaves the cursor past the last column; the host is told the last column.
    char reply[32];
    std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", TermGetRow(),
                  std::min(TermGetCol(), int(TERM_COLS)));
    if (EmulationSendPaced) EmulationSendPaced(reply);
}

void SaveCursor(Sequence &s) {
    s.state.savedCol = TermGetCol();
    s.state.savedLine = TermGetRow();
}

void RestoreCursor(Sequence &s) {
    LineEnd();
    TermGotoXY(s.state.savedCol, s.state.savedLine);
    StepBackToCursor();
}

// Only "?7" (automatic wrap) is honoured; every other mode is ignored.
void SetWrapMode(Sequence &s, int on) {
    if (s.before(2) != '?' || s.before(1) != '7') return;
    s.state.wrap = on;
    TermSetWrap(on);
    LineSetWrap(on);
}

void SetMode(Sequence &s) { SetWrapMode(s, 1); }
void ResetMode(Sequence &s) { SetWrapMode(s, 0); }

struct FinalEntry {
    char final;
    const char *name;
    void (*run)(Sequence &);
};

constexpr FinalEntry Finals[] = {
    {'A', "CUU cursor up", CursorUp},
    {'B', "CUD cursor down", CursorDown},
    {'C', "CUF cursor right", CursorRight},
    {'D', "CUB cursor left", CursorLeft},
    {'H', "CUP cursor position", CursorPosition},
    {'J', "ED erase in display", EraseDisplay},
    {'K', "EL erase in line", EraseLine},
    {'f', "HVP cursor position", CursorPosition},
    {'h', "SM set mode", SetMode},
    {'l', "RM reset mode", ResetMode},
    {'m', "SGR graphic rendition", GraphicRendition},
    {'n', "DSR status report", StatusReport},
    {'s', "SCP save cursor", SaveCursor},
    {'u', "RCP restore cursor", RestoreCursor},
};

constexpr bool FinalsSorted() {
    for (size_t i = 1; i < std::size(Finals); ++i)
        if (!(Finals[i - 1].final < Finals[i].final)) return false;
    return true;
}
static_assert(FinalsSorted(), "Finals must be sorted by final character for the lookup");

const FinalEntry *FindFinal(char c) {
    const FinalEntry *end = std::end(Finals);
    const FinalEntry *at = std::lower_bound(
        std::begin(Finals), end, c, [](const FinalEntry &e, char k) { return e.final < k; });
    return at != end && at->final == c ? at : nullptr;
}

void Dispatch(AnsiState &st, const AnsiColourRules &rules, int final) {
    Sequence s{st, rules, final};
    if (const FinalEntry *entry = FindFinal(st.sequence[final])) {
        entry->run(s);
        return;
    }
    // Unknown finals are shown, ESC and all, so the user sees what the host sent.
    TermWrite(st.sequence);
}

bool EndsSequence(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || (c >= 9 && c <= 13);
}

void AnsiTab() {
    int stop = NextTabStop(TermGetCol());
    if (stop != 0) TermGotoXY(stop, TermGetRow());
    LineSetColumn(TermGetCol() - 1);
}

// The index is read once and checked: the state is shared with local echo on another thread,
// and no interleaving may take a store past the buffer. A sequence too long for the buffer is
// swallowed up to its end and dropped.
void Collect(AnsiState &st, const AnsiColourRules &rules, int raw) {
    bool ends = EndsSequence(raw);
    int at = st.index;
    if (st.overlong || at < 0 || at >= ANSI_SEQUENCE_BYTES - 1) {
        st.overlong = !ends;
        if (ends) st.inSequence = 0;
        return;
    }
    st.sequence[at] = char(raw);
    st.sequence[at + 1] = 0;
    if (ends) {
        st.inSequence = 0;
        if (at >= 2 && st.sequence[1] == '[') Dispatch(st, rules, at);
    }
    st.index = at + 1;
}

}  // namespace

void RecordedBackspace() {
    TtyBackspace();
    LineStepBack(1);
    LineRecordChar(' ');
    LineStepBack(1);
}

int AnsiEngineReceive(AnsiState &st, const AnsiColourRules &rules, int raw, int t) {
    raw &= 0xFF;
    if (st.inSequence) {
        Collect(st, rules, raw);
        return 1;
    }
    st.index = 0;
    if (raw == 27) {
        st.inSequence = 1;
        st.overlong = 0;
        Collect(st, rules, raw);
        return 1;
    }
    t &= 0xFF;
    switch (t) {
    case 0:
        break;
    case 7:
        EmulationBell();
        break;
    case 8:
        RecordedBackspace();
        break;
    case 9:
        AnsiTab();
        break;
    case 10:
        TermWriteChar(10);
        LineEnd();
        LineSetColumn(TermGetCol() - 1);
        break;
    case 12:
        LineEnd();
        TermClear();
        break;
    case 13:
        TermWriteChar(13);
        LineCarriageReturn();
        break;
    default:
        TermWriteChar(uint8_t(t));
        LineRecordChar(t);
    }
    return 1;
}

int AnsiStartState(AnsiState &state) {
    state.wrap = 1;
    return EmulationAutoWrapOn();
}

int AnsiReceiveChar(int raw, int translated) {
    return AnsiEngineReceive(AnsiEmu, AnsiColours, raw, translated);
}

int AnsiStart() { return AnsiStartState(AnsiEmu); }
