/*
 * Loads the settings that VR.CFG has no room for from a small "name = value" text file into the
 * global Settings. LoadUserSettings finds the file without regard to case and creates it with the
 * default text when it does not exist; it then parses the file and records whether the locale's
 * codeset is UTF-8. Names and values are compared without regard to case, and unknown names are
 * ignored.
 */
#include "config/user_settings.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <langinfo.h>
#include <sstream>
#include <vector>

#include "config/file_names.h"

UserSettings Settings;

namespace {

const char DefaultText[] =
    "# Vantorel settings that VR.CFG has no room for: name = value, '#' starts a comment.\n"
    "#\n"
    "# Character set of the files written for you (capture, screen dump, scroll-back saves):\n"
    "# utf-8 (in a UTF-8 locale) or cp437 (the screen's bytes, for DOS tools).\n"
    "FileCharset = utf-8\n"
    "# A time at the start of each captured line: off, time (HH:MM:SS.mmm) or iso8601.\n"
    "CaptureTimestamps = off\n";

std::string Trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool Same(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

int ReadSettingsFile(std::string &problem);

}

int ParseUserSettings(const std::string &text, UserSettings &out, std::string &problem)
{
    out = UserSettings{};
    problem.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Everything from the first '#' on is dropped, so a value cannot contain '#'. Lines
        // without '=' are skipped without a report.
        line = Trim(line.substr(0, line.find('#')));
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos)
            continue;
        const std::string name = Trim(line.substr(0, equals)), value = Trim(line.substr(equals + 1));
        bool good = true;
        if (Same(name, "FileCharset")) {
            good = Same(value, "utf-8") || Same(value, "utf8") || Same(value, "cp437");
            // A bad value falls back to UTF-8 output, just as "utf8" does.
            out.keepCp437 = good && Same(value, "cp437");
        } else if (Same(name, "CaptureTimestamps")) {
            good = Same(value, "off") || Same(value, "time") || Same(value, "iso8601");
            // A bad value leaves timestamps off.
            out.captureStamps = !good || Same(value, "off") ? STAMP_OFF
                                : Same(value, "time")      ? STAMP_TIME
                                                           : STAMP_ISO8601;
        }
        // Only the first bad line is reported, but parsing goes on, so later good lines still take
        // effect.
        if (!good && problem.empty())
            problem = std::string(SettingsFileName) + ": " + name + " cannot be \"" + value + "\"";
    }
    return problem.empty() ? 0 : -1;
}

int LoadUserSettings(std::string &problem)
{
    // nl_langinfo reflects the locale chosen by setlocale, which must run before this call.
    // utf8Locale is stored after ReadSettingsFile because that function resets Settings and would
    // clear it.
    const bool utf8Locale = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const int result = ReadSettingsFile(problem);
    Settings.utf8Locale = utf8Locale;
    return result;
}

namespace {
int ReadSettingsFile(std::string &problem)
{
    Settings = UserSettings{};
    const std::string path = ResolveNoCase(SettingsFileName);
    std::vector<uint8_t> bytes;
    if (ReadRegularFile(path, 64 * 1024, bytes) != 0) {
        // A failed read is taken as "no file" only when no spelling of the name exists at all.
        if (!ExistsNoCase(SettingsFileName)) {
            std::string error;
            (void)CreateNewFile(SettingsFileName, DefaultText, sizeof DefaultText - 1, error);
            problem.clear();
            return 0;
        }
        problem = std::string("cannot read ") + SettingsFileName + ": " + std::strerror(errno);
        return -1;
    }
    // A parse that fails still leaves in Settings the values it did accept.
    return ParseUserSettings(std::string(bytes.begin(), bytes.end()), Settings, problem);
}

}  // namespace
