/*
 * Drives the line recorder directly with LineRecordChar and its edit calls, then checks the
 * current line and what LineEnd handed to the scroll-back and capture outputs. SetUp starts every
 * test from TTY with an empty recorder and wrap on, so a line longer than 80 columns splits.
 */
#include <gtest/gtest.h>

#include "emu_harness.h"

using namespace emu_test;

namespace {

void Record(const std::string &s) {
    for (unsigned char c : s) LineRecordChar(c);
}

class LineRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fresh(EMULATION_TTY);
        LineRecorderReset();
        LineSetWrap(1);
    }
};

// Four LineEnd calls after a still give a single empty line between a and b in both outputs.
TEST_F(LineRecorderTest, RunOfEmptyLinesGivesOne) {
    Record("a");
    LineEnd();
    LineEnd();
    LineEnd();
    LineEnd();
    Record("b");
    LineEnd();
    EXPECT_EQ(Out().scrollBack, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Out().capture, "a\n\nb\n");
}

// Scroll-back gets the 100 characters as a line of 80 and a line of 20, while capture joins them
// into one line.
TEST_F(LineRecorderTest, WrappedLineIsTwoInScrollBackOneInCapture) {
    Record(std::string(80, 'x') + std::string(20, 'y'));
    LineEnd();
    EXPECT_EQ(Out().scrollBack,
              (std::vector<std::string>{std::string(80, 'x'), std::string(20, 'y')}));
    EXPECT_EQ(Out().capture, std::string(80, 'x') + std::string(20, 'y') + "\n");
}

TEST_F(LineRecorderTest, WrapOffKeepsTheEightiethByTurns) {
    LineSetWrap(0);
    Record(std::string(79, 'a') + "bcdef");
    // b is the 80th; c (81st) is dropped, d replaces the 80th, e is dropped, f replaces it.
    EXPECT_EQ(Recording(), std::string(79, 'a') + "f");
    LineEnd();
    EXPECT_EQ(Out().scrollBack, std::vector<std::string>{std::string(79, 'a') + "f"});
}

// Moving to column 10 after two characters pads the scroll-back line to ten with blanks.
TEST_F(LineRecorderTest, CaptureGetsTrailingBlanksRemovedScrollBackDoesNot) {
    Record("ab");
    LineSetColumn(10);
    LineEnd();
    EXPECT_EQ(Out().scrollBack, std::vector<std::string>{"ab        "});
    EXPECT_EQ(Out().capture, "ab\n");
}

// After LineDiscard the line is empty, so a later move to column 8 pads with blanks and not with
// the discarded text.
TEST_F(LineRecorderTest, DiscardedTextDoesNotComeBackBehindATab) {
    Record("secret");
    LineDiscard();
    LineEnd();          // empty line, handed on
    Record("x");
    LineDiscard();
    LineEnd();          // second empty line in a row: dropped
    LineSetColumn(8);
    Record("y");
    LineEnd();
    EXPECT_EQ(Out().scrollBack, (std::vector<std::string>{"", "        y"}));
}

// Negative moves clamp to 0 and large ones to 81, one past the last of the 80 columns.
TEST_F(LineRecorderTest, StepBackAndColumnStayInsideTheLine) {
    LineStepBack(5);
    EXPECT_EQ(Recorder.column, 0);
    LineSetColumn(-3);
    EXPECT_EQ(Recorder.column, 0);
    LineSetColumn(5000);
    EXPECT_EQ(Recorder.column, 81);
    Record("z");   // past the end with wrap on: the line so far goes, z starts the next
    EXPECT_EQ(Recording(), "z");
    ASSERT_EQ(Out().scrollBack.size(), 1u);
    EXPECT_EQ(Out().scrollBack[0], std::string(80, ' ')) << "a line is never wider than 80";
    LineSetWrap(0);
    LineSetColumn(81);
    Record("w");
    // With wrap off, a character written at 81 leaves the column at 79.
    EXPECT_EQ(Recorder.column, 79);
    EXPECT_LE(Recorder.length, 81);
    LineStepBack(-500);
    EXPECT_LE(Recorder.column, 81);
}

TEST_F(LineRecorderTest, NulIsNotRecorded) {
    Record(std::string("a\0b", 3));
    EXPECT_EQ(Recording(), "ab");
}

TEST_F(LineRecorderTest, CarriageReturnRestartsTheColumnNotTheLength) {
    Record("hello");
    LineCarriageReturn();
    Record("J");
    EXPECT_EQ(Recording(), "Jello");
}

// With every output left empty, recording 200 characters and ending the line still leaves an empty
// current line.
TEST_F(LineRecorderTest, NoOutputsConnectedIsFine) {
    LineRecorderOut = LineRecorderOutputs{};
    Record(std::string(200, 'q'));
    LineEnd();
    EXPECT_EQ(Recording(), "");
}

}  // namespace
