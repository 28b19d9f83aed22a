/*
 * Keeps one log stream behind a mutex, so logging, opening and closing may be called from several
 * threads; LogLine writes nothing until LogOpen succeeds.
 */
#include "services/usage_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex logMutex;
FILE *logStream = nullptr;
}

std::string LogTimeStamp(const std::tm &local)
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    // The modulo keeps an out-of-range weekday or month index inside the tables; tm_year counts
    // from 1900, hence the addition.
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %4d", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return buf;
}

void LogLine(const char *fmt, ...)
{
    std::lock_guard<std::mutex> lock(logMutex);
    if (!logStream)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    // Text longer than the buffer is cut to 1023 characters.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::fprintf(logStream, "%s | %s\n", LogTimeStamp(local).c_str(), text);
    // Each line is flushed at once, so lines already logged reach the file even if the program
    // then ends without closing the log.
    std::fflush(logStream);
}

bool LogOpen(const char *path, const char *mode)
{
    std::lock_guard<std::mutex> lock(logMutex);
    // The new file is opened before the old one is closed, so a failed open leaves the current log
    // in use.
    FILE *f = std::fopen(path, mode);
    if (!f)
        return false;
    if (logStream)
        std::fclose(logStream);
    logStream = f;
    return true;
}

void LogClose()
{
    std::lock_guard<std::mutex> lock(logMutex);
    if (logStream)
        std::fclose(logStream);
    logStream = nullptr;
}

bool LogIsOpen()
{
    std::lock_guard<std::mutex> lock(logMutex);
    return logStream != nullptr;
}
