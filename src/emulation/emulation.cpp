#include "emulation/emulation.h"

#include "emulation/ansi.h"
#include "emulation/quorix.h"
#include "emulation/vt100.h"
#include "emulation/vt100_settings.h"
#include "emulation/tty.h"
#include "platform/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

const char EmulationNames[EMULATION_COUNT][EMULATION_NAME_BYTES] = {"TTY", "ANSI", "Quorix",
                                                                    "VT-100"};
const int EmulationCount = EMULATION_COUNT;
const int TabStops[TAB_STOP_COUNT] = {9, 17, 25, 33, 41, 49, 57, 65, 73, 81};

const EmulationOperations *const EmulationRows[EMULATION_COUNT] = {
    &TtyEmulation, &AnsiEmulation, &QuorixEmulation, &Vt100Emulation};

std::atomic<const EmulationOperations *> EmulationOps{nullptr};

namespace {

void CommonBeep()
{
    Beep(1000);
    SleepMs(20);
}

int IgnoreChar(int, int) { return 1; }
void Nothing() {}

// Every slot callable, so code that runs before the first selection (or an early exit) is safe.
const EmulationOperations NoEmulation = {
    EmulationNothing, EmulationNothing, IgnoreChar, Nothing, EmulationKeyUnchanged, Nothing,
    Nothing, Nothing};

}  // namespace

void (*EmulationBeep)() = CommonBeep;
void (*EmulationSendPaced)(const char *s) = SendPaced;

const EmulationOperations &ActiveEmulation()
{
    const EmulationOperations *row = EmulationOps.load(std::memory_order_acquire);
    return row ? *row : NoEmulation;
}

int SelectEmulation(int n)
{
    const EmulationOperations *row = EmulationOps.load();
    if (row && row->Stop) row->Stop();
    if (n >= 0 && n < EMULATION_COUNT) {
        row = EmulationRows[n];
        EmulationOps.store(row, std::memory_order_release);
    }
    return row ? row->Start() : -1;
}

void EmulateText(const char *s)
{
    const EmulationOperations &emulation = ActiveEmulation();
    for (; *s; ++s) {
        int c = static_cast<unsigned char>(*s);
        emulation.ReceiveChar(c, c);
    }
}

void EmulateMessage(const char *s, int fg, int bg)
{
    int attr = TermGetAttr();
    TermSetFg(fg);
    TermSetBg(bg);
    EmulateText(s);
    ActiveEmulation().Refresh();
    TermSetAttr(attr);
}

void EmulationBell()
{
    if (EmulationBeep) EmulationBeep();
}

int EmulationAutoWrapOn()
{
    TermSetWrap(1);
    LineSetWrap(1);
    return 0;
}

int EmulationNothing() { return 0; }
void EmulationNoSetup() {}
int EmulationKeyUnchanged(int key) { return key; }
void EmulationRefresh() { TermPaint(); }

void ResetEmulationState()
{
    EmulationOps.store(nullptr);
    AnsiEmu = AnsiState{};
    QuorixEmu = AnsiState{};
    QuorixRemoteKeyboard = 0;
    Vt100Emu = Vt100State{};
    Vt100Settings = Vt100SettingsRecord{};
    EmulationBeep = CommonBeep;
    EmulationSendPaced = SendPaced;
}
