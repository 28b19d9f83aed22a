// Throughput of our receive path over a generated bulletin-board stream (colour changes, cursor
// addressing, CP437 box art, text, erases, scrolling): the ANSI emulation into TermScreen with
// the line recorder handing finished lines on (as to the scroll-back) and TermPaint into the
// memory console after every scroll and every 4 KB, as the program paints when the receive queue
// is short. Beside it libvterm parses the same bytes into an 80 x 24 screen in 8-bit mode, where
// CP437 bytes are characters, not invalid UTF-8. Rounds alternate; min and median MB/s and the
// ratio of medians. Usage: bench_ansi_throughput [rounds] (google-benchmark flags also work).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/console_memory.h"
#include "screen/console.h"
#include "emulation/ansi.h"
#include "emulation/emulation.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"
#include "bbs_stream.h"

#ifdef VR_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

const std::string &Stream() {
    static const std::string stream = bbs::MakeStream(4u << 20);
    return stream;
}

// Finished lines are kept the way a scroll-back buffer keeps them: copied into a ring.
char ScrollBackRing[1024][LINE_RECORDER_BYTES];
size_t ScrollBackNext = 0;
void KeepLine(const char *text, size_t length) {
    std::memcpy(ScrollBackRing[ScrollBackNext++ % 1024], text, std::min<size_t>(length, LINE_RECORDER_BYTES - 1));
}

void PrepareOurs() {
    static MemoryConsole console(25);
    ConsoleAttach(&console);
    Config.TerminalFg = 7;
    Config.TerminalBg = 0;
    LineRecorderOut = LineRecorderOutputs{};
    LineRecorderOut.appendScrollBack = KeepLine;
    EmulationBeep = nullptr;
    // A short queue: every scroll is painted at once, the most painting the program does.
    TermReceiveBacklog = [] { return 0L; };
    TermFree();
    TermInit(24);
    SelectEmulation(EMULATION_ANSI);
}

// As the receive thread feeds it: slices of 25 bytes, each under one hold of the writer lock,
// with a paint between slices about every 4 KB.
constexpr size_t ReceiveSlice = 25;

void FeedOurs(const std::string &s) {
    const EmulationOperations &ops = ActiveEmulation();
    for (size_t at = 0; at < s.size(); at += ReceiveSlice) {
        {
            TermWriterHold hold;
            const size_t end = std::min(s.size(), at + ReceiveSlice);
            for (size_t i = at; i < end; ++i) ops.ReceiveChar(uint8_t(s[i]), uint8_t(s[i]));
        }
        if (at % 4100 == 4075) TermPaint();
    }
    TermPaint();
}

void BM_OurReceivePath(benchmark::State &state) {
    PrepareOurs();
    const std::string &s = Stream();
    for (auto _ : state) FeedOurs(s);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_OurReceivePath)->Unit(benchmark::kMillisecond);

#ifdef VR_HAVE_VTERM
void FeedVterm(const std::string &s) {
    VTerm *vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    // Chunks of a typical read size; one write of megabytes overflows libvterm's stack (it keeps
    // a text run's code points in a variable-length array).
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
double MBs(F feed) {
    const std::string &s = Stream();
    double start = ThreadSeconds();
    feed(s);
    return double(s.size()) / (ThreadSeconds() - start) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    // VR_BENCH_DUMP=file writes the stream out, to feed it to other terminals by hand.
    if (const char *dump = std::getenv("VR_BENCH_DUMP")) {
        if (FILE *f = std::fopen(dump, "wb")) {
            std::fwrite(Stream().data(), 1, Stream().size(), f);
            std::fclose(f);
        }
    }
    int rounds = 7;
    if (argc > 1 && argv[1][0] != '-') {
        rounds = std::max(1, std::atoi(argv[1]));  // the side-by-side rounds only
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    std::printf("\nstream: %zu bytes of generated bulletin-board ANSI, %d rounds, MB/s of thread CPU\n",
                Stream().size(), rounds);
    PrepareOurs();
    std::vector<double> ours, vterm;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(MBs(FeedOurs));
#ifdef VR_HAVE_VTERM
        vterm.push_back(MBs(FeedVterm));
#endif
    }
    std::printf("%-58s %8s %8s\n", "", "min", "median");
    std::printf("%-58s %8.1f %8.1f\n", "ours (ANSI + line recorder + paints to memory console)",
                *std::min_element(ours.begin(), ours.end()), Median(ours));
#ifdef VR_HAVE_VTERM
    std::printf("%-58s %8.1f %8.1f\n", "libvterm (80 x 24 screen, 8-bit mode)",
                *std::min_element(vterm.begin(), vterm.end()), Median(vterm));
    std::printf("ratio ours / libvterm (medians): %.2f\n", Median(ours) / Median(vterm));
#else
    std::printf("libvterm not linked: no comparison\n");
#endif
    return 0;
}
