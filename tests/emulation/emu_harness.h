// Drives an emulation from a fresh 24-row screen and records what leaves it: cells, lines handed
// on by the recorder, replies to the remote side and beeps.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "emulation/ansi.h"
#include "emulation/emulation.h"
#include "emulation/quorix.h"
#include "emulation/vt100.h"
#include "platform/console_memory.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "session/wiring.h"

namespace emu_test {

struct Captured {
    std::vector<std::string> scrollBack;  // untrimmed lines
    std::string capture;                  // what the capture file would get
    std::string sent;                     // replies to the remote side
    int beeps = 0;
};

inline Captured &Out() {
    static Captured captured;
    return captured;
}

inline MemoryConsole &Screen() {
    static MemoryConsole console(25);
    return console;
}

// VT100.EMU of the tests: in a scratch directory of this process, removed at exit.
inline const char *Vt100File() {
    struct Scratch {
        std::string dir;
        Scratch() {
            char name[] = "/tmp/vr-emu-test-XXXXXX";
            dir = mkdtemp(name) ? name : "/nonexistent";
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    };
    static Scratch scratch;
    static const std::string path = scratch.dir + "/VT100.EMU";
    return path.c_str();
}

// A fresh screen of `rows` rows with the emulation n selected and every output captured; the
// emulations and the line recorder start afresh, the rest of the program stays as it is.
inline void FreshScreen(int emulation, int rows = 24) {
    ConsoleAttach(&Screen());
    ResetEmulationState();
    LineRecorderReset();
    Out() = Captured{};
    LineRecorderOut.writeText = [](const char *t) { Out().capture += t; };
    LineRecorderOut.writeLineFeed = [] { Out().capture += '\n'; };
    LineRecorderOut.appendScrollBack = [](const char *t, size_t n) { Out().scrollBack.emplace_back(t, n); };
    EmulationSendPaced = [](const char *s) { Out().sent += s; };
    EmulationBeep = [] { ++Out().beeps; };
    TermReceiveBacklog = nullptr;
    Vt100SettingsFile = Vt100File();
    std::filesystem::remove(Vt100File());
    TermFree();
    TermInit(rows);
    TermSetRegion(1, rows, 1);
    TermSetWrap(1);
    TermSetAttr(7);
    SelectEmulation(emulation);
}

// The same after the whole program is put back as at start.
inline void Fresh(int emulation, int rows = 24) {
    ResetProgramState();
    FreshScreen(emulation, rows);
}

inline void Feed(const std::string &bytes) {
    for (unsigned char c : bytes) ActiveEmulation().ReceiveChar(c, c);
}

inline std::string Row(int row) {  // 1-based, the 80 characters
    std::string text;
    const uint8_t *p = TermScreen.cells + (row - 1) * TERM_ROW_BYTES;
    for (int i = 0; i < TERM_COLS; ++i) text += char(p[2 * i]);
    return text;
}

inline std::string RowTrimmed(int row) {
    std::string text = Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline uint8_t AttrAt(int row, int col) {
    return TermScreen.cells[(row - 1) * TERM_ROW_BYTES + (col - 1) * 2 + 1];
}

// The current, not yet ended, recorded line.
inline std::string Recording() { return std::string(Recorder.line, size_t(Recorder.length)); }

}  // namespace emu_test
