// The usage log: one time-stamped line per session event.
#pragma once
#include <ctime>
#include <string>

// "%s %s %02d %02d:%02d:%02d %4d" of the given local time.
std::string LogTimeStamp(const std::tm &local);

// Appends "<time> | <text>" when the log is open; does nothing otherwise.
void LogLine(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Opens the log file with the fopen mode given ("a", "w", "a+"); false when it cannot be opened.
bool LogOpen(const char *path, const char *mode);
void LogClose();
bool LogIsOpen();
