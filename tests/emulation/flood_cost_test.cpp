// What a flood from the remote side may cost: beeps and replies wait until the writer lock is
// let go, and a budget keeps a flood of them to a share of the time.
#include <gtest/gtest.h>

#include "config/config_record.h"
#include "emu_harness.h"

using namespace emu_test;

TEST(FloodCost, BeepsAndRepliesWaitUntilTheWriterLockIsLetGo) {
    Fresh(EMULATION_VT100);
    Config.Pacing = 0;
    Vt100Settings.Answerback = 1;
    {
        TermWriterHold hold;
        Feed("\a\x05\a\x1b[6nx\a");
        EXPECT_EQ(Out().beeps, 0) << "no beep while the lock is held";
        EXPECT_EQ(Out().sent, "") << "no reply while the lock is held";
        EXPECT_EQ(RowTrimmed(1), "x");
    }
    EXPECT_EQ(Out().beeps, 1) << "the BELs of one slice ring once";
    EXPECT_EQ(Out().sent, "Vantorel 2.1\x1b[1;1R") << "the replies in the order asked";

    // Outside any hold (a message, a test feeding bytes), both happen at once.
    Feed("\a");
    EXPECT_EQ(Out().beeps, 2);
}

TEST(FloodCost, PacedRepliesOfOneSliceAreBounded) {
    Fresh(EMULATION_VT100);
    Config.Pacing = 5;
    Vt100Settings.Answerback = 1;
    {
        TermWriterHold hold;
        Feed(std::string(25, '\x05'));
    }
    // 12 characters at 5 ms each: a second answerback would pass the slice's 150 ms.
    EXPECT_EQ(Out().sent, "Vantorel 2.1Vantorel 2.1");
}

TEST(FloodCost, BudgetTable) {
    struct Step { double cost; int64_t at; bool taken; const char *what; };
    // Bells: one each 250 ms at most.
    FloodBudget bells{250, 1000};
    const Step bellSteps[] = {
        {250, 1000, true, "the first BEL rings"},
        {250, 1001, false, "one right behind it does not"},
        {250, 1200, false, "nor one 200 ms later"},
        {250, 1251, true, "250 ms after the last ring it rings"},
        {250, 9000, true, "BELs far apart each ring"},
        {250, 9250, true, "exactly the gap rings"},
    };
    for (const Step &s : bellSteps) EXPECT_EQ(bells.Take(s.cost, s.at), s.taken) << s.what;

    // Paced replies: a second's worth at once, then a quarter of the time.
    FloodBudget replies{1000, 250};
    const Step replySteps[] = {
        {600, 0, true, "a long reply from a full budget"},
        {600, 10, false, "a second one does not fit"},
        {0, 20, true, "a reply that costs no time always goes"},
        {400, 20, true, "what is left"},
        {100, 100, false, "80 ms earned 20 ms"},
        {100, 420, true, "400 ms earned 100 ms"},
        {1000, 100000, true, "earned back, never above the capacity"},
        {1, 100000, false, "capacity spent"},
    };
    for (const Step &s : replySteps) EXPECT_EQ(replies.Take(s.cost, s.at), s.taken) << s.what;
}
