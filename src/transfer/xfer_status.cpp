/*
 * Draws the transfer window in screen columns 35-80 from row 12, updates its fields, and sends
 * each value to the progress pipe as well. XferDrawWindow paints the frame. XferBegin clears the
 * fields and counters. The Show functions redraw single fields, and most of them then call
 * XferCheckKeyboard. That check reads waiting keys, termination requests and the carrier, but only
 * while XferRecoveryDepth is nonzero. It can end in XferAbort, which closes the open files, sends
 * a cancel and throws XferCancelled for XferRecoveryPoint to catch.
 */
#include "transfer/xfer_status.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_record.h"
#include "platform/thread/sync.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "transfer/line_io.h"
#include "transfer/progress_pipe.h"
#include "transfer/xfer_line.h"
#include "transfer/xfer_settings.h"
#include "transfer/xfer_state.h"

// Raised and lowered by XferRecoveryPoint. At 0, XferCheckKeyboard does nothing, so field updates
// made after a run can never throw.
int XferRecoveryDepth = 0;
XferProgressRecord XferProgress = {XFER_RECEIVING, -1, -1, 0, 0, 0, false};

namespace {
// The window: columns 35-80, rows 12-25 of the screen.
constexpr int WIN_LEFT = 35, WIN_TOP = 12, WIN_WIDTH = 46;
// Width of each window row. The progress bar itself is the 20 cells from column 9 of row 6.
constexpr int BAR_WIDTH = 39;
constexpr uint8_t UPPER_HALF = 0xDF, LOWER_HALF = 0xDC, FULL_BLOCK = 0xDB, SHADE = 0xB1;

// Foreground goes in the low nibble and the background's low three bits in bits 4-6, so bit 7
// stays clear: fg 15, bg 1 gives 0x1F.
uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4)); }
uint8_t TextAttr() { return Attr(Config.MenuTextFg, Config.MenuBg); }

// Writes text at a window position (1-based column and row) without touching the console's
// window, cursor or attribute. Nothing is drawn while no console is attached (benchmarks).
void PutAt(int col, int row, uint8_t attr, const char *text, size_t n)
{
    if (!ConsoleCurrent() || n == 0)
        return;
    // Window column 1 is screen column 35, and text is cut at column 80, so at most 46 cells are
    // written. WriteCells takes 0-based coordinates, hence the -1 and -2.
    int screenCol = WIN_LEFT + col - 1;
    n = std::min<size_t>(n, static_cast<size_t>(80 - screenCol + 1));
    uint8_t cells[2 * 80];
    for (size_t i = 0; i < n; ++i) {
        cells[2 * i] = static_cast<uint8_t>(text[i]);
        cells[2 * i + 1] = attr;
    }
    WriteCells(cells, 2 * n, WIN_TOP + row - 2, screenCol - 1);
}

void PutAt(int col, int row, uint8_t attr, const std::string &text)
{
    PutAt(col, row, attr, text.data(), text.size());
}

std::string Repeat(uint8_t c, int n) { return std::string(static_cast<size_t>(std::max(n, 0)), static_cast<char>(c)); }

// Blanks a field, then writes a text centred in 38 columns.
void ShowCentred(int row, const char *text, size_t maxChars)
{
    // The field is blanked before the text is written. The padding comes from the full length,
    // even when maxChars cuts the text: "Carrier lost" (12) gets 13 spaces. Text of 38 or more
    // characters gives negative padding, which Repeat turns into none.
    PutAt(1, row, TextAttr(), Repeat(' ', 38));
    size_t len = std::strlen(text);
    int pad = 19 - static_cast<int>(len / 2);
    std::string line = Repeat(' ', pad) + std::string(text, std::min(len, maxChars));
    PutAt(1, row, TextAttr(), line);
}

void ShowHelpLine()
{
    if (!ConsoleCurrent())
        return;
    // Padded to 79 columns so the appended shade lands in column 80. It is shown on
    // Config.StatusRow, or on the console's last row when that is 0.
    std::string line = "\xB1 Transferring file \xB1 Press ESC to cancel transfer ";
    line.resize(79, ' ');
    line += static_cast<char>(SHADE);
    ShowStatusText(line.c_str(), Config.StatusRow > 0 ? Config.StatusRow : ConsoleRows());
}

// With no console this reports no key, so benchmarks never see a key or an abort.
int ConsolePeek() { return ConsoleCurrent() ? PeekKeyCode() : 0; }
int ConsoleRead() { return WaitKeyCode(); }
const XferKeyboardOps consoleKeyboard = {ConsolePeek, ConsoleRead};
const XferKeyboardOps *keyboard = &consoleKeyboard;
}

const char *XferThousands(long n, char *buf, int size)
{
    char digits[32];
    // Digits are formed from the absolute value, and a comma goes before each digit whose
    // remaining count is a multiple of 3. For 1234567 (7 digits), commas go before index 1 and
    // index 4, giving 1,234,567. The result is cut to size.
    int len = std::snprintf(digits, sizeof digits, "%ld", n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    std::snprintf(buf, static_cast<size_t>(size), "%s", out.c_str());
    return buf;
}

const char *XferCountIn7(long n, char *buf, int size)
{
    // Grouped digits while they fit; beyond that whole K, then whole M, so that a count never
    // loses its last digits to the cut (1,052,672 is 1,028K, not 1,052,6).
    static const char *const Units[] = {"", "K", "M", "G"};
    char digits[32];
    // Each step divides by 1024 and retries. 1,052,672 is 9 characters; 1,052,672 / 1024 = 1,028,
    // which fits as "1,028K". A value that fits in none of the four units prints stars.
    for (int unit = 0; unit < 4; ++unit, n /= 1024) {
        XferThousands(n, digits, sizeof digits);
        if (std::strlen(digits) + std::strlen(Units[unit]) <= 7) {
            std::snprintf(buf, static_cast<size_t>(size), "%s%s", digits, Units[unit]);
            return buf;
        }
    }
    std::snprintf(buf, static_cast<size_t>(size), "%s", "*******");
    return buf;
}

// A null argument restores the console keyboard.
void XferSetKeyboard(const XferKeyboardOps *ops) { keyboard = ops ? ops : &consoleKeyboard; }

bool XferKeyWaiting() { return keyboard->peek() != 0; }

void XferDrawWindow()
{
    uint8_t text = TextAttr();
    uint8_t border = Attr(Config.MenuBorderFg, Config.MenuBg);
    // Rows 1-3 are the title bar. Row 6 holds the bar between the 0% and 100% labels. Rows 9-11
    // are time, bytes with CPS, and errors. Row 12 is the closing border.
    PutAt(1, 1, Attr(Config.MenuBorderFg, Config.MenuHighlightBg), Repeat(UPPER_HALF, BAR_WIDTH));
    PutAt(1, 2, Attr(Config.MenuSecondaryFg, Config.MenuBg),
          std::string("        File Transfer Information      "));
    PutAt(1, 3, border, Repeat(LOWER_HALF, BAR_WIDTH));
    PutAt(1, 4, text, Repeat(' ', BAR_WIDTH));
    PutAt(1, 5, text, Repeat(' ', BAR_WIDTH));
    PutAt(1, 6, text, std::string("     0% "));
    // The placeholder fills exactly the 20 bar cells until XferShowProgress draws the bar.
    PutAt(9, 6, Attr(Config.MenuTextFg, 0), std::string(" Info not available "));
    PutAt(29, 6, text, std::string(" 100%      "));
    PutAt(1, 7, border, Repeat(LOWER_HALF, BAR_WIDTH));
    PutAt(1, 8, text, Repeat(' ', BAR_WIDTH));
    PutAt(1, 9, text, std::string("  Time         minutes left            "));
    PutAt(1, 10, text, std::string("  Bytes                      CPS       "));
    PutAt(1, 11, text, std::string("  Errors          [                  ] "));
    PutAt(1, 12, border, Repeat(LOWER_HALF, BAR_WIDTH));
    ShowHelpLine();
}

void XferBegin(int direction)
{
    // fileSize is set to -1 before XferShowProgress(0), so that call takes the unknown-size path
    // and leaves the bar cells alone. Run calls this after the recovery point has returned, when
    // the depth is 0, so none of the checks inside can abort.
    XferProgress.fileSize = -1;
    XferProgress.rate = -1;
    XferProgress.direction = direction;
    Xs.errorCount = 0;
    XferShowErrors(0);
    XferShowMessage("no errors occured");
    XferShowProgress(0);
    XferShowName("");
    XferShowStatus("");
    XferResetCounters();
    Xs.bytesRead = 0;
    Xs.bytesWritten = 0;
    PipeSendReset();
}

void XferShowStatus(const char *text)
{
    ShowCentred(4, text, std::string::npos);
}

void XferShowName(const char *name)
{
    ShowCentred(5, name, 30);
    PipeSendText('F', name);
    XferCheckKeyboard();
}

void XferShowSize(long size)
{
    // Narrowed to 32 bits.
    XferProgress.fileSize = static_cast<int32_t>(size);
    XferCheckKeyboard();
    PipeSendNumber('S', static_cast<int32_t>(size));
}

void XferShowProgress(long bytes)
{
    // The pipe hears of every step; the screen is redrawn when something a reader can follow
    // changed: the start, the end, a bar cell, or 50 ms gone by (a fast link makes thousands
    // of steps a second, and each redraw reaches the terminal).
    static std::chrono::steady_clock::time_point lastDraw;
    auto now = std::chrono::steady_clock::now();
    long size = XferProgress.fileSize;
    int cells = XferProgress.barCells;
    if (size >= 0) {
        // The number of bar cells is the percentage divided by 5. For 512,000 of 1,024,000 bytes:
        // 50% → 100 / 10 = 10 cells. A zero size gives 0 here but then 20 below, since bytes >= 0
        // always holds.
        cells = size == 0 ? 0 : static_cast<int>(static_cast<long long>(bytes) * 100 / size * 2 / 10);
        if (bytes >= size)
            cells = 20;
        cells = std::clamp(cells, 0, 20);
    }
    // Below 1024 bytes, at the end, on a bar-cell change, or every 50 ms; otherwise only the pipe
    // is updated.
    bool draw = bytes < 1024 || (size >= 0 && bytes >= size) || cells != XferProgress.barCells ||
                now - lastDraw >= std::chrono::milliseconds(50);
    if (draw)
        lastDraw = now;

    char buf[64];
    // A count under 1024 is taken as a start: the rate counters restart and CPS shows dashes.
    if (bytes < 1024) {
        XferResetCounters();
        Xs.bytesRead = 0;
        Xs.bytesWritten = 0;
        PutAt(34, 10, TextAttr(), std::string("------"));
    } else {
        long rate = XferProgress.direction == XFER_RECEIVING ? XferReceiveCps(Xs.bytesRead)
                                                              : XferSendCps(Xs.bytesRead);
        XferProgress.rate = static_cast<int32_t>(rate);
        if (draw) {
            // Left-aligned in 6 columns; a wider rate is still written whole.
            int n = std::snprintf(buf, sizeof buf, "%-6d", XferProgress.rate);
            PutAt(34, 10, TextAttr(), buf, static_cast<size_t>(n));
        }
        PipeSendNumber('C', XferProgress.rate);
    }
    PipeSendNumber('B', static_cast<int32_t>(bytes));

    // The bar is redrawn on every cell change, outside the 50 ms limit.
    if (size >= 0 && cells != XferProgress.barCells) {
        PutAt(9, 6, 0x0F, Repeat(FULL_BLOCK, cells));
        PutAt(9 + cells, 6, 0x0F, Repeat(' ', 20 - cells));
        XferProgress.barCells = cells;
    }

    if (draw) {
        if (bytes == 0)
            PutAt(10, 10, TextAttr(), Repeat(' ', 18));
        char a[32], b[32];
        std::string shown;
        if (size < 0) {
            shown = XferThousands(bytes, a, sizeof a);
        } else {
            // Each count is at most 7 characters, so this reads like "1,028K of 2,000K".
            std::snprintf(buf, sizeof buf, "%.7s of %.7s", XferCountIn7(bytes, a, sizeof a),
                          XferCountIn7(size, b, sizeof b));
            shown = buf;
        }
        // The field runs to the CPS label; a shorter count leaves no digits of a longer one.
        shown.resize(18, ' ');
        PutAt(10, 10, TextAttr(), shown);
    }

    // Time left needs both a known positive size and a measured rate.
    if (size > 0 && XferProgress.rate > 0)
        XferShowTimeLeft(size, bytes, XferProgress.rate, draw);
    // Looking at the keyboard is a system call; a fast link makes thousands of steps a second.
    if (draw)
        XferCheckKeyboard();
}

void XferShowTimeLeft(long size, long bytes, long rate, bool draw)
{
    long left = size - bytes;
    int minutes = 0, tenths = 0;
    if (left > 0 && rate > 0) {
        // Gives minutes plus tenths of a minute: 90,000 bytes left at 1,000 CPS is 90 s, shown as
        // "  1.5".
        long seconds = left / rate;
        minutes = static_cast<int>(seconds / 60);
        tenths = static_cast<int>((seconds % 60) / 6);
    }
    XferProgress.minutesLeft = minutes;
    XferProgress.tenthsLeft = tenths;
    char buf[32];
    if (draw) {
        int n = std::snprintf(buf, sizeof buf, "%3d.%1d", minutes, tenths);
        PutAt(10, 9, TextAttr(), buf, static_cast<size_t>(n));
    }
    PipeSendTime(minutes, tenths);
}

void XferShowMessage(const char *text)
{
    // Only 18 cells are blanked, but the text is written at its full length and cut only at the
    // screen edge.
    PutAt(20, 11, TextAttr(), Repeat(' ', 18));
    PutAt(20, 11, TextAttr(), text, std::strlen(text));
    PipeSendText('E', text);
    XferCheckKeyboard();
}

void XferShowErrors(int count)
{
    char buf[32];
    // The trailing spaces cover the digits of a longer earlier count.
    int n = std::snprintf(buf, sizeof buf, "%d   ", count);
    PutAt(10, 11, TextAttr(), buf, static_cast<size_t>(n));
    XferCheckKeyboard();
}

void XferReportError(const char *text)
{
    ++Xs.errorCount;
    XferShowMessage(text);
    XferShowErrors(Xs.errorCount);
}

void XferCheckKeyboard()
{
    // Outside a transfer (the window being cleared afterwards) keys are left alone.
    if (XferRecoveryDepth == 0)
        return;
    if (XferTerminateRequested.load())
        XferTerminate();
    while (keyboard->peek() != 0) {
        // Every waiting key is read and dropped; only the code 0x011B aborts.
        if (keyboard->read() == 0x011B)
            XferAbort();
    }
    XferLine *line = XferCurrentLine();
    // carrierReported limits the report to one per run; XferRecoveryPoint clears it. Nothing is
    // checked when IgnoreCarrier is set or no line is attached.
    if (!Config.IgnoreCarrier && line && !line->Carrier() && !XferProgress.carrierReported) {
        XferProgress.carrierReported = true;
        XferShowStatus("Carrier lost");
        SleepMs(1000);
        XferAbort();
    }
}

void XferAbort()
{
    // Files are closed before the throw because the unwind to XferRecoveryPoint, which turns the
    // exception into 128, does not pass back through the engine's own cleanup of them.
    if (Xs.outFile) {
        std::fclose(Xs.outFile);
        Xs.outFile = nullptr;
    }
    if (Xs.inFile) {
        std::fclose(Xs.inFile);
        Xs.inFile = nullptr;
    }
    XferShowStatus("Cancelling transfer");
    SendCancel();
    SleepMs(1000);
    throw XferCancelled{};
}
