// What a million received lines cost in the scroll-back, beside the plain layout of one heap
// record per line (text in its own allocation, line number, two neighbour pointers) measured
// in the same run: resident memory growth, time to open the viewer at the end and time to
// search the whole buffer for a text that is not there. Lines go through the ANSI emulation
// and the line recorder as received lines do.
//
// Usage: bench_scrollback_store [lines]      (default 1000000)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "config/config_defaults.h"
#include "config/config_record.h"
#include "emulation/emulation.h"
#include "platform/console_memory.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "scrollback/scroll_back.h"
#include "scrollback/scroll_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 80 characters that differ from line to line, as a board listing would.
std::string LineText(long i)
{
    char head[32];
    std::snprintf(head, sizeof head, "%07ld ", i);
    std::string line = head;
    while (line.size() < 80)
        line += char('a' + (i + long(line.size())) % 26);
    return line;
}

// The plain layout: a doubly linked list of records, each with its own text allocation.
struct PlainLine {
    char *text;
    long number;
    PlainLine *newer, *older;
};
PlainLine *plainOldest, *plainNewest;
long plainCount;

void PlainAppend(const char *text, size_t)
{
    auto *l = static_cast<PlainLine *>(std::malloc(sizeof(PlainLine)));
    l->text = strdup(text);
    l->number = ++plainCount;
    l->newer = nullptr;
    l->older = plainNewest;
    if (plainNewest)
        plainNewest->newer = l;
    plainNewest = l;
    if (!plainOldest)
        plainOldest = l;
}

long PlainFindOlder(const char *upperNeedle)
{
    char upper[81];
    for (PlainLine *l = plainNewest; l; l = l->older) {
        size_t n = strnlen(l->text, 80);
        for (size_t i = 0; i < n; i++)
            upper[i] = char(std::toupper(static_cast<unsigned char>(l->text[i])));
        upper[n] = 0;
        if (std::strstr(upper, upperNeedle))
            return l->number;
    }
    return -1;
}

void PlainFree()
{
    for (PlainLine *l = plainOldest; l;) {
        PlainLine *next = l->newer;
        std::free(l->text);
        std::free(l);
        l = next;
    }
    plainOldest = plainNewest = nullptr;
    plainCount = 0;
}

void ReceiveLines(long lines)
{
    for (long i = 0; i < lines; i++) {
        const std::string line = LineText(i) + "\r\n";
        for (unsigned char c : line)
            ActiveEmulation().ReceiveChar(c, c);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const long lines = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 1000000L;
    const char *absent = "NOT IN ANY LINE";
    MemoryConsole console(25);
    ConsoleAttach(&console);
    SetConfigDefaults(Config);
    Config.ScreenRows = 25;
    Config.StatusRow = 25;
    TermReceiveBacklog = nullptr;
    TermInit(24);
    SelectEmulation(EMULATION_ANSI);

    // Ours: the emulation feeding the recorder feeding the buffer.
    LineRecorderOut.appendScrollBack = ScrollBackAppend;
    ScrollBackStart();
    malloc_trim(0);
    double before = ResidentMb();
    auto start = Clock::now();
    ReceiveLines(lines);
    const double oursReceive = Seconds(start);
    const double oursMb = ResidentMb() - before;
    const double oursBytes = double(ScrollBackBytes()) / double(ScrollBackCount());
    console.PushKey(0x011B);
    start = Clock::now();
    ScrollBackViewer();
    const double oursOpen = Seconds(start);
    start = Clock::now();
    const long found = ScrollBackFindOlder(ScrollBackCount(), absent);
    const double oursSearch = Seconds(start);
    const long stored = ScrollBackCount();
    ScrollBackStart();
    malloc_trim(0);

    // The plain list, fed from the same recorder.
    LineRecorderOut.appendScrollBack = PlainAppend;
    before = ResidentMb();
    start = Clock::now();
    ReceiveLines(lines);
    const double plainReceive = Seconds(start);
    const double plainMb = ResidentMb() - before;
    start = Clock::now();
    const long plainFound = PlainFindOlder(absent);
    const double plainSearch = Seconds(start);
    PlainFree();

    std::printf("%ld received lines of 80 characters (%ld stored)\n", lines, stored);
    std::printf("%-26s %12s %12s %8s\n", "", "scroll-back", "plain list", "ratio");
    std::printf("%-26s %12.1f %12.1f %8.2f\n", "resident growth (MB)", oursMb, plainMb, oursMb / plainMb);
    std::printf("%-26s %12.3f %12.3f %8.2f\n", "receive all lines (s)", oursReceive, plainReceive,
                oursReceive / plainReceive);
    std::printf("%-26s %12.4f %12.4f %8.2f\n", "search, not found (s)", oursSearch, plainSearch,
                oursSearch / plainSearch);
    std::printf("%-26s %12.1f\n", "bytes per stored line", oursBytes);
    std::printf("%-26s %12.4f  (of which 0.050 is its flash pause)\n", "open the viewer (s)", oursOpen);
    std::printf("goals: growth under 120 MB: %s; search under 0.3 s: %s\n", oursMb < 120 ? "met" : "MISSED",
                oursSearch < 0.3 ? "met" : "MISSED");
    ConsoleAttach(nullptr);
    return found == -1 && plainFound == -1 ? 0 : 1;
}
