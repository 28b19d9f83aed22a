/*
 * Draws the dialer's six-line box from row top downward and updates its fields in place. Draw lays
 * down the bars and the label lines. The other methods overwrite fixed columns of those rows,
 * converted by Col from window columns to screen columns. Clear blanks all six rows across the
 * full 80 columns.
 */
#include "dialer/dialer_box.h"

#include <cstdio>
#include <cstring>

#include "config/config_record.h"
#include "dialer/dialer_draw.h"

// The box's text window starts at screen column 2; positions below count from there.
namespace {

constexpr int Left = 2;
constexpr int Width = 78;

// Col(15) is screen column 16.
int Col(int windowColumn) { return Left + windowColumn - 1; }

uint8_t TitleAttr() { return DialerAttr(Config.MenuHighlightFg, Config.MenuHighlightBg); }
uint8_t TextAttr() { return DialerAttr(Config.MenuSecondaryFg, Config.MenuBg); }

void Clock12(char *out, size_t size, int h, int m, int s)
{
    // Hours 13 to 23 become 1 to 11 and hour 0 becomes 12, with no AM or PM: 0:05:09 gives
    // "12:05:09" and 15:30:00 gives " 3:30:00".
    int h12 = h > 12 ? h - 12 : (h == 0 ? 12 : h);
    std::snprintf(out, size, "%2u:%02u:%02u", unsigned(h12) % 100u, unsigned(m) % 100u, unsigned(s) % 100u);
}

void LabelLine(int row, const char *label, const char *right)
{
    char line[Width + 1];
    // The label fills 56 columns and the template follows it. RunStarted and AttemptStarted write
    // at Col(70), which is offset 13 into "Dial started   :  :   ", so the clock's colons land on
    // the template's.
    std::snprintf(line, sizeof line, "%-56s%s", label, right);
    PutAtN(Left, row, line, Width, TextAttr());
}

}  // namespace

void DialerBox::Draw()
{
    FillAt(Left, top, Width, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.TerminalBg));
    FillAt(Left, top + 1, Width, ' ', TitleAttr());
    FillAt(Left, top + 2, Width, CP_UPPER_HALF, DialerAttr(Config.MenuBorderFg, Config.MenuBg));
    LabelLine(top + 3, " Last Attempt", "Dial started   :  :   ");
    LabelLine(top + 4, " Modem", "This attempt   :  :   ");
    FillAt(Left, top + 5, Width, CP_LOWER_HALF, DialerAttr(Config.MenuBorderFg, Config.TerminalBg));
}

void DialerBox::Clear()
{
    for (int i = 0; i < DialerBoxLines; ++i)
        FillAt(1, top + i, 80, ' ', DialerAttr(Config.TerminalFg, Config.TerminalBg));
}

void DialerBox::Title(const char *name, int attempt, int countdown)
{
    FillAt(Left, top + 1, Width, ' ', TitleAttr());
    char text[64];
    // The name is cut to 45 characters, so "Dialing " and the name end at screen column 55, before
    // the attempt field at Col(56), column 57.
    std::snprintf(text, sizeof text, "Dialing %.45s", name);
    PutAt(Col(2), top + 1, text, TitleAttr());
    std::snprintf(text, sizeof text, "Attempt %-3d", attempt);
    PutAt(Col(56), top + 1, text, TitleAttr());
    Countdown(countdown);
}

void DialerBox::Countdown(int countdown)
{
    char text[16];
    std::snprintf(text, sizeof text, "Time %03d", countdown);
    PutAtN(Col(69), top + 1, text, 9, TitleAttr());
}

void DialerBox::Pausing(int seconds)
{
    FillAt(Left, top + 1, Width, ' ', TitleAttr());
    char text[40];
    std::snprintf(text, sizeof text, "Pausing... %d seconds", seconds);
    PutAt(Col(2), top + 1, text, TitleAttr());
}

void DialerBox::LastMessage(const char *text)
{
    char field[48];
    std::snprintf(field, sizeof field, "%-39.39s", text);
    PutAt(Col(15), top + 3, field, TextAttr());
}

void DialerBox::ConnectMessage(const char *text)
{
    char field[48];
    std::snprintf(field, sizeof field, "%-40.40s", text);
    PutAt(Col(15), top + 3, field, TextAttr());
}

void DialerBox::RunStarted(int hour, int minute, int second)
{
    char text[16];
    Clock12(text, sizeof text, hour, minute, second);
    PutAt(Col(70), top + 3, text, TextAttr());
}

void DialerBox::AttemptStarted(int hour, int minute, int second)
{
    char text[16];
    Clock12(text, sizeof text, hour, minute, second);
    PutAt(Col(70), top + 4, text, TextAttr());
}

void DialerBox::ModemBlank()
{
    FillAt(Col(15), top + 4, DialerEchoWidth, ' ', TextAttr());
}

void DialerBox::ModemEcho(int position, char c)
{
    // Only the first 42 characters of a response line are echoed, though the line itself holds up
    // to 80.
    if (position < 0 || position >= DialerEchoWidth)
        return;
    char text[2] = {c, '\0'};
    PutAt(Col(15) + position, top + 4, text, TextAttr());
}
