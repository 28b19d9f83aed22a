/*
 * Keeps the capture file and the printer echo fed with each finished line, and sends a chosen ANSI
 * colour pair to the remote side. CaptureControl and PrinterEcho switch the two outputs from the
 * keyboard thread or a script, and report the result in a status box and the usage log.
 * CaptureWriteText and CaptureWriteLineFeed run on the emulation's thread. They test the atomic
 * flags first and take captureLock only to touch the file and the line-start state. Printer text
 * is queued on a PrinterStream, whose own thread does the writing.
 */
#include "scrollback/capture.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "config/config_record.h"
#include "config/user_settings.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/message_box.h"
#include "screen/prompts.h"
#include "scrollback/printer_stream.h"
#include "services/file_text.h"
#include "services/usage_log.h"

namespace {

// The capture file is written by whichever thread runs the emulation and switched by the
// keyboard thread or a script.
std::mutex captureLock;
// Set only by OpenCapture and cleared only by CloseCapture, both under captureLock.
FILE *captureFile = nullptr;
// Read without the lock as a quick test, so writers still check captureFile under the lock, since
// a close can come in between.
std::atomic<bool> capturing{false};

PrinterStream printer;
std::atomic<bool> printing{false};

// The colour pair SendAnsiCommand offers next, kept between calls and starting as 7 on 0.
int16_t ansiFg = 7, ansiBg = 0;

// Under captureLock: the next text begins a line (and takes the timestamp).
bool atLineStart = true;

std::string Stamp(std::chrono::system_clock::time_point when, int style)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // STAMP_TIME gives, for example, "14:05:09.042 ". Any other style gives the date, the time and
    // the zone offset.
    if (style == STAMP_TIME) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld ", local.tm_hour, local.tm_min,
                      local.tm_sec, ms);
        return text;
    }
    char zone[8];
    std::strftime(zone, sizeof zone, "%z", &local);  // +0100 -> +01:00
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%.3s:%.2s ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, ms, zone, zone + 3);
    return text;
}

// The spooler stopped taking text: the echo goes off (the status line's flag with it) and the
// log says so, once; received text goes on.
void PrinterFailed()
{
    // Runs on the printer's writer thread. Clearing the flag stops PrinterPut from queuing more
    // text.
    printing = false;
    LogLine("Printer capture off");
}

void CloseCapture()
{
    std::lock_guard<std::mutex> hold(captureLock);
    capturing = false;
    if (captureFile)
        std::fclose(captureFile);
    captureFile = nullptr;
}

bool OpenCapture(const char *path)
{
    // The file is opened before the lock is taken, so a slow open does not hold up writers. "a"
    // appends to an existing capture, and an empty name opens nothing.
    FILE *f = path[0] ? std::fopen(path, "a") : nullptr;
    if (!f)
        return false;
    std::lock_guard<std::mutex> hold(captureLock);
    captureFile = f;
    // The first text written after opening takes a timestamp.
    atLineStart = true;
    capturing = true;
    return true;
}

int StatusRowNumber()
{
    // A status row of 0 or less means the last screen row.
    return Config.StatusRow > 0 ? Config.StatusRow : Config.ScreenRows;
}

void EndBox()
{
    (void)WaitKeyOrTimeout(1);
    CloseMessageBox();
}

void PrinterPut(const char *text, size_t n)
{
    if (printing)
        printer.Write(text, n);
}

}  // namespace

bool CaptureOn() { return capturing; }
bool PrinterOn() { return printing; }

int CaptureControl(const char *name)
{
    OpenMessageBox("Status", 1, 20);
    if (capturing && !name) {
        CloseCapture();
        ConsolePuts(" Capture Off");
        LogLine("Capture turned off");
        EndBox();
        return -1;
    }
    if (name) {
        if (capturing) {
            CloseCapture();
            LogLine("Capture filename changed");
        }
        // Copied into the config so later prompts offer the name. snprintf cuts it to the field's
        // size.
        std::snprintf(Config.CaptureFile, sizeof Config.CaptureFile, "%s", name);
        if (!OpenCapture(Config.CaptureFile)) {
            ConsolePuts(" Cannot open file");
            EndBox();
            return -1;
        }
    } else {
        ShowStatusText("\xB1 Enter file for capture session \xB1 ESC to exit \xB1", StatusRowNumber());
        do {
            // A non-zero return closes the box without capturing. Otherwise the prompt repeats
            // until the file opens, so an empty or unopenable name is asked for again.
            if (PromptLine(Config.CaptureFile, "Enter File For Capture", 10) != 0) {
                CloseMessageBox();
                return -1;
            }
        } while (!OpenCapture(Config.CaptureFile));
    }
    ConsolePuts(" Capture started");
    LogLine("Capture to %s started", Config.CaptureFile);
    EndBox();
    return 0;
}

void PrinterEcho(int mode)
{
    OpenMessageBox("Status", 1, 25);
    // Mode 0 takes the off branch, 1 or more the opening branch, and a negative mode the branch
    // opposite to the current state.
    const bool on = mode == 0 ? true : mode >= 1 ? false : printing.load();
    if (on) {
        // Cleared before the form feed and bells are queued, so echo of received text stops at
        // once. Close then waits for the queue to be written.
        printing = false;
        printer.Write("\f\a\a", 3);
        printer.Close();
        ConsolePuts(" Printer Off");
        LogLine("Printer capture off");
    } else {
        printer.onFailure = PrinterFailed;
        // Open closes a running stream first, so turning the echo on again restarts it.
        if (!printer.Open("PRN")) {
            printing = false;
            ConsolePuts(" Cannot open printer");
        } else {
            // Logged before the first byte goes out, so a spooler that fails at once is
            // logged after it.
            LogLine("Printer capture started");
            printing = true;
            ConsolePuts(" Printer capture on");
            printer.Write("\a", 1);
        }
    }
    EndBox();
}

void CaptureAndPrinterOff()
{
    CloseCapture();
    // Cleared before Close, so nothing is queued while the writer drains.
    printing = false;
    printer.Close();
}

std::chrono::system_clock::time_point (*CaptureClock)() = std::chrono::system_clock::now;

void CaptureWriteText(const char *text)
{
    if (capturing) {
        std::lock_guard<std::mutex> hold(captureLock);
        if (captureFile) {
            // Only the first text of a line is stamped. Later text on the same line finds
            // atLineStart false.
            if (atLineStart && Settings.captureStamps != STAMP_OFF)
                std::fputs(Stamp(CaptureClock(), Settings.captureStamps).c_str(), captureFile);
            atLineStart = false;
            std::fputs(FileText(text, std::strlen(text)).c_str(), captureFile);
        }
    }
    if (printing)
        PrinterPut(text, std::strlen(text));
}

void CaptureWriteLineFeed()
{
    if (capturing) {
        std::lock_guard<std::mutex> hold(captureLock);
        if (captureFile) {
            // A line with no text still gets its stamp here.
            if (atLineStart && Settings.captureStamps != STAMP_OFF)
                std::fputs(Stamp(CaptureClock(), Settings.captureStamps).c_str(), captureFile);
            std::fputc('\n', captureFile);
            // Flushed at each line end, so the file is current up to the last full line.
            std::fflush(captureFile);
            atLineStart = true;
        }
    }
    PrinterPut("\n", 1);
}

int SendAnsiColor(int fg, int bg)
{
    // Maps PC colour order to ANSI order. For example, PC 1 (blue) is ANSI 4.
    static const int codes[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (fg < 0 || fg > 15 || bg < 0 || bg > 7)
        return -1;
    char sequence[40];
    // For example, fg 12 on bg 1 gives 1 for bold, 30 + codes[4] = 31 and 40 + codes[1] = 44, that
    // is ESC [1;31;44m.
    std::snprintf(sequence, sizeof sequence, "%c[%d;%d;%dm", 27, fg >= 8 ? 1 : 0,
                  30 + codes[fg & 7], 40 + codes[bg]);
    SendPaced(sequence);
    return 0;
}

void SendAnsiCommand()
{
    PickColor(&ansiFg, &ansiBg, 34, 5, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
              Config.MenuBorderBg, "Send what ANSI color?");
    // Restores the normal cursor after the chooser.
    SetCursorShape(NormalCursorShape());
    (void)SendAnsiColor(ansiFg, ansiBg);
}
