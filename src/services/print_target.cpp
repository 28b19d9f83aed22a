#include "services/print_target.h"

#include <cctype>
#include <string>

#include "platform/fs/file_search.h"

namespace {

// popen starts a shell whatever it is asked to run, so a missing spooler would only show as a
// dead pipe later: look for it first.
bool SpoolerInstalled()
{
    for (const std::string &dir : SearchPathDirectories())
        if (IsNormalFile((dir + "/lp").c_str(), true))
            return true;
    return false;
}

}  // namespace

bool OpenPrintTarget(const char *name, PrintTarget &target)
{
    std::string upper(name);
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    target.spooler = upper == "PRN" || upper == "LPT1" || upper == "LPT2" || upper == "LPT3";
    if (target.spooler)
        target.stream = SpoolerInstalled() ? popen("lp -s 2>/dev/null", "w") : nullptr;
    else
        target.stream = name[0] ? std::fopen(name, "w") : nullptr;
    return target.stream != nullptr;
}

void ClosePrintTarget(PrintTarget &target)
{
    if (!target.stream)
        return;
    if (target.spooler)
        pclose(target.stream);
    else
        std::fclose(target.stream);
    target.stream = nullptr;
}
