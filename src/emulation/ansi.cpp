#include "emulation/ansi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "platform/term/console_backend.h"
#include "emulation/tty.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

AnsiState AnsiEmu;
const AnsiColourRules AnsiColours = {1, 7, 0, 10, 1};
int AnsiMusicSetting = 1;
int AnsiIceColoursSetting = 0;

const EmulationOperations AnsiEmulation = {
    AnsiStart,       EmulationNothing, AnsiReceiveChar,   EmulationNoSetup,
    EmulationKeyUnchanged, EmulationBell, RecordedBackspace, EmulationRefresh, AnsiReceiveText};

namespace {

struct Sequence {
    AnsiState &state;
    const AnsiColourRules &rules;
};

int CountOf(int n) { return SequenceCountOf(n); }

int FirstParameter(const Sequence &s) { return SequenceParam(s.state, 0); }

// Mode of J and K: the last parameter, the one just before the final.
int EraseMode(const Sequence &s)
{
    int p = SequenceLastParam(s.state);
    return p == 1 || p == 2 ? p : 0;
}

void Spaces(int n)
{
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

void CursorUp(Sequence &s)
{
    int n = CountOf(FirstParameter(s));
    LineDiscard();
    TermGotoXY(TermGetCol(), TermGetRow() - n);
}

void CursorDown(Sequence &s)
{
    int n = CountOf(FirstParameter(s));
    LineDiscard();
    TermGotoXY(TermGetCol(), TermGetRow() + n);
}

void CursorRight(Sequence &s)
{
    int n = CountOf(FirstParameter(s));
    TermGotoXY(TermGetCol() + n, TermGetRow());
    StepBackToCursor();
}

void CursorLeft(Sequence &s)
{
    int n = CountOf(FirstParameter(s));
    TermGotoXY(TermGetCol() - n, TermGetRow());
    StepBackToCursor();
}

void CursorPosition(Sequence &s)
{
    int line = CountOf(FirstParameter(s));
    int column = SequenceParamCount(s.state) > 1 ? CountOf(SequenceLastParam(s.state)) : 1;
    LineEnd();
    TermGotoXY(column, line);
    StepBackToCursor();
}

}  // namespace

void AnsiEraseInDisplay(int mode)
{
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

void AnsiEraseInLine(int mode)
{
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

namespace {

void EraseDisplay(Sequence &s)
{
    int mode = EraseMode(s);
    TermPaint();
    AnsiEraseInDisplay(mode);
}

void EraseLine(Sequence &s)
{
    int mode = EraseMode(s);
    TermPaint();
    AnsiEraseInLine(mode);
}

// Colour codes 30-37 / 40-47 in PC colour numbering.
constexpr int PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void ApplyColour(AnsiState &st, const AnsiColourRules &rules, int p)
{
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

void GraphicRendition(Sequence &s)
{
    int count = SequenceParamCount(s.state);
    for (int i = 0; i < count; ++i) ApplyColour(s.state, s.rules, SequenceParam(s.state, i));
}

void StatusReport(Sequence &s)
{
    if (SequenceLastParam(s.state) != 6) return;
    // A pending wrap leaves the cursor past the last column; the host is told the last column.
    char reply[32];
    std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", TermGetRow(),
                  std::min(TermGetCol(), int(TERM_COLS)));
    EmulationReply(reply);
}

void SaveCursor(Sequence &s)
{
    s.state.savedCol = TermGetCol();
    s.state.savedLine = TermGetRow();
}

void RestoreCursor(Sequence &s)
{
    LineEnd();
    TermGotoXY(s.state.savedCol, s.state.savedLine);
    StepBackToCursor();
}

// Only "?7" (automatic wrap) is honoured; every other mode is ignored.
void SetWrapMode(Sequence &s, int on)
{
    int count = SequenceParamCount(s.state);
    for (int i = 0; i < count; ++i) {
        if (SequenceParam(s.state, i) != 7) continue;
        s.state.wrap = on;
        TermSetWrap(on);
        LineSetWrap(on);
    }
}

void IgnoreMode(Sequence &) {}
void SetPrivateMode(Sequence &s) { SetWrapMode(s, 1); }
void ResetPrivateMode(Sequence &s) { SetWrapMode(s, 0); }

// ---- ANSI-BBS: editing, scrolling and the private sequences of today's BBS terminals

int Count(const Sequence &s) { return CountOf(FirstParameter(s)); }

void InsertLines(Sequence &s)
{
    int column = TermGetCol();
    LineDiscard();
    TermInsertLines(Count(s));
    TermGotoXY(column, TermGetRow());
}

void DeleteLines(Sequence &s)
{
    int column = TermGetCol();
    LineDiscard();
    TermDeleteLines(Count(s));
    TermGotoXY(column, TermGetRow());
}

// ESC [ M with no parameter is music when music text follows, else delete line.
void MusicOrDeleteLines(Sequence &s)
{
    if (s.state.count == 1 && s.state.index == 3) {
        s.state.pending = ANSI_MUSIC_OR_DELETE;
        return;
    }
    DeleteLines(s);
}

void Music(Sequence &s)
{
    s.state.pending = ANSI_MUSIC;
    s.state.pendingCount = 0;
    s.state.musicNotes = 0;
    s.state.pendingText[0] = 0;
}

void InsertChars(Sequence &s) { TermInsertChars(Count(s)); }
void DeleteChars(Sequence &s) { TermDeleteChars(Count(s)); }
void EraseChars(Sequence &s) { TermEraseChars(Count(s)); }

// REP: the character drawn last, n times more (terminfo's "rep", which hosts use for runs of
// blanks and rules). More than a screenful is a screenful.
void RepeatChar(Sequence &s)
{
    if (s.state.lastChar < 0) return;
    int n = std::min(Count(s), int(TERM_COLS) * TermScreen.rows);
    for (int i = 0; i < n; ++i) {
        TermWriteChar(uint8_t(s.state.lastChar));
        LineRecordChar(s.state.lastChar);
    }
}

void ScrollUp(Sequence &s)
{
    LineDiscard();
    TermScrollUp(1, TermScreen.rows, Count(s));
}

void ScrollDown(Sequence &s)
{
    LineDiscard();
    TermScrollDown(1, TermScreen.rows, Count(s));
}

void ApplyIce(AnsiState &st)
{
    ConsoleIceColours.store(st.iceColours || AnsiIceColoursSetting, std::memory_order_relaxed);
    TermPaint();
}

// ?7 wraps, ?33 turns iCE colours on and off; other private modes are taken silently.
void BbsPrivateMode(Sequence &s, int on)
{
    SetWrapMode(s, on);
    int count = SequenceParamCount(s.state);
    for (int i = 0; i < count; ++i) {
        if (SequenceParam(s.state, i) != 33) continue;
        s.state.iceColours = on;
        ApplyIce(s.state);
    }
}

void Silently(Sequence &) {}

using AnsiRow = SequenceRow<void (*)(Sequence &)>;

// Looked up before the common rows when the emulation has the extensions.
constexpr AnsiRow BbsControls[] = {
    {0, 0, '@', "ICH insert characters", InsertChars},
    {0, 0, 'L', "IL insert lines", InsertLines},
    {0, 0, 'M', "DL delete lines, or ANSI music", MusicOrDeleteLines},
    {0, 0, 'N', "ANSI music", Music},
    {0, 0, 'P', "DCH delete characters", DeleteChars},
    {0, 0, 'S', "SU scroll up", ScrollUp},
    {0, 0, 'T', "SD scroll down", ScrollDown},
    {0, 0, 'X', "ECH erase characters", EraseChars},
    {0, 0, 'b', "REP repeat the last character", RepeatChar},
    {0, ' ', 'D', "font selection (ignored)", Silently},
    {'?', 0, 'h', "DECSET private mode", [](Sequence &s) { BbsPrivateMode(s, 1); }},
    {'?', 0, 'l', "DECRST private mode", [](Sequence &s) { BbsPrivateMode(s, 0); }},
};
static_assert(SequenceTableSorted(BbsControls), "BbsControls must be sorted for the lookup");

constexpr AnsiRow Controls[] = {
    {0, 0, 'A', "CUU cursor up", CursorUp},
    {0, 0, 'B', "CUD cursor down", CursorDown},
    {0, 0, 'C', "CUF cursor right", CursorRight},
    {0, 0, 'D', "CUB cursor left", CursorLeft},
    {0, 0, 'H', "CUP cursor position", CursorPosition},
    {0, 0, 'J', "ED erase in display", EraseDisplay},
    {0, 0, 'K', "EL erase in line", EraseLine},
    {0, 0, 'f', "HVP cursor position", CursorPosition},
    {0, 0, 'h', "SM set mode (ignored)", IgnoreMode},
    {0, 0, 'l', "RM reset mode (ignored)", IgnoreMode},
    {0, 0, 'm', "SGR graphic rendition", GraphicRendition},
    {0, 0, 'n', "DSR status report", StatusReport},
    {0, 0, 's', "SCP save cursor", SaveCursor},
    {0, 0, 'u', "RCP restore cursor", RestoreCursor},
    {'?', 0, 'h', "DECSET private mode", SetPrivateMode},
    {'?', 0, 'l', "DECRST private mode", ResetPrivateMode},
};
static_assert(SequenceTableSorted(Controls), "Controls must be sorted for the lookup");

void Dispatch(AnsiState &st, const AnsiColourRules &rules)
{
    Sequence s{st, rules};
    const AnsiRow *row = nullptr;
    if (rules.bbsExtensions) {
        row = FindSequence(BbsControls, st.leader, st.intermediate, st.final);
        // Probes and private settings (ESC [ = ..., ESC [ ? ..., ESC [ ... SP final) that
        // we do not know are taken without a trace on the screen.
        if (!row && (st.leader != 0 || st.intermediate == ' ')) {
            if (SequenceTrace) SequenceTrace("private (ignored)");
            return;
        }
    }
    if (!row) row = FindSequence(Controls, st.leader, st.intermediate, st.final);
    // Markers and intermediates this emulation does not know leave the final to decide, as
    // bulletin-board hosts expect (ESC [ = 7 h is a set mode like any other).
    if (!row) row = FindSequence(Controls, 0, 0, st.final);
    if (SequenceTrace) SequenceTrace(row ? row->name : "unknown");
    if (row) {
        row->run(s);
        return;
    }
    // Unknown finals are shown, ESC and all, so the user sees what the host sent.
    TermWrite(st.sequence);
}

// A letter or white space ends every sequence; only ESC [ sequences have an effect.
constexpr SequenceGrammar MakeAnsiGrammar()
{
    SequenceGrammar g{};
    for (int b = 0; b < 256; ++b) {
        bool ends = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == ' ' ||
                    (b >= 9 && b <= 13);
        g.afterEscape[b] = ends ? SB_FINAL : SB_INTERMEDIATE;
        g.inControl[b] = ends                       ? SB_FINAL
                         : b >= '0' && b <= '9'     ? SB_DIGIT
                         : b == ';'                 ? SB_SEPARATOR
                         : b >= '<' && b <= '?'     ? SB_LEADER
                         : b >= '!' && b <= '/'     ? SB_INTERMEDIATE
                                                    : SB_OTHER;
    }
    return g;
}

constexpr SequenceGrammar AnsiGrammar = MakeAnsiGrammar();

// Today's BBS terminals take a space inside ESC [ as an intermediate (ESC [ 0 ; 1 SP D).
constexpr SequenceGrammar MakeBbsGrammar()
{
    SequenceGrammar g = MakeAnsiGrammar();
    g.inControl[' '] = SB_INTERMEDIATE;
    g.inControl['@'] = SB_FINAL;
    return g;
}

constexpr SequenceGrammar BbsGrammar = MakeBbsGrammar();

bool MusicStart(int c)
{
    c = c >= 'a' && c <= 'z' ? c - 32 : c;
    return (c >= 'A' && c <= 'G') || c == 'L' || c == 'M' || c == 'N' || c == 'O' ||
           c == 'P' || c == 'S' || c == 'T' || c == '<' || c == '>';
}

// Notes are letters A-G and N with a number; M and a letter is a mode; O, T, L, P take numbers.
void CountNote(AnsiState &st, int c)
{
    c = c >= 'a' && c <= 'z' ? c - 32 : c;
    bool note = (c >= 'A' && c <= 'G') || c == 'N';
    if (note && st.pendingText[0] != 'M') ++st.musicNotes;
    st.pendingText[0] = char(c);
}

void PlayMusic(AnsiState &st)
{
    enum { MOST_BEEPS = 32 };
    if (AnsiMusicSetting)
        for (int i = 0; i < std::min(st.musicNotes, int(MOST_BEEPS)); ++i) EmulationBell();
    st.musicNotes = 0;
}

// The record behind a file's end mark: "SAUCE00" and 121 bytes, possibly after comment lines
// ("COMNT" and 64 bytes each).
constexpr char SauceId[] = "SAUCE00";
constexpr char CommentId[] = "COMNT";
enum : int { SAUCE_RECORD = 128, SAUCE_MOST = 5 + 64 * 255 + SAUCE_RECORD };

// A byte while something of the extensions is pending; false: handle it as usual.
bool TakePending(AnsiState &st, const AnsiColourRules &rules, int raw)
{
    switch (st.pending) {
    case ANSI_MUSIC_OR_DELETE:
        st.pending = ANSI_NOTHING;
        if (raw == 14 || !MusicStart(raw)) {
            Sequence s{st, rules};
            DeleteLines(s);
            return raw == 14;
        }
        st.pending = ANSI_MUSIC;
        st.pendingCount = 0;
        st.musicNotes = 0;
        st.pendingText[0] = 'M';  // the M of ESC [ M starts the music's first mode (MF, MB)
        CountNote(st, raw);
        return true;
    case ANSI_MUSIC:
        if (raw == 14 || raw == 27 || ++st.pendingCount > 1024) {
            st.pending = ANSI_NOTHING;
            PlayMusic(st);
            return raw != 27;
        }
        CountNote(st, raw);
        return true;
    case ANSI_AFTER_EOF: {
        int at = st.pendingCount;
        bool sauce = at < 7 && raw == SauceId[at] && (at == 0 || st.pendingText[0] == 'S');
        bool comment = at < 5 && raw == CommentId[at] && (at == 0 || st.pendingText[0] == 'C');
        if (sauce || comment) {
            st.pendingText[at] = char(raw);
            st.pendingCount = at + 1;
            if ((sauce && at == 6) || (comment && at == 4)) {
                st.pending = ANSI_IN_SAUCE;
                st.pendingText[1] = 0;
            }
            return true;
        }
        // Not a record after all: the end mark and what was held are shown.
        st.pending = ANSI_NOTHING;
        TermWriteChar(26);
        LineRecordChar(26);
        std::string held(st.pendingText, size_t(at));
        for (char c : held) AnsiEngineReceive(st, rules, uint8_t(c), uint8_t(c));
        return false;
    }
    case ANSI_IN_SAUCE: {
        // Comment lines come first, then the record, found by its id.
        if (st.pendingText[0] == 'C') {
            int match = st.pendingText[1];
            match = raw == SauceId[match] ? match + 1 : raw == 'S' ? 1 : 0;
            st.pendingText[1] = char(match);
            if (match == 7) {
                st.pendingText[0] = 'S';
                st.pendingCount = 7;
                return true;
            }
        }
        if (++st.pendingCount >= (st.pendingText[0] == 'S' ? int(SAUCE_RECORD) : int(SAUCE_MOST)))
            st.pending = ANSI_NOTHING;
        return true;
    }
    default: return false;
    }
}

void AnsiTab()
{
    int stop = NextTabStop(TermGetCol());
    if (stop != 0) TermGotoXY(stop, TermGetRow());
    LineSetColumn(TermGetCol() - 1);
}

}  // namespace

void AnsiApplyColour(AnsiState &st, const AnsiColourRules &rules, int p)
{
    ApplyColour(st, rules, p);
}

void RecordedBackspace()
{
    TtyBackspace();
    LineStepBack(1);
    LineRecordChar(' ');
    LineStepBack(1);
}

int AnsiEngineReceive(AnsiState &st, const AnsiColourRules &rules, int raw, int t)
{
    raw &= 0xFF;
    if (st.pending && TakePending(st, rules, raw)) return 1;
    if (st.inSequence) {
        // Everything inside a sequence is collected; a sequence that is not ESC [ is dropped.
        const SequenceGrammar &grammar = rules.bbsExtensions ? BbsGrammar : AnsiGrammar;
        if (SequenceFeed(st, grammar, raw) == SEQUENCE_CSI_DONE) Dispatch(st, rules);
        return 1;
    }
    if (raw == 26 && rules.bbsExtensions) {
        st.pending = ANSI_AFTER_EOF;
        st.pendingCount = 0;
        return 1;
    }
    st.index = 0;
    if (raw == 27) {
        SequenceStart(st);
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
        st.lastChar = t;
    }
    return 1;
}

size_t AnsiEngineReceiveText(AnsiState &st, const AnsiColourRules &rules, const uint8_t *raw, const uint8_t *t,
                             size_t n)
{
    if (st.pending || st.inSequence)
        return 0;
    size_t k = 0;
    while (k < n) {
        const uint8_t r = raw[k], c = t[k];
        if (r == 27 || (r == 26 && rules.bbsExtensions) || c == 0 || c == 7 || c == 8 || c == 9 || c == 10 ||
            c == 12 || c == 13)
            break;
        ++k;
    }
    if (k == 0)
        return 0;
    // The default branch of AnsiEngineReceive, for the whole run.
    st.index = 0;
    TermWriteBytes(t, k);
    for (size_t i = 0; i < k; ++i)
        LineRecordChar(t[i]);
    st.lastChar = t[k - 1];
    return k;
}

int AnsiStartState(AnsiState &state)
{
    state.wrap = 1;
    ConsoleIceColours.store(state.iceColours || AnsiIceColoursSetting, std::memory_order_relaxed);
    return EmulationAutoWrapOn();
}

int AnsiReceiveChar(int raw, int translated)
{
    return AnsiEngineReceive(AnsiEmu, AnsiColours, raw, translated);
}

size_t AnsiReceiveText(const uint8_t *raw, const uint8_t *translated, size_t n)
{
    return AnsiEngineReceiveText(AnsiEmu, AnsiColours, raw, translated, n);
}

// The settings come from the environment: VR_ANSI_MUSIC=off keeps music silent,
// VR_ICE_COLOURS=on shows iCE colours from the start.
void AnsiReadSettings()
{
    if (const char *music = std::getenv("VR_ANSI_MUSIC")) AnsiMusicSetting = std::strcmp(music, "off") != 0;
    if (const char *ice = std::getenv("VR_ICE_COLOURS")) AnsiIceColoursSetting = std::strcmp(ice, "on") == 0;
}

int AnsiStart()
{
    AnsiReadSettings();
    return AnsiStartState(AnsiEmu);
}
