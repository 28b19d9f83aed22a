/*
 * Builds the board's full-screen pages (welcome, main menu and goodbye) by drawing on a fresh
 * BoardCanvas and returning its rendered text followed by a cursor placement. TitleBar gives each
 * page the same blue first row, and DrawLogo draws the block-letter logo on the welcome page. Text
 * that comes from outside, such as the guest name, password or logged-in user, passes through
 * PrintableAscii before it is drawn, so it cannot carry escape sequences or overrun its box.
 */
#include <array>

#include "vrmodem/board/board_canvas.h"
#include "vrmodem/board/board_screens.h"

namespace {

// The logo: eight letters of eight columns, five rows each.
const std::array<std::array<const char *, 5>, 8> LogoLetters = {{
    {"██    ██", "██    ██", "▀██  ██▀", " ▀████▀ ", "  ▀██▀  "},
    {"▄██████▄", "██    ██", "████████", "██    ██", "██    ██"},
    {"███▄  ██", "██▀█▄ ██", "██ ▀█▄██", "██  ▀███", "██    ██"},
    {"████████", "   ██   ", "   ██   ", "   ██   ", "   ██   "},
    {"▄██████▄", "██    ██", "██    ██", "██    ██", "▀██████▀"},
    {"███████▄", "██    ██", "███████▀", "██  ▀█▄ ", "██    ██"},
    {"████████", "██      ", "██████  ", "██      ", "████████"},
    {"██      ", "██      ", "██      ", "██      ", "████████"},
}};

void DrawLogo(BoardCanvas &canvas, int top)
{
    // There is one colour per logo row, fading from white on the top row to blue on the bottom
    // one.
    static const uint8_t shades[5] = {Attr(WHITE, BLACK), Attr(LIGHT_CYAN, BLACK),
                                      Attr(CYAN, BLACK), Attr(LIGHT_BLUE, BLACK),
                                      Attr(BLUE, BLACK)};
    // Eight letters of 8 columns with 7 one-column gaps give 71 columns, which is why letters
    // start 9 columns apart.
    const int width = 8 * 8 + 7;
    // left is the 1-based column that centres the 71-column logo; integer division puts any odd
    // leftover column on the right.
    int left = 1 + (BoardCanvas::COLS - width) / 2;
    for (int r = 0; r < 5; r++)
        for (size_t l = 0; l < LogoLetters.size(); l++)
            canvas.Text(top + r, left + static_cast<int>(l) * 9, LogoLetters[l][r], shades[r]);
}

void TitleBar(BoardCanvas &canvas, const char *title)
{
    canvas.Bar(1, title, Attr(WHITE, BLUE));
    // The shade glyphs are drawn after Bar, so they overwrite both ends of the bar.
    canvas.Text(1, 2, "░▒▓", Attr(LIGHT_CYAN, BLUE));
    canvas.Text(1, BoardCanvas::COLS - 3, "▓▒░", Attr(LIGHT_CYAN, BLUE));
}

}

// Keeps only bytes 0x20..0x7e, dropping control bytes and every byte of a multi-byte UTF-8
// character. For example, "gu\x1b[2Jest" becomes "gu[2Jest", and a maxLength of 0 gives an empty
// string.
std::string PrintableAscii(const std::string &text, size_t maxLength)
{
    std::string shown;
    for (char c : text)
        if (c >= 0x20 && c <= 0x7e && shown.size() < maxLength)
            shown += c;
    return shown;
}

std::string WelcomeScreen(const BoardOptions &options)
{
    BoardCanvas canvas;
    TitleBar(canvas, "Vantorel Demo Board");
    DrawLogo(canvas, 3);
    canvas.Centre(9, "─── a network modem and a bulletin board in one ───", Attr(BROWN, BLACK));

    // The box covers rows 11..18 and columns 12..67. Fill runs before Frame, so the inside has a
    // blue background under the text lines at top+1..top+6.
    const int top = 11, left = 12, width = 56, height = 8;
    uint8_t inside = Attr(WHITE, BLUE), shown = Attr(YELLOW, BLUE);
    canvas.Fill(top, left, height, width, U' ', inside);
    canvas.Frame(top, left, height, width, Attr(YELLOW, BLUE), "Welcome, caller!", shown);
    canvas.Text(top + 1, left + 2, "This little board lives inside vrmodem. Look around:",
                inside);
    canvas.Text(top + 2, left + 3, "■ a VT-100 demo screen    ■ an ANSI art gallery",
                Attr(LIGHT_CYAN, BLUE));
    canvas.Text(top + 3, left + 3, "■ a file area: ZMODEM, YMODEM and XMODEM",
                Attr(LIGHT_CYAN, BLUE));
    // The column that Text returns is where the highlighted value is drawn.
    int col = canvas.Text(top + 5, left + 2, "Log in as ", inside);
    // The label starts at column 14 and is 10 characters long, so the name starts at 24. With the
    // 40-character cap it ends at 63, inside the right border at 67; the password row works the
    // same way with 18 + 32.
    canvas.Text(top + 5, col, PrintableAscii(options.guestName, 40), shown);
    col = canvas.Text(top + 6, left + 2, "with the password ", inside);
    canvas.Text(top + 6, col, PrintableAscii(options.guestPassword, 32), shown);
    // The cursor is left at the start of LOGIN_ROW for the login prompt that follows the page.
    return canvas.Render() + CursorTo(LOGIN_ROW, 1);
}

std::string MainMenuScreen(const std::string &user)
{
    struct Choice {
        const char *key, *text, *about;
    };
    // Choices are drawn from row top+2 in steps of two (rows 8, 10, 12, 14), inside the frame rows
    // 6..15. On each row the bracketed key sits at left+4..left+6, the text at left+9 and the note
    // at left+30.
    static const Choice choices[] = {
        {"V", "VT-100 demo screen", "set your terminal to VT-100 first"},
        {"A", "ANSI art gallery", "CP437 blocks in sixteen colours"},
        {"F", "File area", "ZMODEM downloads and uploads"},
        {"G", "Goodbye", "hang up"},
    };
    BoardCanvas canvas;
    TitleBar(canvas, "Vantorel Demo Board · Main Menu");
    canvas.Centre(3, "Logged in as " + PrintableAscii(user, 30), Attr(GREY, BLACK));
    const int top = 6, left = 8, width = 64;
    canvas.Fill(top, left, 10, width, U' ', Attr(GREY, BLACK));
    canvas.Frame(top, left, 10, width, Attr(CYAN, BLACK), "Main Menu", Attr(WHITE, BLACK));
    int row = top + 2;
    for (const Choice &c : choices) {
        canvas.Text(row, left + 4, "[", Attr(DARK_GREY, BLACK));
        canvas.Text(row, left + 5, c.key, Attr(YELLOW, BLACK));
        canvas.Text(row, left + 6, "]", Attr(DARK_GREY, BLACK));
        canvas.Text(row, left + 9, c.text, Attr(WHITE, BLACK));
        canvas.Text(row, left + 30, c.about, Attr(CYAN, BLACK));
        row += 2;
    }
    canvas.Text(18, left, "Press a key in brackets.", Attr(DARK_GREY, BLACK));
    canvas.Text(20, left, "Your choice: ", Attr(WHITE, BLACK));
    // The cursor is placed just after the 13 characters of "Your choice: ", so a typed key shows
    // there.
    return canvas.Render() + CursorTo(20, left + 13);
}

std::string GoodbyeScreen(const std::string &reason)
{
    BoardCanvas canvas;
    TitleBar(canvas, "Vantorel Demo Board");
    // With an empty reason, row 4 stays blank.
    if (!reason.empty())
        canvas.Centre(4, reason, Attr(LIGHT_RED, BLACK));
    // An old desk telephone, its handset resting.
    static const char *const phone[] = {
        " ▄██████████▄ ",
        "██▀        ▀██",
        "▀▀  ▄████▄  ▀▀",
        "   ▐██▀▀██▌   ",
        "  ▐████████▌  ",
    };
    for (int r = 0; r < 5; r++)
        canvas.Centre(6 + r, phone[r], Attr(YELLOW, BLACK));
    canvas.Centre(13, "Thanks for calling the Vantorel Demo Board!", Attr(WHITE, BLACK));
    canvas.Centre(15, "Dial again any time: the board never sleeps.", Attr(LIGHT_CYAN, BLACK));
    canvas.Centre(18, "░▒▓█ Goodbye █▓▒░", Attr(LIGHT_BLUE, BLACK));
    // The page ends with CRLF rather than a cursor move, so anything sent afterwards starts on a
    // fresh line.
    return canvas.Render() + "\r\n";
}
