// Throughput of the VT-100 emulation's ReceiveChar into TermScreen over a generated host
// stream (cursor addressing, scroll regions with origin mode, line drawing through the special
// graphics set, erases, text and scrolling), and libvterm parsing the same bytes into an
// 80 x 24 screen. Prints MB/s for both and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "emulation/emulation.h"
#include "emulation/vt100.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "bbs_stream.h"

#ifdef VR_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using bbs::Lcg;

const char *const Words[] = {"ls", "-la", "total", "drwxr-xr-x", "root", "file.c", "make",
                             "vi", "Makefile", "error:", "warning", "$", "cd", "/usr/src"};

std::string Cup(int row, int col) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void ShellLine(std::string &s, Lcg &r) {
    int width = 0, limit = 10 + r.Below(60);
    while (width < limit) {
        const char *w = Words[r.Below(int(std::size(Words)))];
        s += w;
        s += ' ';
        width += int(std::char_traits<char>::length(w)) + 1;
    }
    s += "\r\n";
}

// A box in line drawing: ESC ( 0 l q k / x x / m q j ESC ( B.
void Box(std::string &s, Lcg &r) {
    int row = 1 + r.Below(18), col = 1 + r.Below(40), w = 10 + r.Below(30);
    s += "\x1b(0" + Cup(row, col) + "l" + std::string(w, 'q') + "k";
    for (int i = 1; i <= 3; ++i) s += Cup(row + i, col) + "x" + Cup(row + i, col + w + 1) + "x";
    s += Cup(row + 4, col) + "m" + std::string(w, 'q') + "j\x1b(B";
}

// A full-screen program's status area and scrolling list in a region.
void RegionScroll(std::string &s, Lcg &r) {
    int top = 2 + r.Below(5), bottom = 15 + r.Below(8);
    s += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r\x1b[?6h";
    s += Cup(bottom - top + 1, 1);
    for (int i = 0; i < 6; ++i) ShellLine(s, r);
    s += "\x1bM\x1bM\x1b[?6l\x1b[r";
}

void StatusLine(std::string &s, Lcg &r) {
    s += "\x1b" "7" + Cup(24, 1) + "\x1b[7m\x1b[K -- INSERT -- " + std::to_string(r.Below(999)) +
         "\x1b[m\x1b" "8";
}

std::string MakeStream(size_t bytes) {
    Lcg r(4242);
    std::string s;
    s.reserve(bytes + 4096);
    while (s.size() < bytes) {
        switch (r.Below(13)) {
        case 0: s += "\x1b[H\x1b[2J"; break;
        case 12:  // VT102 editing, as an editor sends it
            s += "\x1b[" + std::to_string(1 + r.Below(3)) + "L\x1b[2P\x1b[3@\x1b[4X\x1b[M\x1b[4hab\x1b[4l";
            break;
        case 1: Box(s, r); break;
        case 2: RegionScroll(s, r); break;
        case 3: StatusLine(s, r); break;
        case 4: s += "\x1b[" + std::to_string(1 + r.Below(5)) + "A\x1b[K"; break;
        default: ShellLine(s, r);
        }
    }
    return s;
}

const std::string &Stream() {
    static const std::string stream = MakeStream(4u << 20);
    return stream;
}

void PrepareOurs() {
    LineRecorderOut = LineRecorderOutputs{};
    EmulationBeep = nullptr;
    TermReceiveBacklog = [] { return 100000L; };
    Vt100SettingsFile = "/nonexistent/VT100.EMU";  // first-start settings, nothing written
    TermFree();
    TermInit(24);
    SelectEmulation(EMULATION_VT100);
}

void FeedOurs(const std::string &s) {
    const EmulationOperations &ops = ActiveEmulation();
    for (unsigned char c : s) ops.ReceiveChar(c, c);
}

void BM_Vt100ReceiveChar(benchmark::State &state) {
    PrepareOurs();
    const std::string &s = Stream();
    for (auto _ : state) {
        FeedOurs(s);
        benchmark::DoNotOptimize(TermScreen.cells[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_Vt100ReceiveChar)->Unit(benchmark::kMillisecond);

#ifdef VR_HAVE_VTERM
void FeedVterm(const std::string &s) {
    VTerm *vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);  // the stream is 7-bit
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (size_t at = 0; at < s.size(); at += 4096)
        vterm_input_write(vt, s.data() + at, std::min<size_t>(4096, s.size() - at));
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
    vterm_free(vt);
}

void BM_Libvterm(benchmark::State &state) {
    const std::string &s = Stream();
    for (auto _ : state) FeedVterm(s);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_Libvterm)->Unit(benchmark::kMillisecond);
#endif

// CPU time of this thread: the machine is shared, and wall time would measure the neighbours.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class F>
double BestMBs(F feed, int runs) {
    const std::string &s = Stream();
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        double start = ThreadSeconds();
        feed(s);
        best = std::max(best, double(s.size()) / (ThreadSeconds() - start) / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nstream: %zu bytes of generated VT100 host output\n", Stream().size());
    PrepareOurs();
    double ours = BestMBs(FeedOurs, 5);
    std::printf("ours (VT-100 ReceiveChar into TermScreen): %8.1f MB/s\n", ours);
#ifdef VR_HAVE_VTERM
    double vterm = BestMBs(FeedVterm, 5);
    std::printf("libvterm (80 x 24 screen):                 %8.1f MB/s\n", vterm);
    std::printf("ratio ours / libvterm:                     %8.2f\n", ours / vterm);
#else
    std::printf("libvterm not linked: no comparison\n");
#endif
    return 0;
}
