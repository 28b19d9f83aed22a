#include "transfer/send_batch.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/config_record.h"
#include "platform/file_search.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "services/working_dir.h"

namespace {

constexpr uint8_t Divider = 0xB3;
constexpr int ListLeft = 46, ListTop = 3, ListRight = 80, ListBottom = 24, ListShown = 13;

std::string Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char *fmt, ...)
{
    char buf[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

std::string BaseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The list's lines inside the File List window, which stays open while the dialog runs.
void DrawList(const std::vector<BatchEntry> &entries)
{
    const uint8_t attr = ColorAttr(Config.MenuTextFg, Config.MenuBg);
    const int width = ListRight - ListLeft - 1;
    std::vector<std::string> lines;
    const size_t first = entries.size() > ListShown ? entries.size() - ListShown : 0;
    for (size_t i = first; i < entries.size(); ++i)
        lines.push_back(BatchListLine(entries[i]));
    lines.push_back(" START UPLOAD");
    lines.push_back(BatchTotalLine(entries));
    for (int row = 0; row < ListBottom - ListTop - 1; ++row) {
        std::string line = row < static_cast<int>(lines.size()) ? lines[row] : "";
        line.resize(static_cast<size_t>(width), ' ');
        PutText(ListLeft + 1, ListTop + 1 + row, line.c_str(), attr);
    }
}

}  // namespace

BatchEntry MakeBatchEntry(const std::string &path, long long size, long speed)
{
    BatchEntry e{path, true, size, 0, 0, speed / 10};
    const long usable = e.rate - e.rate / 10;
    const long long t = usable > 0 ? size / usable : 0;
    e.minutes = static_cast<int>(t / 60);
    e.seconds = static_cast<int>(t % 60);
    return e;
}

std::string BuildBatchText(const std::vector<BatchEntry> &entries)
{
    std::string text;
    for (const BatchEntry &e : entries) {
        const std::string piece = "\"" + e.path + "\" ";
        if (text.size() + piece.size() > BatchTextMax)
            break;
        text += piece;
    }
    return text;
}

std::string BatchListLine(const BatchEntry &e)
{
    const std::string name = BaseName(e.path);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::string line = stem.size() > 8 ? Printf(" %-12.12s", name.c_str())
                                       : Printf(" %-8.8s%-4.4s", stem.c_str(), ext.c_str());
    line += static_cast<char>(Divider);
    line += Printf(" %6s", FormatThousands(e.size / 1024));
    line += static_cast<char>(Divider);
    line += Printf(" %2d:%02d min", e.minutes, e.seconds);
    return line;
}

std::string BatchTotalLine(const std::vector<BatchEntry> &entries)
{
    long long bytes = 0;
    long minutes = 0, seconds = 0;
    for (const BatchEntry &e : entries) {
        bytes += e.size;
        minutes += e.minutes;
        seconds += e.seconds;
    }
    minutes += seconds / 60;
    seconds %= 60;
    return Printf(" Total       %6sK  %4ld:%02ld min ", FormatThousands(bytes / 1024), minutes, seconds);
}

bool SendBatchDialog(std::string &text)
{
    SavedScreen screen;
    SaveScreen(screen);
    std::vector<BatchEntry> entries;
    bool added = false;

    OpenWindow(3, 3, 43, 16, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg, Config.MenuBorderBg,
               "             Send Batch                 ", 1);
    const int boxLeft = 4, boxTop = 4;   // the text window inside the frame
    PutText(boxLeft, boxTop + 1, std::string("    Type filename and path below        ").substr(0, 39).c_str(), ColorAttr(Config.MenuTextFg, Config.MenuBg));
    PutText(boxLeft, boxTop + 3, std::string("  F2     Clear file list                ").substr(0, 39).c_str(), ColorAttr(Config.MenuTextFg, Config.MenuBg));
    PutText(boxLeft, boxTop + 4, std::string("  ENTER  New file / Start upload        ").substr(0, 39).c_str(), ColorAttr(Config.MenuTextFg, Config.MenuBg));
    PutText(boxLeft, boxTop + 10, "  >", ColorAttr(Config.MenuTextFg, Config.MenuBg));

    std::string start = Config.UploadDir[0] ? std::string(Config.UploadDir) : std::string(WorkingDir);
    if (start.empty() || start.back() != '/')
        start += '/';
    char edit[256];
    std::snprintf(edit, sizeof edit, "%s", start.c_str());
    static const int exitScans[] = {0x1C, 0x3C, 0x01, KeyListEnd};
    static const int exitChars[] = {13, 0, 27, KeyListEnd};
    bool upload = false;
    OpenWindow(ListLeft, ListTop, ListRight, ListBottom, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "            File List             ", 0);
    for (;;) {
        DrawList(entries);
        SetTextWindow(boxLeft, boxTop, 42, 15);
        SetTextAttr(ColorAttr(Config.MenuTextFg, Config.MenuBg));
        std::snprintf(edit, sizeof edit, "%s", DirectoryPart(edit).c_str());
        GotoXY(4, 11);
        const int key = EditLine(edit, 255, 35, nullptr, exitScans, exitChars, static_cast<int>(std::strlen(edit)));
        if (key == 27001)
            break;
        if (key == 60) {
            entries.clear();
            added = false;
            continue;
        }
        if (key != 13028)
            continue;
        const std::string typed = edit;
        const std::string dir = DirectoryPart(typed);
        const std::string pattern = typed.substr(dir.size());
        if (pattern.empty()) {
            upload = added;
            break;
        }
        const std::string where = MakeFullPath(dir.empty() ? "" : dir);
        const std::string prefix = !dir.empty() && dir[0] == '/' ? dir : where + "/";
        for (const FoundFile &f : MatchFiles(where, pattern, false)) {
            entries.push_back(MakeBatchEntry(prefix + f.name, f.size, Config.Speed));
            added = true;
            DrawList(entries);
        }
    }
    CloseWindow();
    CloseWindow();
    RestoreScreen(screen);
    text = upload ? BuildBatchText(entries) : "";
    return upload && !text.empty();
}
