// The fuzz targets are built without the console layer: painting reads every cell it is given
// (so the sanitizer sees a read past the screen) and goes nowhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/term/console_backend.h"
#include "screen/console.h"

static volatile uint8_t FuzzSink;

void WriteCells(const uint8_t *buf, size_t bytes, int row, int col) {
    uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = uint8_t(sum + buf[i]);
    FuzzSink = sum;
    if (row < 0 || col < 0 || col >= 80) __builtin_trap();
}

void SetHardwareCursor(int row, int col) {
    if (row < 0 || col < 0 || col >= 80) __builtin_trap();
}

std::atomic<int> ConsoleIceColours{0};

void Beep(int) {}
bool ConsoleOutputPending() { return false; }
void ConsoleShowPending() {}
int ConsoleMsToNextFrame() { return 0; }
ConsoleBatch::ConsoleBatch() {}
ConsoleBatch::~ConsoleBatch() {}

// The keyboard and setup sides of the emulations draw menus and boxes and send on the line;
// a fuzz input only reaches ReceiveChar, so these stand in for the layers not linked in.
#include "port/comm_port.h"
#include "screen/menus.h"
#include "screen/message_box.h"
#include "screen/windows.h"

void (*PortSleep)(int ms) = nullptr;
void SendByte(uint8_t) {}
void SendPaced(const char *) {}
void SendReply(const char *) {}
void OpenMessageBox(const char *, int, int) {}
void CloseMessageBox() {}
int WaitKeyOrTimeout(int) { return 0; }
void ShowStatusText(const char *, int) {}
int MenuSelect(const MenuLayout &) { return -1; }
MenuLayout ConfiguredMenu(int, int, int, int, int, MenuItem *, const char *const *, const char *const *,
                          const char *, int) { return MenuLayout{}; }
void SaveScreen(SavedScreen &) {}
void RestoreScreen(SavedScreen &) {}
void FillCells(int, int, int, uint8_t, uint8_t) {}
void PutText(int, int, const char *, uint8_t) {}
void ConsolePuts(const char *) {}
int ConsoleRows() { return 25; }
void GetTextInfo(TextInfo &info) { info = TextInfo{}; }
void GotoXY(int, int) {}
void SetCursorShape(int) {}
void SetTextAttr(int) {}
void SetTextBackground(int) {}
void SetTextColor(int) {}
void SetTextWindow(int, int, int, int) {}
uint8_t ColorAttr(int fg, int bg) { return static_cast<uint8_t>(((bg & 0x0F) << 4) | (fg & 0x0F)); }
int WaitKeyCode() { return 0x011B; }

// Settings files: a fuzz run reads none and writes none.
#include "config/file_names.h"

std::string ResolveNoCase(const std::string &path) { return path; }
int ReplaceFile(const std::string &, const void *, size_t, std::string &error) {
    error = "not in a fuzz run";
    return -1;
}
