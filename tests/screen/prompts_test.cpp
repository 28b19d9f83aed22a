/*
 * Drives the line prompt and the colour picker against the memory console of ScreenTest, feeding
 * keys either ahead of the call or from the main thread while the call runs. When the screen
 * itself must be checked, the call runs on its own thread and the test waits until the field
 * appears, then sends the keys that end it. Otherwise the keys are queued first and the call
 * returns at once. Together the cases pin the window layout, the buffer bounds and how Escape and
 * Enter treat the caller's text.
 */
#include "screen/prompts.h"

#include <cstring>
#include <string>
#include <thread>

#include "screen/windows.h"
#include "windows_fixture.h"

namespace {

class PromptsTest : public ScreenTest {};

TEST_F(PromptsTest, PromptWindowAndField)
{
    char buffer[66] = "VRUSE.LOG";
    const std::string before = Screen();
    int result = 99;
    // PromptLine blocks until a key ends it, so it runs on a thread while the main thread reads
    // the screen; result starts at 99 so that a call that never returned cannot pass as -1.
    std::thread prompt([&] { result = PromptLine(buffer, "Log usage to what file or device?", 5); });
    // The field's text appearing is the signal that the window is fully drawn: columns 6..16 of
    // row 7 hold a space, the marker and the nine characters of the text.
    EXPECT_TRUE(WaitForScreen([&] { return Cols(7, 6, 16) == " >VRUSE.LOG"; }));
    // Window 5..75 x 5..9 with a shadow; the field of shades on its second line.
    EXPECT_EQ(Cols(5, 5, 48),
              "\xD5\xCD\xCD\xCD\xCD Log usage to what file or device? \xCD\xCD\xCD\xCD");
    EXPECT_EQ(Cols(5, 75, 75), "\xB8");
    EXPECT_EQ(Cols(6, 5, 6), "\xB3 ");
    // Row 7 spans the 71 columns 5..75: frame, space, marker, 9 text characters, a space, 55 shade
    // cells, two spaces and the frame.
    EXPECT_EQ(Cols(7, 5, 75), "\xB3 >VRUSE.LOG " + std::string(55, '\xB1') + "  \xB3");
    EXPECT_EQ(Cols(9, 5, 5), "\xD4");
    EXPECT_EQ(Attr(8, 7), 0x7F) << "MenuTextFg on MenuBg";
    EXPECT_EQ(Attr(5, 5), 0x7F) << "MenuBorderFg on MenuBorderBg";
    EXPECT_EQ(Attr(76, 6), 0x08) << "shadow";
    // The console cursor is 0-based, so row 6, column 16 is screen row 7, column 17, just past the
    // text that ends in column 16.
    EXPECT_EQ(mem.CursorRow(), 6);
    EXPECT_EQ(mem.CursorCol(), 16) << "the cursor waits at the end of the text";
    // The typed X changes only the field; Escape returns -1, the buffer keeps VRUSE.LOG and every
    // covered cell is restored.
    Type("X");
    Keys({KeyEscape});
    prompt.join();
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(buffer, "VRUSE.LOG") << "Escape after editing keeps the caller's text";
    EXPECT_EQ(Screen(), before);
}

TEST_F(PromptsTest, EnterAcceptsTheEditedText)
{
    char buffer[66] = "DUMP.SCR";
    // Keys are queued before the call, so PromptLine reads them at once: three backspaces leave
    // DUMP., TXT completes DUMP.TXT and the two trailing spaces are not kept.
    for (int i = 0; i < 3; i++)
        mem.PushKey(KeyBackspace);
    Type("TXT  ");
    Keys({KeyEnter});
    EXPECT_EQ(PromptLine(buffer, "Dump screen to what file or device?", 5), 0);
    EXPECT_STREQ(buffer, "DUMP.TXT");
}

TEST_F(PromptsTest, TheCallersBufferBoundsTheText)
{
    // An 8-byte buffer holds 7 characters and the terminator, so ab plus cdefg fills it and the
    // rest of the typing is dropped.
    char buffer[8] = "ab";
    Type("cdefghijkl");
    Keys({KeyEnter});
    EXPECT_EQ(PromptLine(buffer, "Short", 5), 0);
    EXPECT_STREQ(buffer, "abcdefg");

    char wide[100] = "";
    // With 100 bytes the limit comes from the field instead: of 70 keys only 65 characters are
    // kept.
    for (int i = 0; i < 70; i++)
        mem.PushKey('x');
    Keys({KeyEnter});
    EXPECT_EQ(PromptLine(wide, "Wide", 5), 0);
    EXPECT_EQ(std::strlen(wide), 65u) << "the field holds 65 characters";
}

TEST_F(PromptsTest, PickColorScreenAndKeys)
{
    int16_t fg = 14, bg = 1;
    bool done = false;
    // PickColor blocks until Enter or Escape, so it runs on a thread and done records that it
    // returned.
    std::thread picker([&] { PickColor(&fg, &bg, 20, 6, 15, 0, 11, 0, "Menu text"); done = true; });
    EXPECT_TRUE(WaitForScreen([&] { return Cols(11, 23, 50) == "Press ENTER when finished   "; }));
    // Window 20..55 x 6..16; its text area starts at column 21, row 7.
    EXPECT_EQ(Cols(6, 20, 36), "\xD5\xCD\xCD\xCD\xCD Menu text \xCD");
    EXPECT_EQ(Cols(7, 21, 52), std::string(32, '\xDB'));
    // Each of the 16 foreground swatches is two cells wide, so colour c sits at column 21 + 2c on
    // row 7 with attribute c.
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(Attr(21 + 2 * c, 7), c) << "swatch " << c;
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(Cols(8 + c, 53, 53), "\xDB");
        EXPECT_EQ(Attr(53, 8 + c), c) << "background swatch " << c;
    }
    // Yellow is colour 14, so its marker falls at column 21 + 2 * 14 = 49, the 29th of the 32
    // columns checked.
    EXPECT_EQ(Cols(8, 21, 52), std::string(28, ' ') + "\x18   ") << "arrow under yellow";
    EXPECT_EQ(Cols(9, 52, 52), "\x1A") << "the background arrow on window row bg + 2";
    EXPECT_EQ(Cols(10, 52, 52), " ");
    EXPECT_EQ(Cols(10, 23, 50), "Use the arrow keys for color");
    EXPECT_EQ(Cols(13, 23, 50), "Color : Yellow              ");
    EXPECT_EQ(Cols(14, 23, 50), "        on Blue             ");
    // 0x1E holds background 1 in the high nibble and foreground 14 in the low one, the starting
    // pair.
    EXPECT_EQ(Attr(23, 13), 0x1E) << "the texts in the chosen colours";
    EXPECT_EQ(Attr(21, 8), 0x0F) << "markers in the window's text colours";

    // Right twice moves the foreground 14 to 15 and then wraps it to 0; Up twice moves the
    // background 1 to 0 and then wraps it to 7.
    Keys({KeyRight, KeyRight, KeyUp, KeyUp, KeyEnter});
    picker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(fg, 0) << "15 wraps to 0";
    EXPECT_EQ(bg, 7) << "0 wraps to 7";

    // Escape, like Enter, leaves the values chosen so far: Left wraps 0 to 15 and Down wraps 7 to
    // 0.
    Keys({KeyLeft, KeyDown, KeyEscape});
    PickColor(&fg, &bg, 20, 6, 15, 0, 11, 0, "Menu text");
    EXPECT_EQ(fg, 15);
    EXPECT_EQ(bg, 0);
}

}  // namespace
