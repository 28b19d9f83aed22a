// Settings that VR.CFG's fixed layout has no room for, kept in the small text file "VR.INI"
// beside it: one "name = value" a line, '#' starts a comment, unknown names are ignored.
#pragma once
#include <cstddef>
#include <string>

inline constexpr const char *SettingsFileName = "VR.INI";

enum : int { STAMP_OFF = 0, STAMP_TIME = 1, STAMP_ISO8601 = 2 };

struct UserSettings {
    // Files written for the user (capture, screen dump, scroll-back saves) keep the screen's
    // CP437 bytes instead of UTF-8, for DOS tools.
    bool keepCp437 = false;
    // Each captured line starts with the time it began: off, HH:MM:SS.mmm or ISO 8601.
    int captureStamps = STAMP_OFF;
    // The locale's character set is UTF-8 (taken when the file is loaded).
    bool utf8Locale = false;
};
extern UserSettings Settings;

// Reads VR.INI from the current directory into Settings (the defaults first, and the
// locale's character set, which must be set by then); a missing file
// is written with the defaults and their explanation. 0, or -1 with the reason in `problem`
// (a bad value is named; the default stands in for it).
int LoadUserSettings(std::string &problem);
// The same on a given text, for tests.
int ParseUserSettings(const std::string &text, UserSettings &out, std::string &problem);
