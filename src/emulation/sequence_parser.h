// The escape- and control-sequence collector every emulation shares. Fed the bytes that follow
// an ESC, it yields the sequence in parts (leader, parameters, intermediate, final) and keeps its
// raw text, so an emulation can show a sequence it does not know. What each byte means (what
// ends a sequence, which control characters act in the middle of one) is the emulation's
// grammar, a table per byte. Emulations dispatch through tables of rows sorted on
// (leader, intermediate, final); a row's name is also what the trace shows.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int {
    SEQUENCE_TEXT_BYTES = 30,     // 29 characters from the ESC and the terminating zero
    SEQUENCE_PARAMETERS = 32,     // more are dropped; the text limit keeps ANSI below this
    SEQUENCE_MAX_PARAMETER = 9999 // larger numbers saturate
};

// An intermediate that stands for "more than one" or a marker out of place: matches no row.
constexpr char SEQUENCE_MALFORMED = '\x7f';

// What a byte is to the collector.
enum SequenceByte : uint8_t {
    SB_OTHER,         // stored; spoils the parameter it stands in
    SB_DIGIT,
    SB_SEPARATOR,     // ";"
    SB_LEADER,        // "<", "=", ">", "?" right behind ESC [
    SB_INTERMEDIATE,  // stored as the intermediate
    SB_FINAL,         // ends the sequence
    SB_CONTROL,       // acted on by the emulation at once; the sequence goes on
    SB_CANCEL,        // ends the sequence without effect
    SB_ESCAPE,        // starts the sequence afresh
    SB_IGNORE,        // neither stored nor acted on
};

struct SequenceGrammar {
    SequenceByte afterEscape[256];  // behind ESC, and behind an ESC's intermediates
    SequenceByte inControl[256];    // behind ESC [
};

enum SequenceState : int { SEQUENCE_GROUND = 0, SEQUENCE_ESCAPE = 1, SEQUENCE_CONTROL = 2 };

struct SequenceCollector {
    int inSequence = 0;   // a SequenceState
    int index = 0;        // where the next character of the text goes
    char sequence[SEQUENCE_TEXT_BYTES] = {};  // the raw text from the ESC, zero-terminated
    int overlong = 0;     // ran out of room: swallowed up to its final, then dropped
    char leader = 0, intermediate = 0, final = 0;
    int spoiled = 0;      // the parameter being read met a non-digit; its later digits don't count
    int value = 0;        // the parameter being read, stored in params at its end
    int count = 0;        // parameters so far; 1 as soon as ESC [ is seen
    int params[SEQUENCE_PARAMETERS] = {};
};

enum SequenceEvent {
    SEQUENCE_PENDING,   // taken; the sequence goes on
    SEQUENCE_ACT_NOW,   // a control character for the emulation, inside the sequence
    SEQUENCE_ESC_DONE,  // ESC [intermediate] final
    SEQUENCE_CSI_DONE,  // ESC [ [leader] parameters [intermediate] final
    SEQUENCE_DROPPED,   // cancelled, or too long for the text
};

// On ESC outside a sequence (the ESC is the first character of the text).
inline void SequenceStart(SequenceCollector &c)
{
    c.sequence[0] = 27;
    c.sequence[1] = 0;
    c.index = 1;
    c.overlong = 0;
    c.leader = c.intermediate = c.final = 0;
    c.count = 0;
    c.spoiled = 0;
    c.inSequence = SEQUENCE_ESCAPE;
}

// One byte of a sequence being collected (c.inSequence is not 0). Inline: it runs for every
// byte of every sequence.
inline SequenceEvent SequenceFeed(SequenceCollector &c, const SequenceGrammar &grammar,
                                  int byte);

// Parameter i (0-based); 0 when absent or empty.
inline int SequenceParam(const SequenceCollector &c, int i)
{
    int n = c.count;
    if (i < 0 || i >= n || i >= SEQUENCE_PARAMETERS) return 0;
    return c.params[i];
}

// How many parameters there are (at least 1 in a control sequence), within the array.
inline int SequenceParamCount(const SequenceCollector &c)
{
    int n = c.count;
    return n < 1 ? 1 : n > SEQUENCE_PARAMETERS ? int(SEQUENCE_PARAMETERS) : n;
}

// The last parameter, the one behind the last ";".
inline int SequenceLastParam(const SequenceCollector &c)
{
    return SequenceParam(c, SequenceParamCount(c) - 1);
}

// A count of 0 (or an absent parameter) counts as 1.
inline int SequenceCountOf(int n) { return n == 0 ? 1 : n; }

// Grammar of ECMA-48: after ESC, 0x20-0x2F are intermediates and 0x30-0x7E finals; after
// ESC [, parameters 0x30-0x3F, intermediates 0x20-0x2F and finals 0x40-0x7E; CAN and SUB
// cancel, ESC starts over; other control characters, DEL and bytes above 127 are ignored.
constexpr SequenceGrammar EcmaGrammar()
{
    SequenceGrammar g{};
    for (int b = 0; b < 256; ++b) {
        SequenceByte common = b == 24 || b == 26 ? SB_CANCEL
                              : b == 27           ? SB_ESCAPE
                              : b < 32 || b >= 127 ? SB_IGNORE
                              : b < 48            ? SB_INTERMEDIATE
                                                  : SB_FINAL;
        g.afterEscape[b] = common;
        g.inControl[b] = common;
        if (b >= '0' && b <= '9') g.inControl[b] = SB_DIGIT;
        else if (b == ';') g.inControl[b] = SB_SEPARATOR;
        else if (b >= '<' && b <= '?') g.inControl[b] = SB_LEADER;
        else if (b == ':') g.inControl[b] = SB_OTHER;
    }
    return g;
}

// Dispatch tables. Run is the handler type of the emulation.
template <class Run>
struct SequenceRow {
    char leader, intermediate, final;
    const char *name;
    Run run;
};

// The three parts as one number, leader first, so rows order and compare in one step.
constexpr uint32_t SequenceKey(char leader, char intermediate, char final)
{
    return uint32_t(uint8_t(leader)) << 16 | uint32_t(uint8_t(intermediate)) << 8 |
           uint8_t(final);
}

template <class Row>
constexpr uint32_t SequenceKeyOf(const Row &row)
{
    return SequenceKey(row.leader, row.intermediate, row.final);
}

template <class Row, size_t N>
constexpr bool SequenceTableSorted(const Row (&rows)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (SequenceKeyOf(rows[i - 1]) >= SequenceKeyOf(rows[i])) return false;
    return true;
}

template <class Row, size_t N>
const Row *FindSequence(const Row (&rows)[N], char leader, char intermediate, char final)
{
    uint32_t key = SequenceKey(leader, intermediate, final);
    size_t low = 0, high = N;
    while (low < high) {
        size_t mid = (low + high) / 2;
        uint32_t at = SequenceKeyOf(rows[mid]);
        if (at == key) return &rows[mid];
        if (at < key) low = mid + 1;
        else high = mid;
    }
    return nullptr;
}

// Trace of dispatched sequences: the row's name, or "unknown". Null: no trace.
extern void (*SequenceTrace)(const char *name);

// Every index is read once and checked before use: local echo may run the collector on the
// keyboard thread while the receive thread runs it, and no interleaving may take a store past
// an array.
namespace sequence_detail {

inline void AddIntermediate(SequenceCollector &c, int byte)
{
    c.intermediate = c.intermediate == 0 ? char(byte) : SEQUENCE_MALFORMED;
}

inline void EndParameter(SequenceCollector &c)
{
    int n = c.count;
    if (n >= 1 && n <= SEQUENCE_PARAMETERS) c.params[n - 1] = c.value;
}

inline void NextParameter(SequenceCollector &c)
{
    EndParameter(c);
    int n = c.count;
    if (n >= 0 && n < SEQUENCE_PARAMETERS) {
        c.value = 0;
        c.count = n + 1;
        c.spoiled = 0;
    } else {
        c.spoiled = 1;  // full: later parameters are dropped, not added to the last one
    }
}

}  // namespace sequence_detail

inline SequenceEvent SequenceFeed(SequenceCollector &c, const SequenceGrammar &grammar,
                                  int byte) {
    using namespace sequence_detail;
    byte &= 0xFF;
    int state = c.inSequence;
    SequenceByte kind = state == SEQUENCE_CONTROL ? grammar.inControl[byte]
                                                  : grammar.afterEscape[byte];
    switch (kind) {
    case SB_CONTROL: return SEQUENCE_ACT_NOW;
    case SB_IGNORE: return SEQUENCE_PENDING;
    case SB_CANCEL:
        c.inSequence = SEQUENCE_GROUND;
        return SEQUENCE_DROPPED;
    case SB_ESCAPE:
        SequenceStart(c);
        return SEQUENCE_PENDING;
    default: break;
    }
    bool ends = kind == SB_FINAL;
    int at = c.index;
    if (c.overlong || at < 0 || at >= SEQUENCE_TEXT_BYTES - 1) {
        c.overlong = !ends;
        if (!ends) return SEQUENCE_PENDING;
        c.inSequence = SEQUENCE_GROUND;
        return SEQUENCE_DROPPED;
    }
    c.sequence[at] = char(byte);
    c.sequence[at + 1] = 0;
    c.index = at + 1;

    if (kind == SB_DIGIT) {
        if (!c.spoiled) {
            int value = c.value * 10 + (byte - '0');
            c.value = value < SEQUENCE_MAX_PARAMETER ? value : int(SEQUENCE_MAX_PARAMETER);
        }
        return SEQUENCE_PENDING;
    }
    if (state != SEQUENCE_CONTROL) {
        if (at == 1 && byte == '[') {
            c.inSequence = SEQUENCE_CONTROL;
            c.count = 0;
            NextParameter(c);  // count 0: nothing to end
            return SEQUENCE_PENDING;
        }
        if (!ends) {
            AddIntermediate(c, byte);
            return SEQUENCE_PENDING;
        }
        c.final = char(byte);
        c.inSequence = SEQUENCE_GROUND;
        return SEQUENCE_ESC_DONE;
    }
    switch (kind) {
    case SB_SEPARATOR: NextParameter(c); break;
    case SB_LEADER:
        if (at == 2) {
            c.leader = char(byte);
        } else {
            c.intermediate = SEQUENCE_MALFORMED;
            c.spoiled = 1;
        }
        break;
    case SB_INTERMEDIATE:
        AddIntermediate(c, byte);
        c.spoiled = 1;
        break;
    case SB_FINAL:
        EndParameter(c);
        c.final = char(byte);
        c.inSequence = SEQUENCE_GROUND;
        return SEQUENCE_CSI_DONE;
    default: c.spoiled = 1;
    }
    return SEQUENCE_PENDING;
}
