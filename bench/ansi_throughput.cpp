// Throughput of the ANSI emulation's ReceiveChar into TermScreen over a generated bulletin-board
// stream (colour changes, cursor addressing, box art, text, erases, scrolling), and libvterm
// parsing the same bytes into an 80 x 24 screen. Prints MB/s for both and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_record.h"
#include "emulation/ansi.h"
#include "emulation/emulation.h"
#include "screen/term_screen.h"
#include "scrollback/line_recorder.h"

#ifdef VR_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// Deterministic: the same bytes on every machine and run.
class Lcg {
public:
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint32_t state_ = 12345;
};

const char *const Words[] = {"the",    "BBS",   "message", "board", "files", "download",
                             "sysop",  "node",  "online",  "ZMODEM", "area", "new",
                             "upload", "chat",  "door",    "game",  "bulletin", "mail"};

void Colour(std::string &s, Lcg &r) {
    switch (r.Below(4)) {
    case 0: s += "\x1b[0m"; break;
    case 1: s += "\x1b[1;" + std::to_string(30 + r.Below(8)) + "m"; break;
    case 2: s += "\x1b[" + std::to_string(30 + r.Below(8)) + ";" + std::to_string(40 + r.Below(8)) + "m"; break;
    default: s += "\x1b[0;1;" + std::to_string(30 + r.Below(8)) + ";4" + std::to_string(r.Below(8)) + "m";
    }
}

void TextLine(std::string &s, Lcg &r) {
    int width = 0, limit = 20 + r.Below(58);
    while (width < limit) {
        if (r.Below(5) == 0) Colour(s, r);
        const char *w = Words[r.Below(int(std::size(Words)))];
        s += w;
        s += ' ';
        width += int(std::char_traits<char>::length(w)) + 1;
    }
    s += "\r\n";
}

void BoxArt(std::string &s, Lcg &r) {
    int row = 1 + r.Below(18), col = 1 + r.Below(40), w = 10 + r.Below(30);
    Colour(s, r);
    s += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H\xc9" + std::string(w, '\xcd') + "\xbb";
    for (int i = 1; i <= 3; ++i) {
        s += "\x1b[" + std::to_string(row + i) + ";" + std::to_string(col) + "H\xba";
        Colour(s, r);
        s += std::string(w, "\xb0\xb1\xb2 "[r.Below(4)]);
        s += "\xba";
    }
    s += "\x1b[" + std::to_string(row + 4) + ";" + std::to_string(col) + "H\xc8" + std::string(w, '\xcd') + "\xbc";
}

void StatusBar(std::string &s, Lcg &r) {
    s += "\x1b[s\x1b[24;1H\x1b[0;30;47m\x1b[K Node " + std::to_string(r.Below(9)) +
         " \xb3 Time left: " + std::to_string(r.Below(60)) + " min\x1b[0m\x1b[u";
}

std::string MakeStream(size_t bytes) {
    Lcg r;
    std::string s;
    s.reserve(bytes + 4096);
    while (s.size() < bytes) {
        switch (r.Below(12)) {
        case 0: s += "\x1b[2J\x1b[H"; break;
        case 1: BoxArt(s, r); break;
        case 2: StatusBar(s, r); break;
        case 3: s += "\x1b[" + std::to_string(1 + r.Below(5)) + "A\x1b[K"; break;
        case 4: s += "\x1b[" + std::to_string(1 + r.Below(20)) + "C*"; break;
        default: TextLine(s, r);
        }
    }
    return s;
}

const std::string &Stream() {
    static const std::string stream = MakeStream(4u << 20);
    return stream;
}

double OursMBs = 0, VtermMBs = 0;

void PrepareOurs() {
    Config.TerminalFg = 7;
    Config.TerminalBg = 0;
    LineRecorderOut = LineRecorderOutputs{};
    EmulationBeep = nullptr;
    // A stream this fast arrives with a backlog: painting is the repaint thread's business.
    TermReceiveBacklog = [] { return 100000L; };
    TermFree();
    TermInit(24);
    SelectEmulation(EMULATION_ANSI);
}

// As the receive thread feeds it: slices of 25 bytes, each under one hold of the writer lock.
constexpr size_t ReceiveSlice = 25;

void FeedOurs(const std::string &s) {
    const EmulationOperations &ops = ActiveEmulation();
    for (size_t at = 0; at < s.size(); at += ReceiveSlice) {
        TermWriterHold hold;
        const size_t end = std::min(s.size(), at + ReceiveSlice);
        for (size_t i = at; i < end; ++i) ops.ReceiveChar(uint8_t(s[i]), uint8_t(s[i]));
    }
}

void BM_AnsiReceiveChar(benchmark::State &state) {
    PrepareOurs();
    const std::string &s = Stream();
    for (auto _ : state) {
        FeedOurs(s);
        benchmark::DoNotOptimize(TermScreen.cells[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_AnsiReceiveChar)->Unit(benchmark::kMillisecond);

// The same, with a paint (into the console's own cell copy) after about every 4 KB, between
// slices, as the repaint thread would interleave.
void BM_AnsiReceiveCharWithPaints(benchmark::State &state) {
    PrepareOurs();
    const std::string &s = Stream();
    const EmulationOperations &ops = ActiveEmulation();
    for (auto _ : state) {
        for (size_t at = 0; at < s.size(); at += ReceiveSlice) {
            {
                TermWriterHold hold;
                const size_t end = std::min(s.size(), at + ReceiveSlice);
                for (size_t i = at; i < end; ++i) ops.ReceiveChar(uint8_t(s[i]), uint8_t(s[i]));
            }
            if (at % 4100 == 0) TermPaint();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_AnsiReceiveCharWithPaints)->Unit(benchmark::kMillisecond);

#ifdef VR_HAVE_VTERM
void FeedVterm(const std::string &s) {
    VTerm *vt = vterm_new(24, 80);
    // In 8-bit mode libvterm 0.3 crashes on bytes above 127 (no GR set); in UTF-8 mode the
    // lone CP437 bytes are parsed as invalid sequences, which costs it about the same.
    vterm_set_utf8(vt, 1);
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

// Best of a few whole-stream runs, in MB/s (10^6 bytes), by thread CPU time.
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
    // VR_BENCH_DUMP=file writes the stream out, to feed it to other terminals by hand.
    if (const char *dump = std::getenv("VR_BENCH_DUMP")) {
        if (FILE *f = std::fopen(dump, "wb")) {
            std::fwrite(Stream().data(), 1, Stream().size(), f);
            std::fclose(f);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nstream: %zu bytes of generated bulletin-board ANSI\n", Stream().size());
    PrepareOurs();
    OursMBs = BestMBs(FeedOurs, 5);
    std::printf("ours (ANSI ReceiveChar into TermScreen): %8.1f MB/s\n", OursMBs);
#ifdef VR_HAVE_VTERM
    VtermMBs = BestMBs(FeedVterm, 5);
    std::printf("libvterm (80 x 24 screen):               %8.1f MB/s\n", VtermMBs);
    std::printf("ratio ours / libvterm:                   %8.2f\n", OursMBs / VtermMBs);
#else
    std::printf("libvterm not linked: no comparison\n");
#endif
    return 0;
}
