// The capture file and the printer echo, both fed with the lines the line recorder hands on,
// and the ANSI colour sequence sent to the remote side.
#pragma once
#include <chrono>

bool CaptureOn();
bool PrinterOn();

// Capture on or off. No name: turns a running capture off, or asks for the file and starts
// one. A name: a running capture is closed and the name becomes CaptureFile. 0 when capturing
// afterwards, -1 when not.
int CaptureControl(const char *name);

// Printer echo: mode < 0 toggles, 0 turns it off, 1 (or more) turns it on ("PRN" opened again
// when it already was).
void PrinterEcho(int mode);

// Closes the capture file and the printer (program end, tests).
void CaptureAndPrinterOff();

// The line recorder's outputs: a finished line without trailing blanks, and the line feed
// after a line that ended (not after a wrapped one).
// The capture file gets the text as FileText makes it and, with timestamps set, the time at
// the start of each line.
void CaptureWriteText(const char *text);
void CaptureWriteLineFeed();
// Where capture timestamps come from; tests fix it.
extern std::chrono::system_clock::time_point (*CaptureClock)();

// ESC [ bold ; fg ; bg m for a PC foreground 0-15 and background 0-7, paced; -1 and nothing
// sent when a colour is out of range.
int SendAnsiColor(int fg, int bg);
// "SEND ANSI": the colour chooser, starting from the pair chosen last, then the sequence.
void SendAnsiCommand();
