/*
 * Holds the VT-100 settings record and moves it to and from a two-line text file. One table of
 * switches, each a member pointer with the range it may take, drives both reading and writing, so
 * the order of the numbers is the same both ways. The 80 tab-stop flags follow the switches on the
 * first line, and the answerback message fills the second.
 */
#include "emulation/vt100_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/file_names.h"

Vt100SettingsRecord Vt100Settings;
const char *Vt100SettingsFile = "VT100.EMU";

namespace {

// The eight switches in file order, each with the values it may take.
struct Switch {
    int16_t Vt100SettingsRecord::*field;
    int16_t low, high;
};

constexpr Switch Switches[] = {
    {&Vt100SettingsRecord::BackspaceDel, 0, 1},
    {&Vt100SettingsRecord::ScrollEndOfLine, 0, 1},
    {&Vt100SettingsRecord::DestructiveBs, 0, 1},
    {&Vt100SettingsRecord::KeypadApplication, 0, 1},
    {&Vt100SettingsRecord::PfKeys, 0, PF_ROWS - 1},
    {&Vt100SettingsRecord::CursorKeysApplication, 0, 1},
    {&Vt100SettingsRecord::Answerback, 0, 1},
    {&Vt100SettingsRecord::CommandPacing, 0, 32767},
};

}  // namespace

void Vt100StandardTabs(Vt100SettingsRecord &s, bool withLast)
{
    for (int16_t &flag : s.TabStopFlags) flag = 0;
    // Marks columns 9, 17, ..., 73 (indices 8 to 72), nine stops in all; withLast adds column 80
    // at index 79.
    for (int column = 9; column <= 73; column += 8) s.TabStopFlags[column - 1] = 1;
    if (withLast) s.TabStopFlags[VT100_COLUMNS - 1] = 1;
}

void Vt100FirstStartDefaults(Vt100SettingsRecord &s)
{
    Vt100StandardTabs(s, true);
    std::strcpy(s.AnswerbackMessage, "Vantorel 2.1");
}

int Vt100ReadSettings(const char *path, Vt100SettingsRecord &s)
{
    FILE *f = std::fopen(ResolveNoCase(path).c_str(), "r");
    if (!f) return -1;
    // A short or unreadable file stops at the first missing number and still returns 0; everything
    // not yet read keeps its earlier value.
    for (const Switch &sw : Switches) {
        short value;
        if (std::fscanf(f, "%hd", &value) != 1) goto done;
        if (value >= sw.low && value <= sw.high) s.*sw.field = value;
    }
    for (int16_t &flag : s.TabStopFlags) {
        short value;
        if (std::fscanf(f, "%hd", &value) != 1) goto done;
        if (value == 0 || value == 1) flag = value;
    }
    {
        // The rest of the first line, then the message: the whole second line, all 80
        // characters of it (a CR of a file written elsewhere is not part of it).
        int c;
        // Skips whatever remains of the first line; the message starts on the next.
        while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        if (c == EOF) goto done;
        // The two spare bytes let fgets take 80 characters plus a newline. The zero fill pads a
        // shorter message with NULs over all 80 bytes copied, and an empty or missing line clears
        // the message.
        char line[VT100_ANSWERBACK_CHARS + 2] = {};
        if (!std::fgets(line, sizeof line, f)) line[0] = 0;
        line[std::strcspn(line, "\r\n")] = 0;
        std::memcpy(s.AnswerbackMessage, line, VT100_ANSWERBACK_CHARS);
        s.AnswerbackMessage[VT100_ANSWERBACK_CHARS] = 0;
    }
done:
    std::fclose(f);
    return 0;
}

int Vt100WriteSettings(const char *path, const Vt100SettingsRecord &s)
{
    std::string text;
    char number[16];
    for (const Switch &sw : Switches) {
        // Only the first switch goes out without a leading space, so the first line is numbers
        // separated by single spaces. The message follows the newline with no newline of its own,
        // at most 80 characters.
        std::snprintf(number, sizeof number, text.empty() ? "%hd" : " %hd", short(s.*sw.field));
        text += number;
    }
    for (int16_t flag : s.TabStopFlags) {
        std::snprintf(number, sizeof number, " %hd", short(flag));
        text += number;
    }
    text += '\n';
    text.append(s.AnswerbackMessage, strnlen(s.AnswerbackMessage, VT100_ANSWERBACK_CHARS));
    std::string error;
    return ReplaceFile(ResolveNoCase(path), text.data(), text.size(), error) == 0 ? 0 : 1;
}
