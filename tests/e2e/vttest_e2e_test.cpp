// vttest on the far side of a pty, through the real vr2os2 in VT-100 emulation in tmux: its
// screens compared with the pattern vttest tells the user to look for. 132-column screens are
// passed over (the terminal area has 80 columns).
#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../support/vr_program.h"
#include "../support/vttest_line.h"
#include "../support/vttest_screens.h"
#include "config/config_defaults.h"
#include "config/config_file.h"

namespace {

std::vector<std::string> Lines(const std::string &screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.resize(25);
    return lines;
}

std::string Repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class Vttest : public VttestFixture {
protected:
    // Waits until the screen differs from `before` and then holds still; its lines ([0] is
    // screen line 1).
    static std::vector<std::string> Settled(TmuxSession &tmux, const std::string &before,
                                            int ms) {
        std::string now = tmux.Screen();
        for (int waited = 0; now == before && waited < ms; waited += 50) {
            usleep(50000);
            now = tmux.Screen();
        }
        for (int still = 0, waited = 0; still < 6 && waited < ms; waited += 50) {
            usleep(50000);
            std::string next = tmux.Screen();
            still = next == now ? still + 1 : 0;
            now = next;
        }
        return Lines(now);
    }

    // Enter, then the next screen once it has settled; it must show text.
    std::vector<std::string> Next(TmuxSession &tmux, const std::string &text, int ms = 20000) {
        std::string before = tmux.Screen();
        tmux.Keys("Enter");
        std::vector<std::string> lines = Settled(tmux, before, ms);
        std::string screen = tmux.Screen();
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
        return lines;
    }
    std::vector<std::string> Choose(TmuxSession &tmux, const char *number,
                                    const std::string &text) {
        EXPECT_TRUE(tmux.WaitFor("Enter choice number")) << tmux.Screen();
        tmux.Literal(number);
        usleep(200000);
        return Next(tmux, text);
    }
};

TEST_F(Vttest, CursorMovementScreenFeaturesAndCharacterSets) {
    VttestLine line(dir_);
    std::unique_ptr<TmuxSession> program = ProgramOnVttest(line);
    TmuxSession &tmux = *program;
    // The menu went out before the line was open: ask again.
    std::vector<std::string> s = Next(tmux, "Enter choice number");

    // 1: the frame of E's inside a border of * and +.
    s = Choose(tmux, "1", "free position around it");
    const std::string stars(80, '*'), pluses = "*" + std::string(78, '+') + "*";
    const std::string eRow = "*+" + std::string(8, ' ') + std::string(60, 'E') +
                             std::string(8, ' ') + "+*";
    EXPECT_EQ(s[0], stars);
    EXPECT_EQ(s[1], pluses);
    EXPECT_EQ(s[22], pluses);
    EXPECT_EQ(s[23], stars);
    EXPECT_EQ(s[8], eRow);
    EXPECT_EQ(s[15], eRow);
    for (int r = 2; r <= 21; ++r) {
        ASSERT_EQ(s[r].size(), 80u) << r;
        EXPECT_EQ(s[r].substr(0, 2), "*+") << r;
        EXPECT_EQ(s[r].substr(78), "+*") << r;
        if (r >= 9 && r <= 14) {
            EXPECT_EQ(s[r][10], 'E') << r;
            EXPECT_EQ(s[r][69], 'E') << r;
            EXPECT_EQ(s[r].substr(2, 8), std::string(8, ' ')) << r;
        } else if (r != 8 && r != 15) {
            EXPECT_EQ(s[r].substr(2, 76), std::string(76, ' ')) << r;
        }
    }
    Next(tmux, "Push <RETURN>");  // the same frame for 132 columns: passed over

    // The autowrap screen: I-Z at the left margin, i-z at the right.
    s = Next(tmux, "margins should have letters in order");
    EXPECT_EQ(s[0], "Test of autowrap, mixing control and print characters.");
    for (int i = 0; i < 18; ++i) {
        std::string expected = char('I' + i) + std::string(78, ' ') + char('i' + i);
        EXPECT_EQ(s[2 + i], expected) << i;
    }
    EXPECT_EQ(s[21].substr(0, 13), "Push <RETURN>");
    Next(tmux, "Push <RETURN>");  // the 132-column pass of it

    s = Next(tmux, "four identical lines");
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(s[r], "A B C D E F G H I") << r;
    s = Next(tmux, "Test of leading zeros");
    EXPECT_EQ(s[3], "This is a correct sentence");
    Next(tmux, "Enter choice number");

    // 2: wrap-around, tabs, then scroll regions, origin mode and save/restore.
    s = Choose(tmux, "2", "Test of WRAP AROUND");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(s[r], stars) << r;
    EXPECT_EQ(s[3], "");
    s = Next(tmux, "Test of TAB setting");
    EXPECT_EQ(s[0], std::string(6, ' ') + "*" + Repeat("     *", 12));
    EXPECT_EQ(s[1], s[0]);
    for (const char *mode : {"132 column mode, light", "80 column mode, light",
                             "132 column mode, dark", "80 column mode, dark"})
        Next(tmux, mode);
    for (const char *kind : {"Soft", "Jump"}) {
        std::string small = std::string(kind) + " scroll down region [12..13] size 2 Line 29";
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor(small, 60000)) << tmux.Screen();
        s = Settled(tmux, "", 5000);
        EXPECT_EQ(s[11], "Push <RETURN>") << kind;
        EXPECT_EQ(s[12], small) << kind;
        for (int r : {0, 10, 13, 23}) EXPECT_EQ(s[r], "") << kind << " row " << r;
        std::string full = std::string(kind) + " scroll down region [1..24] size 24 Line ";
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor(full + "7", 90000)) << tmux.Screen();
        s = Settled(tmux, "", 5000);
        EXPECT_EQ(s[0], "Push <RETURN>") << kind;
        for (int r = 1; r < 24; ++r) EXPECT_EQ(s[r], full + std::to_string(30 - r)) << kind;
    }
    s = Next(tmux, "Origin mode test");
    EXPECT_EQ(s[22], "This line should be the one above the bottom of the screen. Push <RETURN>");
    EXPECT_EQ(s[23], "Origin mode test. This line should be at the bottom of the screen.");
    s = Next(tmux, "should be at the top of the screen");
    EXPECT_EQ(s[0], "This line should be at the top of the screen. Push <RETURN>");
    EXPECT_EQ(s[23], "Origin mode test. This line should be at the bottom of the screen.");
    Next(tmux, "Dark background");
    Next(tmux, "Light background");
    s = Next(tmux, "SAVE/RESTORE CURSOR");
    for (int r = 0; r < 4; ++r) EXPECT_EQ(s[r], "AAAAA") << r;
    auto flavours = [&](const std::string &label, const std::string &ten) {
        return label + ten + "  " + ten + "  " + ten + "  " + ten + "  " + ten;
    };
    EXPECT_EQ(s[9], flavours("stars:     ", std::string(10, '*')));
    EXPECT_EQ(s[11], flavours("line:      ", Repeat("\u2500", 10)));
    EXPECT_EQ(s[13], flavours("x'es:      ", std::string(10, 'x')));
    EXPECT_EQ(s[15], flavours("diamonds:  ", Repeat("\u2666", 10)));
    Next(tmux, "Enter choice number");

    // 3: the special graphics set as line drawing, G0 with SI and G1 with SO alike.
    s = Choose(tmux, "3", "These are the installed character sets");
    const std::string graphics =
        "\u2666\u2592\u25cb\u2640  \u00b0\u00b1 \u2642\u2518\u2510\u250c\u2514\u253c"
        "\u2500\u2500\u2500\u2500\u2500\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0"
        "\u256a\u00a3\u00b7\u2302";
    // d and e (the CR and LF symbols) draw a blank each, so the rows line up.
    EXPECT_EQ(s[13], "         " + graphics + "      " + graphics);
    EXPECT_EQ(s[5], "         `abcdefghijklmnopqrstuvwxyz{|}~\u2302      "
                    "`abcdefghijklmnopqrstuvwxyz{|}~\u2302");
    Next(tmux, "Enter choice number");

    tmux.Literal("0");
    tmux.Keys("Enter");
    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
}

}  // namespace
