/*
 * Tests the escape-sequence collector on its own: bytes after an ESC go through SequenceFeed with
 * a grammar until it reports a finished, dropped or act-now event. The collected leader,
 * intermediate, final and parameters are then checked. Further tests cover the parameter limits,
 * grammars that act on controls mid-sequence, the lookup of a sorted table on all three parts, and
 * the trace hook naming the row that handled each sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu_harness.h"
#include "emulation/sequence_parser.h"

namespace {

// Built at compile time; the test that changes a grammar works on its own copy.
constexpr SequenceGrammar Ecma = EcmaGrammar();

struct Parsed {
    SequenceEvent last = SEQUENCE_PENDING;
    std::string actNow;  // control characters handed back mid-sequence
};

// Feeds bytes after an ESC until the collector reports the end.
Parsed Collect(SequenceCollector &c, const std::string &afterEsc, const SequenceGrammar &g) {
    Parsed p;
    SequenceStart(c);
    for (unsigned char b : afterEsc) {
        // Stops at the first event that is neither pending nor act-now, so bytes after the end are
        // never fed; act-now bytes are kept in order.
        p.last = SequenceFeed(c, g, b);
        if (p.last == SEQUENCE_ACT_NOW) p.actNow += char(b);
        else if (p.last != SEQUENCE_PENDING) break;
    }
    return p;
}

std::vector<int> Params(const SequenceCollector &c) {
    std::vector<int> v;
    for (int i = 0; i < SequenceParamCount(c); ++i) v.push_back(SequenceParam(c, i));
    return v;
}

// event is what the last byte fed returned; the parts are checked only for events other than
// SEQUENCE_DROPPED, and the parameters only for finished CSI sequences.
struct Case {
    const char *what;
    std::string in;  // behind the ESC
    SequenceEvent event;
    char leader, intermediate, final;
    std::vector<int> params;
};

TEST(SequenceParser, YieldsThePartsOfASequence) {
    // The value the collector stores in intermediate when the intermediate bytes match nothing it
    // accepts.
    constexpr char BAD = SEQUENCE_MALFORMED;
    const Case cases[] = {
        {"CUP", "[12;40H", SEQUENCE_CSI_DONE, 0, 0, 'H', {12, 40}},
        {"no parameters", "[m", SEQUENCE_CSI_DONE, 0, 0, 'm', {0}},
        {"empty parameters are 0", "[;;5r", SEQUENCE_CSI_DONE, 0, 0, 'r', {0, 0, 5}},
        {"private leader", "[?7h", SEQUENCE_CSI_DONE, '?', 0, 'h', {7}},
        {"several modes", "[?1;6l", SEQUENCE_CSI_DONE, '?', 0, 'l', {1, 6}},
        {"intermediate", "[1$p", SEQUENCE_CSI_DONE, 0, '$', 'p', {1}},
        {"two intermediates match nothing", "[1$$p", SEQUENCE_CSI_DONE, 0, BAD, 'p', {1}},
        {"marker out of place", "[1?h", SEQUENCE_CSI_DONE, 0, BAD, 'h', {1}},
        {"parameters saturate", "[123456789m", SEQUENCE_CSI_DONE, 0, 0, 'm', {9999}},
        {"ESC ( 0", "(0", SEQUENCE_ESC_DONE, 0, '(', '0', {0}},
        {"ESC # 8", "#8", SEQUENCE_ESC_DONE, 0, '#', '8', {0}},
        {"ESC 7", "7", SEQUENCE_ESC_DONE, 0, 0, '7', {0}},
        {"CAN cancels", "[12\x18", SEQUENCE_DROPPED, 0, 0, 0, {12}},
        {"SUB cancels", "(\x1a", SEQUENCE_DROPPED, 0, '(', 0, {0}},
        {"ESC starts over", "[31\x1b[2J", SEQUENCE_CSI_DONE, 0, 0, 'J', {2}},
        {"DEL and bytes above 127 are ignored", "[1\x7f\xb0" "2A", SEQUENCE_CSI_DONE, 0, 0, 'A',
         {12}},
        {"a colon spoils its parameter", "[3:4;5m", SEQUENCE_CSI_DONE, 0, 0, 'm', {3, 5}},
    };
    for (const Case &c : cases) {
        SequenceCollector col;
        Parsed p = Collect(col, c.in, Ecma);
        EXPECT_EQ(p.last, c.event) << c.what;
        // Every case, finished or dropped, must leave the collector back in ground state.
        EXPECT_EQ(col.inSequence, SEQUENCE_GROUND) << c.what;
        if (c.event == SEQUENCE_DROPPED) continue;
        EXPECT_EQ(col.leader, c.leader) << c.what;
        EXPECT_EQ(col.intermediate, c.intermediate) << c.what;
        EXPECT_EQ(col.final, c.final) << c.what;
        if (c.event == SEQUENCE_CSI_DONE) {
            EXPECT_EQ(Params(col), c.params) << c.what;
        }
    }
}

// Forty parameters make a text too long, so the sequence is dropped. 26 semicolons give 27 empty
// parameters, which still fit, and the stored text is ESC followed by the input.
TEST(SequenceParser, ParameterCountSaturates) {
    SequenceCollector col;
    std::string in = "[";
    for (int i = 1; i <= 40; ++i) in += std::to_string(i) + ";";
    in += "m";
    ASSERT_EQ(Collect(col, in, Ecma).last, SEQUENCE_DROPPED) << "longer than the text";
    in = "[";
    for (int i = 0; i < 26; ++i) in += ";";
    in += "m";
    ASSERT_EQ(Collect(col, in, Ecma).last, SEQUENCE_CSI_DONE);
    EXPECT_EQ(SequenceParamCount(col), 27) << "the most the text holds";
    EXPECT_EQ(std::string(col.sequence), "\x1b" + in);
}

TEST(SequenceParser, ControlsActedOnInTheMiddleWhereTheGrammarSaysSo) {
    SequenceGrammar g = EcmaGrammar();
    // BEL and CR become controls inside a sequence, and BEL also right after the ESC.
    g.inControl[7] = g.inControl[13] = SB_CONTROL;
    g.afterEscape[7] = SB_CONTROL;
    SequenceCollector col;
    Parsed p = Collect(col, "[1\a2\r;4H", g);
    EXPECT_EQ(p.last, SEQUENCE_CSI_DONE);
    EXPECT_EQ(p.actNow, "\a\r");
    // The 1 and the 2, split by BEL and CR, still join into 12.
    EXPECT_EQ(Params(col), (std::vector<int>{12, 4}));
    EXPECT_EQ(std::string(col.sequence), "\x1b[12;4H") << "controls are not part of the text";
    // The same collector is reused; Collect calls SequenceStart before the first byte.
    p = Collect(col, "\a(B", g);
    EXPECT_EQ(p.actNow, "\a");
    EXPECT_EQ(col.intermediate, '(');
    EXPECT_EQ(col.final, 'B');
}

struct Row {
    char leader, intermediate, final;
    const char *name;
    int run;
};

// Rows are in order of leader, then intermediate, then final, and SequenceTableSorted checks this
// at compile time; Unsorted puts '?' before 0 and fails.
constexpr Row Rows[] = {
    {0, 0, 'A', "a", 1}, {0, 0, 'm', "m", 2}, {0, '$', 'p', "$p", 3}, {'?', 0, 'h', "?h", 4},
};
static_assert(SequenceTableSorted(Rows));
constexpr Row Unsorted[] = {{'?', 0, 'h', "?h", 4}, {0, 0, 'A', "a", 1}};
static_assert(!SequenceTableSorted(Unsorted));

// Each miss differs from a row in one part: no leader for h, no intermediate for p, an unknown
// leader for A.
TEST(SequenceParser, TableLookupOnAllThreeParts) {
    EXPECT_EQ(FindSequence(Rows, 0, 0, 'm')->run, 2);
    EXPECT_EQ(FindSequence(Rows, 0, '$', 'p')->run, 3);
    EXPECT_EQ(FindSequence(Rows, '?', 0, 'h')->run, 4);
    EXPECT_EQ(FindSequence(Rows, 0, 0, 'h'), nullptr);
    EXPECT_EQ(FindSequence(Rows, 0, 0, 'p'), nullptr);
    EXPECT_EQ(FindSequence(Rows, '>', 0, 'A'), nullptr);
}

// A function-local static, so the captureless lambda given to SequenceTrace can reach it.
std::vector<std::string> &Traced() {
    static std::vector<std::string> names;
    return names;
}

TEST(SequenceParser, TraceNamesTheRowThatRan) {
    emu_test::Fresh(EMULATION_ANSI);
    Traced().clear();
    SequenceTrace = [](const char *name) { Traced().push_back(name); };
    emu_test::Feed("\x1b[5;10H\x1b[7h\x1b[=7h\x1b[2y\x1b[2L\x1b[?7l");
    // Clears the hook so later feeds are not traced.
    SequenceTrace = nullptr;
    EXPECT_EQ(Traced(), (std::vector<std::string>{"CUP cursor position", "SM set mode (ignored)",
                                                  "private (ignored)", "unknown", "IL insert lines",
                                                  "DECRST private mode"}));
}

}  // namespace
