// The user's VT-100 settings and their file "VT100.EMU": a text file of two lines, the eight
// switches and the 80 tab-stop flags as numbers, then the answerback message.
#pragma once
#include <cstdint>

enum : int { VT100_COLUMNS = 80, VT100_ANSWERBACK_CHARS = 80 };

enum Vt100PfKeyRow : int16_t { PF_OFF = 0, PF_FKEY = 1, PF_SHIFT_FKEY = 2, PF_CTRL_FKEY = 3,
                               PF_ALT_FKEY = 4, PF_ROWS = 5 };

struct Vt100SettingsRecord {
    int16_t BackspaceDel = 1;
    int16_t ScrollEndOfLine = 0;
    int16_t DestructiveBs = 0;
    int16_t KeypadApplication = 0;
    int16_t PfKeys = PF_FKEY;
    int16_t CursorKeysApplication = 1;
    int16_t Answerback = 1;
    int16_t CommandPacing = 0;       // ms after each character of a key sequence
    int16_t TabStopFlags[VT100_COLUMNS] = {};  // entry i: column i + 1 is a stop
    char AnswerbackMessage[VT100_ANSWERBACK_CHARS + 1] = {};
};

extern Vt100SettingsRecord Vt100Settings;

// Where Start and Stop read and write the settings; "VT100.EMU" in the working directory.
extern const char *Vt100SettingsFile;

// Stops at 9, 17, ..., 73, and at 80 when `withLast` (the reset leaves 80 out).
void Vt100StandardTabs(Vt100SettingsRecord &s, bool withLast);
// Tab stops and answerback message of a first start, without a file.
void Vt100FirstStartDefaults(Vt100SettingsRecord &s);

// 0 when read; -1 when the file cannot be opened. Values the file does not hold stay as they
// were; numbers out of range are ignored.
int Vt100ReadSettings(const char *path, Vt100SettingsRecord &s);
// 0 when written; 1 when the file cannot be written (the old file is then left whole).
int Vt100WriteSettings(const char *path, const Vt100SettingsRecord &s);
