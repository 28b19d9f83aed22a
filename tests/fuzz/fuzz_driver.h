// Feeds one fuzz input to an emulation's ReceiveChar. Shared by the libFuzzer targets and by the
// corpus replay test, so a corpus file means the same thing to both.
//
// Input layout: byte 0 picks the screen (rows, wrap, origin, a region that may be nonsense,
// whether raw and translated characters differ); then, with byte 0 bit 5 clear, every byte is
// passed as raw and translated alike, with it set, bytes go in pairs (raw, translated).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "emulation/ansi.h"
#include "emulation/emulation.h"
#include "emulation/quorix.h"
#include "emulation/vt100.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

namespace fuzz {

inline bool &HandedOnTooLong() {
    static bool tooLong = false;
    return tooLong;
}

inline void CheckLine(const char *text) {
    if (std::strlen(text) > LINE_RECORDER_COLS + 1) HandedOnTooLong() = true;
}

inline void CheckStoredLine(const char *text, size_t length) {
    if (length > LINE_RECORDER_COLS || std::strlen(text) != length) HandedOnTooLong() = true;
}

inline void CheckReply(const char *text) {
    if (std::strlen(text) > 31) HandedOnTooLong() = true;
}

inline bool StateOk(const SequenceCollector &st) {
    return st.index >= 0 && st.index < ANSI_SEQUENCE_BYTES &&
           std::memchr(st.sequence, 0, ANSI_SEQUENCE_BYTES) != nullptr;
}

// Everything that must hold after any character, whatever came before it.
inline bool InvariantsHold() {
    const TermScreenState &s = TermScreen;
    bool screen = s.rows >= 1 && s.row >= 1 && s.row <= s.rows && s.col >= 1 && s.col <= 81 &&
                  s.size >= s.rows * TERM_ROW_BYTES &&
                  (s.dirtyStart == -1 || (s.dirtyStart >= 0 && s.dirtyStart <= s.dirtyEnd &&
                                          s.dirtyEnd < s.size));
    bool recorder = Recorder.column >= 0 && Recorder.column <= LINE_RECORDER_COLS + 1 &&
                    Recorder.length >= 0 && Recorder.length <= LINE_RECORDER_COLS + 1;
    return screen && recorder && StateOk(AnsiEmu) && StateOk(QuorixEmu) &&
           StateOk(Vt100Emu) && !HandedOnTooLong();
}

inline void SetUp(int emulation, uint8_t flags, uint8_t top, uint8_t bottom) {
    LineRecorderOut.writeText = CheckLine;
    LineRecorderOut.appendScrollBack = CheckStoredLine;
    LineRecorderOut.writeLineFeed = nullptr;
    EmulationSendPaced = CheckReply;
    EmulationBeep = nullptr;
    TermReceiveBacklog = [] { return 100000L; };
    HandedOnTooLong() = false;
    AnsiEmu = AnsiState{};
    QuorixEmu = AnsiState{};
    Vt100Emu = Vt100State{};
    Vt100Settings = Vt100SettingsRecord{};
    Vt100SettingsFile = "/nonexistent/VT100.EMU";  // the defaults of a first start
    LineRecorderReset();
    TermFree();
    TermInit(1 + flags % 50);
    TermSetRegion(flags & 0x40 ? int8_t(top) : 1, flags & 0x40 ? int8_t(bottom) : TermScreen.rows,
                  flags >> 7);
    EmulationOps.store(nullptr);
    SelectEmulation(emulation);
    TermSetWrap(flags & 0x10 ? 0 : 1);
}

// Returns false as soon as an invariant breaks.
inline bool Feed(int emulation, const uint8_t *data, size_t size) {
    uint8_t flags = size > 0 ? data[0] : 0;
    uint8_t top = size > 1 ? data[1] : 0, bottom = size > 2 ? data[2] : 0;
    SetUp(emulation, flags, top, bottom);
    if (size > 0) {
        ++data;
        --size;
    }
    const EmulationOperations &ops = ActiveEmulation();
    if (flags & 0x20) {
        for (size_t i = 0; i + 1 < size; i += 2) {
            ops.ReceiveChar(data[i], data[i + 1]);
            if (!InvariantsHold()) return false;
        }
    } else {
        for (size_t i = 0; i < size; ++i) {
            ops.ReceiveChar(data[i], data[i]);
            if (!InvariantsHold()) return false;
        }
    }
    return true;
}

}  // namespace fuzz
