// vttest's menus 1, 2, 3 and 5 through the real vr2os2 in VT-100 emulation, compared screen
// by screen with vttest run in tmux itself; menus 6 and 7 (reports, VT52 mode), which tmux does
// not answer or have, judged by vttest's own verdicts. The list of screens with pass or fail is
// printed; the screens known to differ are listed with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/vr_program.h"
#include "../support/vttest_line.h"
#include "../support/vttest_screens.h"

namespace {

// One walk through vttest: the menu choices typed in turn (a submenu's choices after its
// number), each going through its screens until a menu asks again. Keyboard tests get the
// keys they ask for and end on the key they name.
struct Choice {
    const char *path;     // as listed: "2" or "5.4"
    const char *number;   // what is typed at the menu
    const char *press = "";
    const char *advance = "Enter";
};

const Choice Walk[] = {
    {"1", "1"},
    {"2", "2"},
    {"3", "3"},
    {"5", "5"},
    {"5.1", "1"},
    {"5.4", "4", "Up Down Right Left", "Tab"},
    {"5.5", "5", "", "Tab"},
    {"5.7", "7"},
    {"5.8", "8"},
    {"5.0", "0"},
};

// Screens that differ from tmux, and why.
struct Known {
    const char *path;
    int index;
    const char *reason;
    const char *oursOnly = nullptr;  // when set: our screen with this glyph blanked must match
};
const Known KnownDifferences[] = {
    {"1", 2, "132 columns (not judged)"},
    {"1", 3, "tmux breaks the autowrap pattern; ours shows I-Z and i-z at the margins as vttest asks"},
    {"1", 4, "132 columns (not judged)"},
    {"2", 11, "tmux puts the origin-mode line at the top; ours at the bottom as vttest asks"},
    {"3", 1, "DEL (127) is drawn as a house glyph, as the emulation defines it; British set not judged",
     "\u2302"},
    {"5.4", 3, "tmux has no VT52 mode; ours sends ESC A..D in it as a VT52 does"},
};

const Known *KnownDifference(const std::string &path, int index)
{
    for (const Known &k : KnownDifferences)
        if (path == k.path && index == k.index) return &k;
    return nullptr;
}

// The screen with each cell showing text blanked (trailing blanks gone again).
VttestScreen Without(VttestScreen screen, const std::string &text)
{
    for (std::string &line : screen) {
        for (size_t at; (at = line.find(text)) != std::string::npos;) line.replace(at, text.size(), " ");
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return screen;
}

bool Shows(const VttestScreen &screen, const std::string &text)
{
    for (const std::string &line : screen)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

struct Labelled {
    std::string path;
    int index;
    VttestScreen screen;
};

std::vector<Labelled> RunWalk(TmuxSession &tmux)
{
    std::vector<Labelled> all;
    for (const Choice &c : Walk) {
        std::vector<VttestScreen> screens = VttestChoice(tmux, c.number, c.press, c.advance);
        for (size_t i = 0; i < screens.size(); ++i)
            all.push_back({c.path, int(i + 1), screens[i]});
    }
    return all;
}

class VttestMenus : public VttestFixture {};

TEST_F(VttestMenus, ScreensMatchVttestInTmux)
{
    std::vector<Labelled> reference;
    {
        TmuxSession direct("vttest", dir_, "vt100", 80, 24);
        reference = RunWalk(direct);
    }
    ASSERT_GE(reference.size(), 20u) << "vttest in tmux showed too few screens";
    VttestLine line(dir_);
    std::unique_ptr<TmuxSession> program = ProgramOnVttest(line);
    TmuxSession &tmux = *program;
    tmux.Keys("Enter");  // the menu went out before the line was open: ask again
    std::vector<Labelled> ours = RunWalk(tmux);

    ASSERT_EQ(ours.size(), reference.size()) << "the walks went through different numbers of screens";
    for (size_t i = 0; i < ours.size(); ++i) {
        const Labelled &a = ours[i], &b = reference[i];
        ASSERT_EQ(a.path, b.path);
        bool same = a.screen == b.screen;
        const Known *k = KnownDifference(b.path, b.index);
        const char *known = k ? k->reason : nullptr;
        std::string title;
        for (const std::string &row : b.screen)
            if (title.empty() && !row.empty()) title = row.substr(0, 50);
        std::printf("menu %-4s screen %2d %s  %s%s%s\n", b.path.c_str(), b.index, same ? "pass" : "FAIL",
                    title.c_str(), known ? "  -- " : "", known ? known : "");
        if (k && k->oursOnly) {
            EXPECT_EQ(Without(a.screen, k->oursOnly), b.screen) << "menu " << b.path << " screen " << b.index;
            continue;
        }
        if (known) continue;
        for (int r = 0; r < 24; ++r)
            EXPECT_EQ(a.screen[size_t(r)], b.screen[size_t(r)]) << "menu " << b.path << " screen " << b.index
                                                                << " line " << r + 1;
    }

    // Reports: vttest says itself whether the answers are right.
    std::vector<VttestScreen> newline, dsr, da, reqtparm, vt52;
    EXPECT_TRUE(VttestChoice(tmux, "6").empty());
    newline = VttestChoice(tmux, "2");
    dsr = VttestChoice(tmux, "3");
    da = VttestChoice(tmux, "4");
    reqtparm = VttestChoice(tmux, "7");
    VttestChoice(tmux, "0");
    vt52 = VttestChoice(tmux, "7");
    auto judge = [](const char *what, const std::vector<VttestScreen> &screens, const std::string &text) {
        bool ok = !screens.empty() && Shows(screens[0], text);
        std::printf("menu %-4s verdict   %s  %s\n", what, ok ? "pass" : "FAIL", text.c_str());
        EXPECT_TRUE(ok) << what << " lacks " << text;
    };
    // Return sends CR LF in new-line mode, CR alone out of it.
    std::reverse(newline.begin(), newline.end());
    judge("6.2", newline, " <13> <10>  -- OK");
    judge("6.2", newline, " <13>  -- OK");
    judge("6.3", dsr, "Report is: <27> [ 0 n  -- means \"TERMINAL OK\"");
    judge("6.3", dsr, "Report is: <27> [ 5 ; 1 R  -- OK");
    judge("6.4", da, "Report is: <27> [ ? 1 ; 0 c  -- means No options (vanilla VT100)");
    judge("6.7", reqtparm, "Report is: <27> [ 2 ; 1 ; 1 ; 1 2 8 ; 1 2 8 ; 1 ; 0 x  -- OK");
    judge("6.7", reqtparm, "Report is: <27> [ 3 ; 1 ; 1 ; 1 2 8 ; 1 2 8 ; 1 ; 0 x  -- OK");
    ASSERT_GE(vt52.size(), 3u) << "VT52 mode showed too few screens";
    const std::string frame = "         *!" + std::string(57, ' ') + "!*";
    judge("7", vt52, "The screen should be cleared, and have a centered");
    EXPECT_EQ(vt52[0][0], "         " + std::string(61, '*'));
    EXPECT_EQ(vt52[0][1], frame);
    EXPECT_EQ(vt52[0][23], "         " + std::string(61, '*'));
    std::printf("menu 7    verdict   %s  %s\n", Shows(vt52[2], "-- OK (means VT100 emulating VT52)") ? "pass" : "FAIL",
                "IDENTIFY answered");
    EXPECT_TRUE(Shows(vt52[2], "Response was  <27> / Z   -- OK (means VT100 emulating VT52)"));
    tmux.Literal("0");
    tmux.Keys("Enter");
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

}  // namespace
