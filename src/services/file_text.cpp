/*
 * Keeps screen-cell bytes as they are when keepCp437 is set or the locale is not UTF-8, and
 * otherwise converts them from CP437 to UTF-8.
 */
#include "services/file_text.h"

#include "config/user_settings.h"
#include "platform/term/cp437.h"

std::string FileText(const char *cells, size_t n)
{
    if (Settings.keepCp437 || !Settings.utf8Locale)
        return std::string(cells, n);
    return Cp437BytesToUtf8(cells, n);
}

std::string FileText(const std::string &cells)
{
    return FileText(cells.data(), cells.size());
}
