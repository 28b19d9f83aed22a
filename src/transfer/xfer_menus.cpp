// The "Receive File" and "Send Files" menus with the disk status box.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/file_search.h"
#include "screen/console.h"
#include "screen/menus.h"
#include "screen/windows.h"
#include "services/working_dir.h"
#include "transfer/protocol_table.h"
#include "transfer/xfer_frontend.h"

namespace {

// With more non-empty rows than this, the menu box stays 2 + 15 + 1 rows tall.
constexpr int MaxShown = 15;

// Shade characters frame both texts, and the line is padded or cut to exactly 79 columns, so a
// long enterText loses its end.
std::string HelpLine(const char *enterText)
{
    std::string line = "\xB1" "ESC=Quit" "\xB1" "ARROWS=move" "\xB1";
    line += enterText;
    line += "\xB1";
    line.resize(79, ' ');
    return line;
}

// The window is left open for the caller to close. A negative free-space result shows as 0, and
// both directories are cut to 26 characters.
void DiskStatusBox()
{
    const std::string dir = WorkingDir[0] ? std::string(WorkingDir) : MakeFullPath("");
    OpenWindow(30, 2, 80, 15, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg, Config.MenuBorderBg,
               "Disk Status", 0);
    const long long freeBytes = FreeDiskBytes(dir.c_str());
    ConsolePrintf("\n\r  Drive %s has %s bytes available\n\r\n\r", MountPointOf(dir).c_str(),
                  FormatThousands(freeBytes < 0 ? 0 : freeBytes));
    ConsolePrintf("  Current directory   %.26s\n\r", dir.c_str());
    ConsolePrintf("  Download directory  %.26s", Config.DownloadDir);
}

// Runs the menu of the non-empty rows; the chosen row, or -1.
int ChooseRow(const char *title, const char *enterText)
{
    // Kept in step: items[k] shows table row rows[k], which maps a menu index back to a row
    // number.
    std::vector<MenuItem> items;
    std::vector<int> rows;
    for (size_t i = 0; i < ProtocolRows; ++i) {
        const ProtocolEntry &row = Config.ProtocolTable[i];
        if (row.Name[0] == 0)
            continue;
        MenuItem item{};
        std::snprintf(item.label, sizeof item.label, "  %.20s", row.Name);
        item.labelCells = 22;
        const char key = MenuHotKey(static_cast<int>(i));
        // The hot key is looked for past the two-space indent. hotkeyPos is its 1-based place in
        // the label: label "  Xmodem" with key 'X' gives 3, and it is 0 when the name lacks the
        // key.
        const char *hot = key ? std::strchr(item.label + 2, key) : nullptr;
        item.hotkeyPos = hot ? static_cast<int32_t>(hot - item.label) + 1 : 0;
        item.type = 'r';
        items.push_back(item);
        rows.push_back(static_cast<int>(i));
    }
    if (items.empty())
        return -1;
    // The closing entry has no rows element, so choosing it yields rows.size() and the function
    // returns -1.
    MenuItem end{};
    std::snprintf(end.label, sizeof end.label, "%s", MenuEndLabel);
    end.type = 'n';
    items.push_back(end);

    const std::string help = HelpLine(enterText);
    std::vector<const char *> helpTexts(items.size(), help.c_str());
    // Menu positions are 1-based, and DefaultProtocol is matched as row + 1. When that row is
    // empty or unset, the first item is highlighted.
    int start = 1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == Config.DefaultProtocol - 1)
            start = static_cast<int>(i) + 1;

    const int shown = std::min(static_cast<int>(rows.size()), MaxShown);
    const int choice = MenuSelect(ConfiguredMenu(2, 2, 26, 2 + shown + 1, 23, items.data(), helpTexts.data(),
                                                 helpTexts.data(), title, start));
    return choice >= 0 && choice < static_cast<int>(rows.size()) ? rows[choice] : -1;
}

}  // namespace

void ReceiveMenu()
{
    SavedScreen screen;
    SaveScreen(screen);
    // Read before any window is drawn, so the default name comes from the terminal's text rather
    // than from the menu.
    RefreshDefaultName();
    DiskStatusBox();
    const int row = ChooseRow("      Receive File      ", "ENTER=Receive using protocol");
    CloseWindow();
    if (row >= 0)
        (void)ReceiveWithRow(row);
    RestoreScreen(screen);
}

void SendMenu()
{
    SavedScreen screen;
    SaveScreen(screen);
    RefreshDefaultName();
    const int row = ChooseRow("       Send Files       ", "ENTER=Send   using protocol");
    if (row >= 0)
        (void)SendWithRow(row);
    RestoreScreen(screen);
}
