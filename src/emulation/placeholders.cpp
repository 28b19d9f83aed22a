#include "emulation/placeholders.h"

AnsiState QuorixEmu;
const AnsiColourRules QuorixColours = {0, 7, 0, 9};

namespace {

int QuorixReceiveChar(int raw, int translated) {
    return AnsiEngineReceive(QuorixEmu, QuorixColours, raw, translated);
}

int QuorixStart() { return AnsiStartState(QuorixEmu); }

}  // namespace

const EmulationOperations QuorixEmulation = {
    QuorixStart,           EmulationNothing, QuorixReceiveChar, EmulationNoSetup,
    EmulationKeyUnchanged, EmulationBell,    RecordedBackspace, EmulationRefresh};

// Stands in for VT-100 until it is written: the ANSI row under the VT-100 number.
const EmulationOperations Vt100Emulation = {
    AnsiStart,             EmulationNothing, AnsiReceiveChar,   EmulationNoSetup,
    EmulationKeyUnchanged, EmulationBell,    RecordedBackspace, EmulationRefresh};
