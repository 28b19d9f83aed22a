#include <string>

#include "vrmodem/board/board_screens.h"

namespace {

// DEC special graphics, as bytes between SO-less charset switches.
const char GraphicsOn[] = "\x1b(0";
const char GraphicsOff[] = "\x1b(B";

std::string At(int row, int col)
{
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A box of DEC line drawing: l q k / x / m q j.
std::string DecBox(int row, int col, int rows, int cols)
{
    std::string s = At(row, col) + GraphicsOn + "l" + std::string(cols - 2, 'q') + "k";
    for (int r = 1; r < rows - 1; r++)
        s += At(row + r, col) + "x" + At(row + r, col + cols - 1) + "x";
    s += At(row + rows - 1, col) + "m" + std::string(cols - 2, 'q') + "j" + GraphicsOff;
    return s;
}

}

std::string Vt100DemoScreen()
{
    std::string s = "\x1b[0m\x1b[2J\x1b[H";
    // Double-height title: the same text on two lines, top half and bottom half.
    s += At(1, 1) + "\x1b#3\x1b[1m Vantorel VT-100 Demo";
    s += At(2, 1) + "\x1b#4 Vantorel VT-100 Demo\x1b[0m";
    s += At(3, 1) + "\x1b#6 Double width line";

    s += DecBox(5, 2, 8, 38);
    s += At(6, 4) + "Attributes:";
    s += At(7, 5) + "\x1b[1mBold\x1b[0m  \x1b[4mUnderline\x1b[0m  \x1b[7mReverse\x1b[0m";
    s += At(8, 5) + "\x1b[5mBlink\x1b[0m  \x1b[1;4;7mAll three\x1b[0m";
    s += At(10, 4) + "Line drawing: " + GraphicsOn + "lqwqk tqnqu mqvqj" + GraphicsOff;
    s += At(11, 4) + GraphicsOn + "`afgjklmnqtuvwx~" + GraphicsOff + " symbols";

    // Cursor save and restore: the sentence is finished after a detour elsewhere.
    s += DecBox(5, 42, 8, 37);
    s += At(6, 44) + "Cursor save and restore:";
    s += At(8, 44) + "This sentence was \x1b" "7";
    s += At(10, 44) + "(written here in between)";
    s += "\x1b" "8" "finished later.";

    // A scrolling region: lines pushed through rows 15-20 while the rest stands still.
    s += At(14, 2) + "Scrolling region: rows 15 to 20 move, the rest stands still.";
    s += "\x1b[15;20r" + At(15, 1);
    for (int i = 1; i <= 10; i++)
        s += "  Line " + std::to_string(i) + " of 10 scrolls up inside the region\r\n";
    s += "\x1b[r";
    s += At(21, 1) + GraphicsOn + std::string(79, 'q') + GraphicsOff;
    s += At(23, 1) + "\x1b[7m Press any key to return to the menu \x1b[0m";
    return s;
}
