// The board's screens as vr2os2's own emulations show them on 80 x 24.
#include <gtest/gtest.h>

#include "../emulation/emu_harness.h"
#include "vrmodem/board/board_screens.h"

using namespace emu_test;

namespace {

struct Screen {
    const char *what;
    std::string bytes;
    int titleRow;  // a row that must show its text after the whole screen was drawn
    std::string title;
};

std::vector<Screen> AnsiScreens()
{
    BoardOptions options;
    std::vector<Screen> screens = {
        {"welcome", WelcomeScreen(options), 1, "Vantorel Demo Board"},
        {"welcome", WelcomeScreen(options), 16, "Log in as guest"},
        {"welcome", WelcomeScreen(options), 17, "with the password demo"},
        {"menu", MainMenuScreen("guest"), 1, "Main Menu"},
        {"goodbye", GoodbyeScreen("Three wrong tries"), 1, "Vantorel Demo Board"},
    };
    for (int i = 0; i < GalleryPieceCount(); i++)
        screens.push_back({"gallery", GalleryPiece(i), 23,
                           "Piece " + std::to_string(i + 1) + " of"});
    return screens;
}

TEST(BoardScreens, FitTheAnsiScreenWithoutScrolling)
{
    for (const Screen &s : AnsiScreens()) {
        Fresh(EMULATION_ANSI);
        Feed(s.bytes);
        // Nothing scrolled off: the row still holds its text, the top row is drawn.
        EXPECT_NE(Row(s.titleRow).find(s.title), std::string::npos)
            << s.what << " row " << s.titleRow << ": " << RowTrimmed(s.titleRow);
        EXPECT_TRUE(Out().sent.empty()) << s.what << " asks the terminal nothing";
    }
}

TEST(BoardScreens, OnlyCp437GlyphsAndControlSequences)
{
    for (const Screen &s : AnsiScreens()) {
        for (unsigned char c : s.bytes) {
            bool control = c < 0x20 && c != 0x1b && c != '\r' && c != '\n';
            ASSERT_FALSE(control) << s.what << " sends control byte " << int(c);
            ASSERT_NE(c, '?') << s.what << " has a glyph CP437 lacks";
        }
    }
}

TEST(BoardScreens, WelcomeLeavesTheCursorForTheLogin)
{
    Fresh(EMULATION_ANSI);
    Feed(WelcomeScreen(BoardOptions{}));
    EXPECT_EQ(TermGetRow(), LOGIN_ROW);
    EXPECT_EQ(TermGetCol(), 1);
    // The title bar: bright white on blue.
    EXPECT_EQ(AttrAt(1, 40), 0x1f);
}

TEST(BoardScreens, Vt100DemoDrawsWithTheVt100Emulation)
{
    Fresh(EMULATION_VT100);
    Feed(Vt100DemoScreen());
    // DEC line drawing arrives as CP437 box characters.
    EXPECT_EQ(uint8_t(Row(5)[1]), 0xda) << "top left corner";
    EXPECT_EQ(uint8_t(Row(5)[2]), 0xc4) << "horizontal line";
    EXPECT_EQ(uint8_t(Row(12)[1]), 0xc0) << "bottom left corner";
    EXPECT_EQ(Row(21), std::string(79, '\xc4') + " ");
    // The cursor came back to finish the sentence.
    EXPECT_NE(Row(8).find("This sentence was finished later."), std::string::npos) << Row(8);
    EXPECT_NE(Row(10).find("(written here in between)"), std::string::npos);
    // Ten lines went through rows 15-20; the last five remain there, the rest stood still.
    for (int i = 0; i < 5; i++)
        EXPECT_NE(Row(15 + i).find("Line " + std::to_string(6 + i) + " of 10"), std::string::npos)
            << RowTrimmed(15 + i);
    EXPECT_NE(Row(14).find("Scrolling region"), std::string::npos);
    EXPECT_NE(Row(23).find("Press any key"), std::string::npos);
}

}
