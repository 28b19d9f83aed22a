// vttest's VT102 screens (menu 8: insert/delete line and character, insert mode) through the
// real vr2os2 in VT-100 emulation, compared screen by screen with vttest run in tmux itself.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/vr_program.h"
#include "../support/vttest_line.h"
#include "../support/vttest_screens.h"

namespace {

class VttestVt102 : public VttestFixture {};

TEST_F(VttestVt102, InsertDeleteScreensMatchVttestInTmux)
{
    std::vector<VttestScreen> reference;
    {
        TmuxSession direct("vttest", dir_, "vt100", 80, 24);
        reference = VttestChoice(direct, "8");
    }
    ASSERT_GE(reference.size(), 8u) << "vttest in tmux showed too few screens";

    VttestLine line(dir_);
    std::unique_ptr<TmuxSession> program = ProgramOnVttest(line);
    TmuxSession &tmux = *program;
    tmux.Keys("Enter");  // the menu went out before the line was open: ask again
    std::vector<VttestScreen> ours = VttestChoice(tmux, "8");

    ASSERT_EQ(ours.size(), reference.size());
    // vttest runs the tests at 80 columns, then again at 132, which neither terminal area has:
    // the second pass is listed, not judged.
    bool wide = false;
    for (size_t i = 0; i < ours.size(); ++i) {
        bool same = ours[i] == reference[i];
        std::string title = reference[i][0].substr(0, 60);
        std::printf("menu 8 screen %2zu%s %s  %s\n", i + 1, wide ? " (132 columns)" : "",
                    same ? "pass" : "FAIL", title.c_str());
        for (int r = 0; r < 24 && !wide; ++r) {
            EXPECT_EQ(ours[i][size_t(r)], reference[i][size_t(r)])
                << "screen " << i + 1 << " line " << r + 1;
        }
        if (reference[i][0].find("'Insert Character'") != std::string::npos) wide = true;
    }
    EXPECT_TRUE(wide) << "the 80-column pass did not end where expected";
    tmux.Literal("0");
    tmux.Keys("Enter");
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

}  // namespace
